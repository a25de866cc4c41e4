// The card table list (F4 on the command screen): a constraint first, then pages of 20
// records that pass the record filter, each shown by its number and first bytes. A page
// reads records one by one until it is full, so the loop that fills it allocates nothing
// and leaves showing the screen to the presenter.
#include "browser/card_table_list.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "browser/search_conditions.h"
#include "platform/console.h"
#include "platform/pace.h"
#include "platform/sjis.h"
#include "store/data_file.h"
#include "store/record_filter.h"
#include "toolkit/draw.h"
#include "toolkit/help.h"
#include "toolkit/keys.h"
#include "toolkit/progress_line.h"
#include "toolkit/prompts.h"

namespace {

constexpr int kFirstRow = 3;
constexpr int kRowsShown = 20;  // rows 3-22
constexpr int kMaxText = 70;
constexpr int kNumberWidth = 6;
constexpr int kMinPromptDigits = 4;

struct TableEntry {
  int64_t record = 0;
  std::array<char, kMaxText> text{};
};

struct Table {
  std::array<TableEntry, kRowsShown> entry{};  // entry[0] stands on row 3
  int filled = 0;       // entries in use, from row 3 down
  int64_t k = 0;        // the last record slot the listing reached
  int64_t slots = 0;    // record slots of the data file, a partial last record included
  int width = 0;        // bytes of each record shown
  int numberWidth = kNumberWidth;
  bool frameDrawn = false;
};

int Digits64(int64_t n) {
  int d = 1;
  while (n >= 10) {
    n /= 10;
    ++d;
  }
  return d;
}

int64_t Position(const CardData& data, int64_t slot) { return (slot - 1) * data.recordLength + 1; }

void DrawFrame(Ui& ui) {
  DrawWindow(ui, 2, 2, 22, 79, 2, 0, 6, 0, Sjis("カード表検索"));
  SetColour(ui, 6);
  PrintAt(ui, 2, 6, "NO");
  SetColour(ui, 3);
}

// One row of the table: the record number right-aligned, three blanks and the record's first
// bytes. Every row of a list has the same length, so writing a row covers all of the one
// that stood there before.
void DrawEntry(Ui& ui, const Table& table, int index) {
  const TableEntry& e = table.entry[static_cast<size_t>(index)];
  char line[32 + kMaxText];
  const int digits = Digits64(e.record);
  const int pad = std::max(0, table.numberWidth - digits);
  std::memset(line, ' ', static_cast<size_t>(pad));
  std::to_chars(line + pad, line + pad + digits, e.record);
  int n = pad + digits;
  std::memset(line + n, ' ', 3);
  n += 3;
  std::memcpy(line + n, e.text.data(), static_cast<size_t>(table.width));
  n += table.width;
  PrintAt(ui, kFirstRow + index, 2, std::string_view(line, static_cast<size_t>(n)), true);
}

void DrawEntries(Ui& ui, const Table& table) {
  SetColour(ui, 3);
  for (int i = 0; i < table.filled; ++i) DrawEntry(ui, table, i);
}

// Reads record slot `slot` and tells whether it passes the filter; the record stays in the
// record buffer.
bool ReadAndFilter(Ui& ui, const CardDef& current, CardData& data, const Constraint& constraint,
                   const BrowserState& browser, int64_t slot) {
  ShowRecordProgress(ui, {}, slot, false);
  ReadRecord(ui, data, Position(data, slot));
  return RecordFilter(data, current, constraint, browser.showDeleted);
}

TableEntry EntryOf(const CardData& data, int64_t slot, int width) {
  TableEntry e;
  e.record = slot;
  std::memcpy(e.text.data(), data.record.data(), static_cast<size_t>(width));
  return e;
}

// The records after the last one reached, until 20 have passed the filter, the file ends or
// ESC is waiting.
void FillRows(Ui& ui, const CardDef& current, CardData& data, Constraint& constraint, BrowserState& browser,
              Table& table) {
  for (;;) {
    const int64_t slot = table.k + 1;
    const int64_t position = Position(data, slot);
    browser.position = position;
    if (position > data.length) {
      table.k = slot;
      return;
    }
    // The slot ESC interrupted was not read: the next page starts with it.
    if (EscPressed(ui.console)) return;
    table.k = slot;
    if (!ReadAndFilter(ui, current, data, constraint, browser, slot)) continue;
    table.entry[static_cast<size_t>(table.filled)] = EntryOf(data, slot, table.width);
    DrawEntry(ui, table, table.filled);
    if (++table.filled == kRowsShown) return;
  }
}

// A page. The window is drawn for the first page only: on later pages it is already there,
// and drawing it again would fill the graphics plane once per page.
void FillPage(Ui& ui, const CardDef& current, CardData& data, Constraint& constraint, BrowserState& browser,
              Table& table) {
  const bool again = table.frameDrawn;
  if (!again) {
    DrawFrame(ui);
    table.frameDrawn = true;
  }
  SetColour(ui, 3);
  table.filled = 0;
  FillRows(ui, current, data, constraint, browser, table);
  // Rows of the page before that no entry has covered are blanked, as a new window would.
  if (again) {
    for (int row = kFirstRow + table.filled; row < kFirstRow + kRowsShown; ++row) Blank(ui, row, 1, kCols);
  }
}

// One entry back: the nearest record before row 3's that passes goes in at the top.
void ScrollBack(Ui& ui, const CardDef& current, CardData& data, Constraint& constraint,
                BrowserState& browser, Table& table) {
  if (table.filled == 0 || table.entry[0].record <= 1) {
    Beep(ui.console);
    return;
  }
  int64_t j = 0;
  for (int64_t slot = table.entry[0].record - 1; slot >= 1 && !EscPressed(ui.console); --slot) {
    if (ReadAndFilter(ui, current, data, constraint, browser, slot)) {
      j = slot;
      break;
    }
  }
  if (j == 0) {
    Beep(ui.console);
    return;
  }
  const int kept = std::min(table.filled, kRowsShown - 1);
  std::move_backward(table.entry.begin(), table.entry.begin() + kept, table.entry.begin() + kept + 1);
  table.entry[0] = EntryOf(data, j, table.width);
  table.filled = kept + 1;
  table.k = table.entry[static_cast<size_t>(table.filled - 1)].record;
  DrawEntries(ui, table);
}

// One entry forward: the next record after the last one reached that passes goes in at the
// bottom; with all rows filled the others move up one row. Only the text of the rows is
// rewritten, so the window's frame stays as it is.
void ScrollForward(Ui& ui, const CardDef& current, CardData& data, Constraint& constraint,
                   BrowserState& browser, Table& table) {
  int64_t j = table.k + 1;
  for (;; ++j) {
    if (j > table.slots || EscPressed(ui.console)) {
      table.k = j - 1;
      Beep(ui.console);
      return;
    }
    if (ReadAndFilter(ui, current, data, constraint, browser, j)) break;
  }
  if (table.filled == kRowsShown) {
    std::move(table.entry.begin() + 1, table.entry.end(), table.entry.begin());
    --table.filled;
  }
  table.entry[static_cast<size_t>(table.filled++)] = EntryOf(data, j, table.width);
  table.k = j;
  DrawEntries(ui, table);
}

// The record number asked for: digits after leading blanks, as a number prompt reads them,
// but 64-bit, so that every record of a large card can be picked. -1 for a number below 0
// or too large to hold: no record has it.
int64_t ReadRecordNumber(const std::string& typed) {
  size_t i = 0;
  while (i < typed.size() && typed[i] == ' ') ++i;
  bool negative = false;
  if (i < typed.size() && (typed[i] == '-' || typed[i] == '+')) negative = typed[i++] == '-';
  int64_t n = 0;
  const auto result = std::from_chars(typed.data() + i, typed.data() + typed.size(), n);
  if (result.ec == std::errc::result_out_of_range) return -1;
  if (result.ec != std::errc()) return 0;
  return negative && n != 0 ? -1 : n;
}

}  // namespace


void CardTableList(Ui& ui, const CardDef& current, CardData& data, Constraint& constraint,
                   BrowserState& browser) {
  for (;;) {
    SetConstraint(ui, current, constraint);
    if (Accepted(ui)) break;
    if (KeyGoesBack(ui)) return;
    Beep(ui.console);
  }
  Table table;
  const int64_t length = data.recordLength;
  table.width = static_cast<int>(std::min<int64_t>(length, kMaxText));
  table.slots = length > 0 ? (data.length + length - 1) / length : 0;
  table.numberWidth = std::max(kNumberWidth, Digits64(table.slots));
  const int promptDigits = std::max(kMinPromptDigits, Digits64(table.slots));
  ClearScreen(ui, Colour(ui, kScreenBackground));
  const std::string title = Sjis("RET,↑,↓  カード番号");
  for (;;) {
    FillPage(ui, current, data, constraint, browser, table);
    if (table.filled == 0) return;
    for (bool nextPage = false; !nextPage;) {
      const std::string typed = TextPrompt(ui, 24, 2, "", promptDigits, Colour(ui, kCommentTitle), title);
      if (ui.lastKey.empty() || KeyIs(ui, "RETURN")) {
        const int64_t n = ReadRecordNumber(typed);
        if (n == 0) {
          nextPage = true;
        } else if (n < 0) {
          // No record has a number below 1: it is asked again.
          Beep(ui.console);
        } else {
          // A number past the end is taken as typed: the card browser's scan then ends at
          // once with "終了".

          browser.position = Position(data, n);
          return;
        }
      } else if (KeyIs(ui, "↑")) {
        ScrollBack(ui, current, data, constraint, browser, table);
      } else if (KeyIs(ui, "↓")) {
        ScrollForward(ui, current, data, constraint, browser, table);
      } else if (KeyIs(ui, "HELP")) {
        ShowHelp(ui, HelpTopic::kCardTable);
        DrawFrame(ui);
        DrawEntries(ui, table);
      } else {
        browser.position = 1;
        return;
      }
    }
  }
}
