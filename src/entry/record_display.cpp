/*
 * Draws a card's window, field frames, record values and match bars, for the main card and for a
 * child card in a window of its own. The screen functions lay out the frames, and the record
 * functions then put values into the places that FieldVisible and IsOneRowField work out from the
 * same definition. MarkMatchingFields fills a FieldMarks, which DrawMatchBars turns into bars.
 * DrawChildCardScreen fills the ChildPlacement that ShowChildRecord needs, so it runs first.
 */
#include "entry/record_display.h"

#include <algorithm>
#include <string_view>

#include "platform/sjis.h"
#include "store/data_file.h"
#include "store/match.h"
#include "toolkit/blanks.h"
#include "toolkit/draw.h"

namespace {

constexpr unsigned char kDeletedMark = 255;
constexpr int kWideLimit = 78;
// Card screens use rows 1-24; a definition placing something lower draws nothing there.
constexpr int kLastRow = 24;

bool OnScreen(int row) { return row >= 1 && row <= kLastRow; }

// Blanks for padding and erasing: nothing wider than the screen is ever needed.
std::string_view Blanks(int n) {
  // Static, because the returned view points into it after the call has ended. A negative width,
  // which PrintValue passes for a value longer than its field, gives an empty view.
  static const std::string blanks(kCols, ' ');
  return std::string_view(blanks).substr(0, static_cast<size_t>(std::clamp(n, 0, kCols)));
}

// The field count as far as the definition can hold it.
int FieldCount(const CardDef& card) { return std::clamp(card.fieldCount, 0, kMaxFields); }

// Value text: numbers right-aligned in the field, texts left-aligned and blank-padded. The
// value and its padding go out separately, so a lead byte cut off at the end of a value
// never pairs with the blank after it.
void PrintValue(Ui& ui, const FieldDef& f, std::string_view raw) {
  std::string_view value = TrimTrailingBlanks(raw);
  // A number field of length 8 holding "125" gets a pad of 5: five blanks, then the digits. A text
  // of the same size gets its blanks afterwards, so either way the whole field is overwritten and
  // nothing of an earlier value stays.
  int pad = f.length - static_cast<int>(value.size());
  if (f.type == kNumber) {
    Print(ui, Blanks(pad));
    Print(ui, value);
  } else {
    Print(ui, value);
    Print(ui, Blanks(pad));
  }
}

std::string PageText(int page, int pageCount) {
  return " " + std::to_string(page) + "/" + std::to_string(pageCount);
}

// The fields a card screen draws: field 1 and those after it up to the first blank name.
int FramedFieldCount(const CardDef& card) {
  // Field 1 counts even when its name is blank. The limit is tested before field[n + 1] is read,
  // so the highest index looked at is kMaxFields. The names decide here, not card.fieldCount.
  int n = 1;
  while (n < kMaxFields && !card.field[n + 1].name.empty()) ++n;
  return n;
}

void DrawBars(Ui& ui, const CardDef& card, const FieldMarks* marks, int page, int colour) {
  for (int i = 1; i <= FieldCount(card); ++i) {
    const FieldDef& f = card.field[i];
    // Without marks a bar goes to each field visible on the page; with them, to those whose mark
    // is not 0.
    if (!FieldVisible(f, page) || (marks && marks->field[i] == 0)) continue;
    // A block field's bar covers all its value rows in one.
    int height = f.repeat;
    DrawHighlightBar(ui, f.row, f.column, f.length, colour, f.name, height, ui.env.barShape);
  }
}

}  // namespace

bool FieldVisible(const FieldDef& f, int page) {
  // Column 0 keeps a field off the screen, and page 0 puts it on every page.
  return f.type != kHidden && f.column != 0 && (f.page == 0 || f.page == page);
}

bool IsOneRowField(const FieldDef& f) {
  // A name of 10 bytes with a value of length 68 makes 78 and shares one row; length 69 moves the
  // value to the row below the name, as a repeat count above 1 does.
  return static_cast<int>(f.name.size()) + f.length <= kWideLimit && f.repeat <= 1;
}

void DrawCardScreen(Ui& ui, CardDef& card, const std::string& cardName, int page) {
  // The card window never reaches past the screen's last column.
  const int right = std::min(card.windowRight, kCols);
  DrawWindow(ui, 2, 2, card.windowBottom, right, Colour(ui, kParentFrame), Colour(ui, kParentBackground),
             Colour(ui, kParentHeading), Colour(ui, kWindowBorder), cardName);
  // With one-digit numbers the text is four characters, such as " 1/3", and so ends exactly in
  // column `right`.
  if (card.pageCount > 1) PrintAt(ui, 2, right - 3, PageText(page, card.pageCount));
  SetColour(ui, Colour(ui, kFieldTitle));
  const int framed = FramedFieldCount(card);
  for (int i = 1; i <= framed; ++i) {
    FieldDef& f = card.field[i];
    if (!FieldVisible(f, page) || !OnScreen(f.row)) continue;
    DrawTitledFrame(ui, f.row, f.column, f.length, Colour(ui, kFieldTitle), f.name, f.repeat);
  }
}

void ShowRecord(Ui& ui, const CardDef& card, const std::string& record, int page) {
  SetColour(ui, Colour(ui, kInputField));
  static const std::string deletedMark = Sjis("(削)");
  // The cast matters where char is signed: the byte 255 would read as -1 there and never equal the
  // mark.
  if (!record.empty() && static_cast<unsigned char>(record[0]) == kDeletedMark) PrintAt(ui, 2, 2, deletedMark, true);
  else PrintAt(ui, 2, 2, Blanks(4));
  for (int i = 1; i <= FieldCount(card); ++i) {
    const FieldDef& f = card.field[i];
    if (!FieldVisible(f, page)) continue;
    if (IsOneRowField(f)) {
      if (!OnScreen(f.row)) continue;
      // The value starts one column beyond the name: a 4-byte name at column 5 fills columns 5 to
      // 8, and the value begins at 10.
      Locate(ui, f.row, f.column + static_cast<int>(f.name.size()) + 1);
      PrintValue(ui, f, FieldValue(card, record, i, 1));
      Print(ui, "", true);
    } else {
      // Value j stands on row f.row + j, and both ends are cut to the screen. With f.row at 20 the
      // loop stops after value 4 on row 24; with f.row at -2 it starts at value 3 on row 1.
      for (int j = std::max(1, 1 - f.row); j <= Repeats(f) && f.row + j <= kLastRow; ++j) {
        Locate(ui, f.row + j, f.column);
        PrintValue(ui, f, FieldValue(card, record, i, j));
        Print(ui, "", true);
      }
    }
  }
}

void EraseRecord(Ui& ui, const CardDef& card, int page) {
  // Four columns cover the deleted mark of ShowRecord: two brackets and one double-width
  // character. The rest must follow the same placement rules as ShowRecord, or old values would
  // stay on the screen.
  Blank(ui, 2, 2, 4);
  for (int i = 1; i <= FieldCount(card); ++i) {
    const FieldDef& f = card.field[i];
    if (!FieldVisible(f, page)) continue;
    if (IsOneRowField(f)) {
      if (OnScreen(f.row)) PrintAt(ui, f.row, f.column + static_cast<int>(f.name.size()) + 1, Blanks(f.length));
    } else {
      for (int j = std::max(1, 1 - f.row); j <= Repeats(f) && f.row + j <= kLastRow; ++j)
        PrintAt(ui, f.row + j, f.column, Blanks(f.length));
    }
  }
}

void MarkMatchingFields(const CardDef& card, const std::string& record, const SearchPattern& pattern,
                        FieldMarks& marks) {
  marks.recordMatch = false;
  marks.field.fill(0);
  for (int i = 1; i <= FieldCount(card); ++i) {
    const FieldDef& f = card.field[i];
    // Only hidden fields are left out. The page is not considered, so recordMatch can be true
    // while the page shown has no bar.
    if (f.type == kHidden) continue;
    if (f.repeat > 1) {
      // No value of a record lies beyond its 4096 bytes, whatever the repeat count says.
      for (int j = 1; j <= std::min(f.repeat, kMaxRecordLength); ++j) {
        // A repeated field has one mark for all its values, so the first hit settles it with 1. A
        // single-valued field keeps the search's own result.
        if (FindNormalised(pattern, FieldValue(card, record, i, j)) != 0) {
          marks.field[i] = 1;
          break;
        }
      }
    } else {
      marks.field[i] = FindNormalised(pattern, FieldValue(card, record, i, 1));
    }
    if (marks.field[i] != 0) marks.recordMatch = true;
  }
}

void MarkMatchingFields(const CardDef& card, const std::string& record, const std::string& searchText,
                        FieldMarks& marks) {
  SearchPattern pattern;
  PrepareSearch(pattern, searchText);
  MarkMatchingFields(card, record, pattern, marks);
}

void DrawMatchBars(Ui& ui, const CardDef& card, const FieldMarks& marks, int page) {
  DrawBars(ui, card, &marks, page, Colour(ui, kMarking));
}

void EraseBars(Ui& ui, const CardDef& card, int page) {
  // Bars in the window's background colour cover those of any earlier search, so the old marks are
  // not needed.
  DrawBars(ui, card, nullptr, page, Colour(ui, kParentBackground));
}

void DrawChildCardScreen(Ui& ui, CardDef& child, const std::string& childName, int page,
                         ChildPlacement& placement) {
  // The child window stands at the bottom right, inside the screen whatever its size says.
  const int bottom = std::clamp(child.windowBottom, 1, 22);
  const int right = std::clamp(child.windowRight, 1, kCols);
  // A layout with bottom 10 and right 60 gets top 13 and left 21, which makes the offsets 11 and
  // 19. Its origin, row 2 and column 2, then lands on row 13 and column 21, the window's corner.
  const int top = 23 - bottom;
  const int left = 81 - right;
  DrawWindow(ui, top, left, 22, 79, Colour(ui, kFieldTitle), Colour(ui, kChildBackground),
             Colour(ui, kChildHeading), Colour(ui, kWindowBorder), childName);
  if (child.pageCount > 1) PrintAt(ui, top, 76, PageText(page, child.pageCount));
  placement.rowOffset = top - 2;
  placement.colOffset = left - 2;
  SetColour(ui, Colour(ui, kFieldTitle));
  const int framed = FramedFieldCount(child);
  for (int i = 1; i <= framed; ++i) {
    FieldDef& f = child.field[i];
    // The row is tested after the offset is added, since the layout's own row says nothing about
    // where the field lands.
    if (!FieldVisible(f, page) || !OnScreen(f.row + placement.rowOffset)) continue;
    DrawTitledFrame(ui, f.row + placement.rowOffset, f.column + placement.colOffset, f.length,
                    Colour(ui, kParentFrame), f.name, f.repeat);
  }
}

void ShowChildRecord(Ui& ui, const CardDef& child, const std::string& record, int page,
                     const ChildPlacement& placement) {
  SetColour(ui, Colour(ui, kInputField));
  for (int i = 1; i <= FieldCount(child); ++i) {
    const FieldDef& f = child.field[i];
    if (!FieldVisible(f, page)) continue;
    const int row = f.row + placement.rowOffset;
    if (IsOneRowField(f)) {
      if (!OnScreen(row)) continue;
      Locate(ui, row, f.column + placement.colOffset + static_cast<int>(f.name.size()) + 1);
      PrintValue(ui, f, FieldValue(child, record, i, 1));
    } else {
      for (int j = std::max(1, 1 - row); j <= Repeats(f) && row + j <= kLastRow; ++j) {
        // A child 80 columns wide has a column offset of -1, which would put a field at column 1
        // into column 0. One-row values need no such limit, as the name's length plus 1 is added
        // to them.
        Locate(ui, row + j, std::max(1, f.column + placement.colOffset));
        PrintValue(ui, f, FieldValue(child, record, i, j));
      }
    }
  }
}
