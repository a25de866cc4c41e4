#include "browser/scan_window.h"

#include <algorithm>
#include <string_view>

#include "platform/sjis.h"

void PlanScan(ScanWindow& window, const CardDef& card) {
  const int length = std::clamp(card.recordLength, 0, kMaxRecordLength);
  window.coverEnd.assign(static_cast<size_t>(length) + 1, 0);
  window.valueStarts.clear();
  const int fields = std::clamp(card.fieldCount, 0, kMaxFields);
  for (int i = 1; i <= fields; ++i) {
    const FieldDef& f = card.field[i];
    if (f.type == kHidden || f.position < 1 || f.length <= 0) continue;
    const int values = f.repeat > 1 ? std::min(f.repeat, kMaxRecordLength) : 1;
    for (int j = 0; j < values; ++j) {
      const int64_t start = static_cast<int64_t>(f.position) - 1 + static_cast<int64_t>(j) * f.length;
      if (start >= length) break;
      const int end = static_cast<int>(std::min<int64_t>(start + f.length, length));
      int& cover = window.coverEnd[static_cast<size_t>(start)];
      cover = std::max(cover, end);
      if (start > 0) window.valueStarts.push_back(static_cast<int>(start));
    }
  }
  // Carries the furthest end forward, so a byte also knows of values that began before it. With
  // values over bytes 0 to 9 and 4 to 5, coverEnd[4] starts as 6 and becomes 10.
  for (size_t b = 1; b < window.coverEnd.size(); ++b)
    window.coverEnd[b] = std::max(window.coverEnd[b], window.coverEnd[b - 1]);
  std::sort(window.valueStarts.begin(), window.valueStarts.end());
  window.valueStarts.erase(std::unique(window.valueStarts.begin(), window.valueStarts.end()),
                           window.valueStarts.end());
}

namespace {

// A field value is marked when the search text lies inside it. A value that starts on a
// character boundary of the record decodes as the record does, so its matches are matches
// of the record that lie inside it; one that starts inside a character is left to the
// plain test.
bool ValuesStartOnBoundaries(const ScanWindow& plan, std::string_view record) {
  for (int s : plan.valueStarts)
    if (BoundaryAtOrBefore(record, static_cast<size_t>(s)) != static_cast<size_t>(s)) return false;
  return true;
}

}  // namespace

size_t NextCandidateRecord(const SearchPattern& pattern, const ScanWindow& plan, const unsigned char* records,
                           size_t count, size_t length) {
  const AnchorFilter& filter = pattern.filter;
  if (!filter.usable || length == 0 || plan.coverEnd.size() != length + 1) return 0;
  const size_t n = count * length;
  const size_t anchor = static_cast<size_t>(filter.anchor);
  for (size_t from = 0;;) {
    size_t at = NextAnchor(filter, records, from, n);
    if (at >= n) return count;
    const size_t r = at / length;
    const size_t recordStart = r * length, recordEnd = recordStart + length;
    const std::string_view record(reinterpret_cast<const char*>(records) + recordStart, length);
    bool matched = false;
    for (; at < recordEnd; at = NextAnchor(filter, records, at + 1, recordEnd)) {
      // A match that has its anchor here starts between anchor and 2 * anchor bytes before.
      const size_t offset = at - recordStart;
      if (offset < anchor) continue;
      const size_t last = offset - anchor;
      for (size_t b = BoundaryAtOrBefore(record, offset >= 2 * anchor ? offset - 2 * anchor : 0); b <= last;
           b += CharLength(record, b)) {
        const size_t end = MatchEndAt(pattern, record, b);
        if (end == 0) continue;
        matched = true;
        if (static_cast<size_t>(plan.coverEnd[b]) >= end) return r;
      }
    }
    if (matched && !ValuesStartOnBoundaries(plan, record)) return r;
    from = recordEnd;
  }
}
