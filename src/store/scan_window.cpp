/*
 * Turns a card definition into the map of a record that a scan needs: how far values reach from
 * each byte, and where they begin and end. Values are clipped to the record length, and hidden or
 * unplaced fields are left out.
 */
#include "store/scan_window.h"

#include <algorithm>
#include <string_view>

#include "platform/sjis.h"

void PlanScan(ScanWindow& window, const CardDef& card) {
  const int length = std::clamp(card.recordLength, 0, kMaxRecordLength);
  window.coverEnd.assign(static_cast<size_t>(length) + 1, 0);
  window.valueBorders.clear();
  const int fields = std::clamp(card.fieldCount, 0, kMaxFields);
  for (int i = 1; i <= fields; ++i) {
    const FieldDef& f = card.field[i];
    if (f.type == kHidden || f.position < 1 || f.length <= 0) continue;
    // A value takes at least one byte, so no more than kMaxRecordLength of them can start inside a
    // record.
    const int values = f.repeat > 1 ? std::min(f.repeat, kMaxRecordLength) : 1;
    for (int j = 0; j < values; ++j) {
      const int64_t start = static_cast<int64_t>(f.position) - 1 + static_cast<int64_t>(j) * f.length;
      if (start >= length) break;
      const int end = static_cast<int>(std::min<int64_t>(start + f.length, length));
      int& cover = window.coverEnd[static_cast<size_t>(start)];
      cover = std::max(cover, end);
      if (start > 0) window.valueBorders.push_back(static_cast<int>(start));
      if (end < length) window.valueBorders.push_back(end);
    }
  }
  // The running maximum carries a long value past later starts: with values 0 to 10 and 3 to 5,
  // coverEnd[3] rises from 5 to 10.
  for (size_t b = 1; b < window.coverEnd.size(); ++b)
    window.coverEnd[b] = std::max(window.coverEnd[b], window.coverEnd[b - 1]);
  std::sort(window.valueBorders.begin(), window.valueBorders.end());
  window.valueBorders.erase(std::unique(window.valueBorders.begin(), window.valueBorders.end()),
                           window.valueBorders.end());
}
