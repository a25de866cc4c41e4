// The scan of the card browser: one record after the other (or the candidates of an index)
// until one is to be shown. This loop runs once per record of the card, so it allocates
// nothing, formats its progress line in place and leaves the screen to the presenter,
// which PollKey lets show it a few times a second.
#include <charconv>
#include <cstring>
#include <string_view>

#include "browser/card_browser_run.h"
#include "browser/data_file.h"
#include "browser/index_file.h"
#include "browser/match.h"
#include "entry/record_display.h"
#include "platform/console.h"
#include "toolkit/draw.h"
#include "toolkit/keys.h"

namespace {

// The match test: the whole record must hold the search text on a character boundary, and
// at least one field of its own. The quick look rules out almost every record of a search
// before any character is decoded.
bool RecordMatches(Tomosu& t) {
  BrowserState& b = t.browser;
  const std::string& record = t.data.record;
  const size_t length = static_cast<size_t>(t.data.recordLength);
  std::string_view raw(record.data(), length);
  if (FindNormalised(b.pattern, raw) == 0) return false;
  MarkMatchingFields(t.current, record, b.pattern, b.marks);
  return b.marks.recordMatch;
}

// Row 24 during a scan: the direction and the record number, as " 123 " after the word.
// Between two advance steps of one scan nothing else draws, so only the bytes that differ
// from the line written last need writing: the screen ends up the same, and a step costs
// a cell or two instead of the whole line.
struct ProgressLine {
  char bytes[64];
  size_t size = 0;
  int direction = -1;  // of the line on the screen; -1 = none written by this scan yet
};

void ShowProgress(Tomosu& t, const BrowserRun& run, ProgressLine& shown) {
  const int direction = t.browser.direction;
  const std::string& word = direction == 0 ? run.forwardWord : run.reverseWord;
  char line[sizeof shown.bytes];
  size_t n = word.size() < 32 ? word.size() : 32;
  std::memcpy(line, word.data(), n);
  line[n++] = ' ';
  const size_t numberAt = n;
  auto [end, ec] = std::to_chars(line + n, line + sizeof line - 1, RecordNumber(t.data, t.browser.position));
  n = ec == std::errc() ? static_cast<size_t>(end - line) : n;
  line[n++] = ' ';
  size_t from = 0;
  if (shown.direction == direction) {
    from = numberAt;
    while (from < n && from < shown.size && line[from] == shown.bytes[from]) ++from;
  }
  Locate(t.ui, 24, 1 + static_cast<int>(from));
  Print(t.ui, std::string_view(line + from, n - from), true);
  std::memcpy(shown.bytes, line, n);
  shown.size = n;
  shown.direction = direction;
}

// The advance step: the next position in the scan's direction; going back past the first
// record turns the scan forward again.
void Advance(Tomosu& t, const BrowserRun& run, ProgressLine& shown) {
  BrowserState& b = t.browser;
  const int64_t length = t.data.recordLength;
  if (b.direction == 1) {
    if (b.position - length > 0) {
      b.position -= length;
    } else {
      Beep(t.ui.console);
      b.direction = 0;
    }
  } else {
    b.position += length;
  }
  ShowProgress(t, run, shown);
}

}  // namespace

void EndIndexSearch(BrowserState& b) {
  if (FileIsOpen(b.indexFile)) FileClose(b.indexFile);
  b.activeIndexField = 0;
}

BrowserStep ScanRecords(Tomosu& t, BrowserRun& run, bool advanceFirst) {
  Ui& ui = t.ui;
  BrowserState& b = t.browser;
  CardData& data = t.data;
  const size_t length = static_cast<size_t>(data.recordLength);
  ProgressLine shown;
  for (;; advanceFirst = true) {
    if (advanceFirst) Advance(t, run, shown);
    if (b.activeIndexField != 0) {
      const int fieldLength = t.current.field[b.activeIndexField].length;
      int64_t candidate = 0;
      // An index that could not be opened is no different from an empty one.
      if (!FileIsOpen(b.indexFile) ||
          !IndexSearch(ui, b.indexFile, fieldLength, data.recordLength, b.searchText, b.indexBlock,
                       b.indexSearchPosition, data.previous, candidate)) {
        EndIndexSearch(b);
        Beep(ui.console);
        SingleKeyPrompt(ui, 24, 15, run.endWord);
        return BrowserStep::Command;
      }
      b.position = candidate;
    }
    const std::string key = PollKey(ui.console);
    if (key == rawkey::kEsc || b.position > data.length) {
      Locate(ui, 23, 1);
      SetColour(ui, 2);
      Beep(ui.console);
      SingleKeyPrompt(ui, 24, 15, run.endWord);
      if (!KeyIs(ui, "↑") && !KeyIs(ui, "UP")) return BrowserStep::Command;
      // Turning round goes back one record at a time, which an index cannot do; from a
      // place past the end (a stale index entry) it goes on from the last record.
      EndIndexSearch(b);
      const int64_t end = (data.length + data.recordLength - 1) / data.recordLength * data.recordLength + 1;
      if (b.position > end) b.position = end;
      b.direction = 1;
      shown.direction = -1;  // the prompt drew over row 24
      continue;
    }
    ReadRecord(ui, data, b.position);
    const bool searching = !b.searchText.empty();
    // The record buffer always holds 4096 bytes, so the quick look may read past the record.
    if (searching && !MayContain(b.pattern, std::string_view(data.record.data(), length),
                                 data.record.size() - length))
      continue;
    if (IsEmpty(data) || (IsDeleted(data) && b.showDeleted == 0)) continue;
    if (!searching || RecordMatches(t)) return BrowserStep::Show;
  }
}
