// The scan of the card browser: one record after the other (or the candidates of an index)
// until one is to be shown. A forward search passes over whole read windows at once: the
// skip search rules out the records that cannot match, and only the others are read into
// the record buffer and tested. Nothing is drawn per record: the progress line is brought
// up to date just before the screen may be presented and when the scan stops, so the eye
// sees what a record-by-record scan would show.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

#include "browser/card_browser_run.h"
#include "entry/record_display.h"
#include "platform/console.h"
#include "platform/pace.h"
#include "store/data_file.h"
#include "store/index_file.h"
#include "store/match.h"
#include "store/scan_window.h"
#include "toolkit/draw.h"
#include "toolkit/keys.h"

namespace {

// A read window of about a megabyte of whole records: large enough that the system calls
// do not count, small enough to stay in the cache.
constexpr size_t kWindowBytes = 1 << 20;
// What the choice of the anchor looks at: the first records of the scan.
constexpr size_t kSampleBytes = 64 * 1024;

// The match test: the whole record must hold the search text on a character boundary, and
// at least one field of its own.
bool RecordMatches(const CardDef& current, CardData& data, BrowserState& browser) {
  BrowserState& b = browser;
  const std::string& record = data.record;
  const size_t length = static_cast<size_t>(data.recordLength);
  std::string_view raw(record.data(), length);
  if (FindNormalised(b.pattern, raw) == 0) return false;
  MarkMatchingFields(current, record, b.pattern, b.marks);
  return b.marks.recordMatch;
}

// Row 24 during a scan: the direction and the record number, as " 123 " after the word.
// Between two advance steps of one scan nothing else draws, so only the bytes that differ
// from the line written last need writing, and a shorter line blanks what is left of the
// longer one: the row ends up as a record-by-record scan leaves it.
struct ProgressLine {
  char bytes[64];
  size_t size = 0;
  int direction = -1;  // of the line on the screen; -1 = none written by this scan yet
  bool due = false;    // the position moved since the line was written
};

void ShowProgress(Ui& ui, CardData& data, BrowserState& browser, const BrowserRun& run, ProgressLine& shown,
                  int64_t position) {
  const int direction = browser.direction;
  const std::string& word = direction == 0 ? run.forwardWord : run.reverseWord;
  char line[sizeof shown.bytes];
  size_t n = word.size() < 32 ? word.size() : 32;
  std::memcpy(line, word.data(), n);
  line[n++] = ' ';
  const size_t numberAt = n;
  auto [end, ec] = std::to_chars(line + n, line + sizeof line - 1, RecordNumber(data, position));
  n = ec == std::errc() ? static_cast<size_t>(end - line) : n;
  line[n++] = ' ';
  size_t from = 0;
  size_t to = n;
  if (shown.direction == direction) {
    from = numberAt;
    while (from < n && from < shown.size && line[from] == shown.bytes[from]) ++from;
    for (; to < shown.size; ++to) line[to] = ' ';
  }
  if (from < to) {
    Locate(ui, 24, 1 + static_cast<int>(from));
    Print(ui, std::string_view(line + from, to - from), true);
  }
  std::memcpy(shown.bytes, line, n);
  shown.size = n;
  shown.direction = direction;
  shown.due = false;
}

void CatchUpProgress(Ui& ui, CardData& data, BrowserState& browser, const BrowserRun& run,
                     ProgressLine& shown) {
  if (shown.due) ShowProgress(ui, data, browser, run, shown, browser.position);
}

// The advance step: the next position in the scan's direction; going back past the first
// record turns the scan forward again. The first line of a direction is written at once.
void Advance(Ui& ui, CardData& data, BrowserState& browser, const BrowserRun& run, ProgressLine& shown) {
  BrowserState& b = browser;
  const int64_t length = data.recordLength;
  if (b.direction == 1) {
    if (b.position - length > 0) {
      b.position -= length;
    } else {
      Beep(ui.console);
      b.direction = 0;
    }
  } else {
    b.position += length;
  }
  shown.due = true;
  if (shown.direction != b.direction) ShowProgress(ui, data, browser, run, shown, b.position);
}

// One look for a waiting key, with the progress caught up before a real look.
bool EscAtLook(Ui& ui, CardData& data, BrowserState& browser, const BrowserRun& run, ProgressLine& shown) {
  uint64_t at = 0;
  return EscAmongLooks(ui.console, 1, at, [&](uint64_t) { CatchUpProgress(ui, data, browser, run, shown); });
}

// Reads whole records from the file offset into the window; false when not one whole record
// is there (the last, partial record takes the plain way).
bool FillWindow(CardData& data, BrowserState& browser, int64_t offset) {
  ScanWindow& w = browser.window;
  const size_t length = static_cast<size_t>(data.recordLength);
  const size_t records = kWindowBytes / length > 0 ? kWindowBytes / length : 1;
  const int64_t whole = (data.length - offset) / data.recordLength;
  const size_t want = (whole < static_cast<int64_t>(records) ? static_cast<size_t>(whole) : records) * length;
  w.fill = 0;
  if (want == 0) return false;
  if (w.bytes.size() < want + 2 * kAnchorSlack) w.bytes.assign(records * length + 2 * kAnchorSlack, ' ');
  size_t got = 0;
  if (FileReadAt(data.file, offset, w.bytes.data() + kAnchorSlack, want, got) != kOk) return false;
  w.start = offset;
  w.fill = got / length * length;
  return w.fill > 0;
}

// The record at the position into the record buffer: from the window when it holds it (as
// read in this scan, so the same bytes), else from the file.
void ReadHeldRecord(Ui& ui, CardData& data, BrowserState& browser) {
  const ScanWindow& w = browser.window;
  const int64_t offset = browser.position - 1;
  const auto length = static_cast<size_t>(data.recordLength);
  if (offset >= w.start && offset + data.recordLength <= w.start + static_cast<int64_t>(w.fill) &&
      data.record.size() >= length) {
    std::memcpy(data.record.data(), w.bytes.data() + kAnchorSlack + (offset - w.start), length);
    return;
  }
  ReadRecord(ui, data, browser.position);
}

// The forward scan of a search over the records that certainly fail the match test, taking
// the look of each of them; true when ESC came at one (the position is then that record's).
// It stops at a record that may match, at the last partial record and at the end.
bool SkipFailingRecords(Ui& ui, CardData& data, BrowserState& browser, const BrowserRun& run,
                        ProgressLine& shown) {
  BrowserState& b = browser;
  ScanWindow& w = b.window;
  const int64_t length = data.recordLength;
  if (!b.pattern.filter.usable || length <= 0) return false;
  for (;;) {
    const int64_t offset = b.position - 1;
    if (offset < 0 || offset % length != 0 || offset + length > data.length) return false;
    if (offset < w.start || offset + length > w.start + static_cast<int64_t>(w.fill)) {
      if (!FillWindow(data, browser, offset)) return false;
    }
    const unsigned char* held = w.bytes.data() + kAnchorSlack;
    if (!b.pattern.filter.sampled) ChooseAnchor(b.pattern.filter, held, std::min(w.fill, kSampleBytes));
    const size_t first = static_cast<size_t>((offset - w.start) / length);
    const size_t count = w.fill / static_cast<size_t>(length) - first;
    const size_t skipped = NextCandidateRecord(b.pattern, w, held + first * static_cast<size_t>(length), count,
                                               static_cast<size_t>(length));
    if (skipped == 0) return false;
    const int64_t from = b.position;
    uint64_t at = 0;
    const bool esc = EscAmongLooks(ui.console, skipped, at, [&](uint64_t k) {
      shown.due = true;
      ShowProgress(ui, data, browser, run, shown, from + static_cast<int64_t>(k) * length);
    });
    b.position = from + static_cast<int64_t>(esc ? at : skipped) * length;
    shown.due = true;
    if (esc) return true;
    if (skipped < count) return false;
  }
}

}  // namespace

void EndIndexSearch(BrowserState& b) {
  if (FileIsOpen(b.indexFile)) FileClose(b.indexFile);
  b.activeIndexField = 0;
}

BrowserStep ScanRecords(Ui& ui, const CardDef& current, CardData& data, BrowserState& browser,
                        BrowserRun& run, bool advanceFirst) {
  BrowserState& b = browser;
  const size_t length = static_cast<size_t>(data.recordLength);
  const bool searching = !b.searchText.empty();
  // Records may have changed while one was shown: the window is read afresh.
  b.window.fill = 0;
  if (searching) PlanScan(b.window, current);
  ProgressLine shown;
  for (;; advanceFirst = true) {
    if (advanceFirst) Advance(ui, data, browser, run, shown);
    bool esc = false;
    if (b.activeIndexField != 0) {
      CatchUpProgress(ui, data, browser, run, shown);
      const int fieldLength = current.field[b.activeIndexField].length;
      int64_t candidate = 0;
      bool stopped = false;
      // An index that could not be opened is no different from an empty one.
      if (!FileIsOpen(b.indexFile) ||
          !IndexSearch(ui, b.indexFile, fieldLength, data.recordLength, b.searchText, b.indexBlock,
                       b.indexSearchPosition, data.previous, candidate, &stopped)) {
        if (!stopped) {
          EndIndexSearch(b);
          Beep(ui.console);
          SingleKeyPrompt(ui, 24, 15, run.endWord);
          return BrowserStep::Command;
        }
        esc = true;  // ESC between two blocks of the index
      } else {
        b.position = candidate;
      }
    } else if (searching && b.direction == 0) {
      esc = SkipFailingRecords(ui, data, browser, run, shown);
    }
    if (!esc) esc = EscAtLook(ui, data, browser, run, shown);
    if (esc || b.position > data.length) {
      CatchUpProgress(ui, data, browser, run, shown);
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
      shown.size = 0;
      continue;
    }
    ReadHeldRecord(ui, data, browser);
    // The record buffer always holds 4096 bytes, so the quick look may read past the record.
    if (searching && !MayContain(b.pattern, std::string_view(data.record.data(), length),
                                 data.record.size() - length))
      continue;
    if (IsEmpty(data) || (IsDeleted(data) && b.showDeleted == 0)) continue;
    if (!searching || RecordMatches(current, data, browser)) {
      CatchUpProgress(ui, data, browser, run, shown);
      return BrowserStep::Show;
    }
  }
}
