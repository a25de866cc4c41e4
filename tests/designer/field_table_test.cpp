#include <gtest/gtest.h>

#include <memory>

#include "designer/designer.h"
#include "store/catalogue.h"
#include "support/test_ui.h"

namespace {

// The whole key script is loaded up front, so it must hold enough keys to leave the editor under
// test. An empty script suits tests that call row operations directly.
std::unique_ptr<Designer> NewDesigner(const std::string& keys) {
  auto d = std::make_unique<Designer>();
  ResetUi(d->ui, keys);
  d->ui.designer = true;
  d->card = 1;
  d->ui.env.cardName[1] = SJ("住所録");
  return d;
}

// Sets four members and leaves position, screen place and fieldCount alone. Tests can therefore
// expect derived values that only the code under test has computed.
void SetField(Designer& d, int i, const std::string& name, int type, int length, int repeat) {
  FieldDef& f = d.def.field[i];
  f.name = name;
  f.type = type;
  f.length = length;
  f.repeat = repeat;
}

// A free row shows as an empty name between commas. "A,B,D,E," for rows 1 to 5 thus proves that
// row 5 is free, and ",A" that row 1 is.
std::string Names(const Designer& d, int from, int to) {
  std::string out;
  for (int i = from; i <= to; ++i) out += (i > from ? "," : "") + d.def.field[i].name;
  return out;
}

// The two zeros between type and length in the FieldDef initialisers belong to members that the
// loop does not compare.
struct RowCase {
  const char* what;
  FieldDef before;  // row 1 before the edit
  const char* keys;
  FieldDef after;   // name, type, length and repeat expected
  int beeps;
  const char* lastKey;
};

TEST(EditFieldRowTest, ChecksEachColumn) {
  TempDir dir;
  const RowCase cases[] = {
      {"type 2 is refused, 9 is taken", {}, "abc{RETURN}2{RETURN}9{RETURN}10{RETURN}0{RETURN}",
       {"abc", 9, 0, 0, 10, 0}, 1, "RETURN"},
      {"lengths 0 and 81 are refused, 80 taken; repeat 19 refused, 18 taken", {},
       "abc{RETURN}{RETURN}0{RETURN}81{RETURN}{DEL}{DEL}80{RETURN}19{RETURN}{DEL}{DEL}18{RETURN}",
       {"abc", 0, 0, 0, 80, 18}, 3, "RETURN"},
      {"a number field takes at most 9 bytes", {},
       "abc{RETURN}1{RETURN}10{RETURN}{DEL}{DEL}9{RETURN}{RETURN}", {"abc", 1, 0, 0, 9, 0}, 1,
       "RETURN"},
      {"ESC in the length column keeps type 1 with length 20", {"abc", 0, 0, 0, 20, 1},
       "{RETURN}1{RETURN}{ESC}", {"abc", 1, 0, 0, 20, 1}, 0, "ESC"},
      {"a refused length is not kept when the row is left", {"abc", 0, 0, 0, 20, 1},
       "{RETURN}{RETURN}{DEL}{DEL}81{RETURN}{ESC}", {"abc", 0, 0, 0, 20, 1}, 1, "ESC"},
      {"a refused repeat is not kept when the row is left", {"abc", 0, 0, 0, 20, 1},
       "{RETURN}{RETURN}{RETURN}{DEL}99{RETURN}{ESC}", {"abc", 0, 0, 0, 20, 1}, 1, "ESC"},
      {"a cleared name with RETURN leaves the row as it was", {"abc", 0, 0, 0, 5, 0},
       "{DEL}{DEL}{DEL}{RETURN}", {"abc", 0, 0, 0, 5, 0}, 0, "RETURN"},
      {"a name keeps its leading blanks but not its trailing ones", {},
       " ab  {RETURN}{RETURN}5{RETURN}{RETURN}", {" ab", 0, 0, 0, 5, 0}, 0, "RETURN"},
      {"a name typed on a row without length is dropped by ↓", {}, "xyz{↓}", {}, 0, "↓"},
      {"↑ keeps a renamed field", {"abc", 0, 0, 0, 5, 0}, "{DEL}z{↑}", {"zbc", 0, 0, 0, 5, 0}, 0,
       "↑"},
      {"F1 in the repeat column beeps and still completes the row", {"abc", 0, 0, 0, 5, 0},
       "{RETURN}{RETURN}{RETURN}3{F1}", {"abc", 0, 0, 0, 5, 0}, 1, "F1"},
      {"↑ goes back one column", {"abc", 0, 0, 0, 5, 0},
       "{RETURN}{RETURN}{↑}{↑}q{RETURN}{RETURN}{RETURN}{RETURN}", {"qabc", 0, 0, 0, 5, 0}, 0,
       "RETURN"},
      {"a stray key beeps, takes the value shown and moves on", {"abc", 0, 0, 0, 5, 0},
       "{RETURN}{F5}{F5}{F5}", {"abc", 0, 0, 0, 5, 0}, 3, "F5"},
      {"F1 in the type column leaves the row", {"abc", 0, 0, 0, 5, 0}, "{RETURN}1{F1}",
       {"abc", 0, 0, 0, 5, 0}, 0, "F1"},
      {"HELP in each column asks it again", {"abc", 0, 0, 0, 5, 0},
       "{HELP}x{RETURN}{HELP}x1{RETURN}{HELP}x{RETURN}{HELP}x{RETURN}", {"abc", 1, 0, 0, 5, 0}, 0, "RETURN"},
  };
  WriteBytes("TOMOSU.HLP", std::string(24 * 740, ' '));
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto d = NewDesigner(c.keys);
    d->def.field[1] = c.before;
    EditFieldRow(*d);
    const FieldDef& f = d->def.field[1];
    EXPECT_EQ(f.name, c.after.name);
    EXPECT_EQ(f.type, c.after.type);
    EXPECT_EQ(f.length, c.after.length);
    EXPECT_EQ(f.repeat, c.after.repeat);
    EXPECT_EQ(d->ui.console.beeps, c.beeps);
    EXPECT_EQ(U8(d->ui.lastKey), c.lastKey);
  }
}

// Going forward from an empty table is refused for RETURN and for F1, one beep each, but ESC may
// still go back to the previous step.
TEST(EditFieldTableTest, NewCardCannotBeLeftEmpty) {
  TempDir dir;
  auto d = NewDesigner("{RETURN}{F1}{ESC}");
  EXPECT_EQ(EditFieldTable(*d), DesignStep::DataFileName);
  EXPECT_EQ(d->ui.console.beeps, 2);
  EXPECT_EQ(d->currentRow, 1);
  EXPECT_EQ(d->def.fieldCount, 0);
}

TEST(EditFieldTableTest, CompletedRowMovesOnAndFreeRowEndsTheTable) {
  TempDir dir;
  // Row 1 typed in full, then RETURN on the free row 2 leaves forward.
  auto d = NewDesigner("abc{RETURN}{RETURN}12{RETURN}2{RETURN}{RETURN}");
  EXPECT_EQ(EditFieldTable(*d), DesignStep::CoProcessFlag);
  EXPECT_EQ(d->def.fieldCount, 1);
  // Length 12 with 2 values takes 12 * 2 = 24 bytes; the free row 2 adds nothing.
  EXPECT_EQ(d->def.recordLength, 24);
  EXPECT_EQ(d->currentRow, 1);
  EXPECT_EQ(d->ui.console.beeps, 0);
}

// The first ↓ moves from row 1 to the free row 2, where xyz is typed; the second drops that name
// and leaves forward.
TEST(EditFieldTableTest, DownOnFreeRowDropsTheNameAndEndsTheTable) {
  TempDir dir;
  auto d = NewDesigner("{↓}xyz{↓}");
  SetField(*d, 1, "abc", 0, 5, 0);
  EXPECT_EQ(EditFieldTable(*d), DesignStep::CoProcessFlag);
  EXPECT_EQ(d->def.field[2].name, "");
  EXPECT_EQ(d->def.fieldCount, 1);
  EXPECT_EQ(d->def.recordLength, 5);
}

// Rows of a damaged or foreign record (read, copied or imported) that the editor would
// never accept keep the table from being left, so they never reach the catalogue; the row
// is shown for correction and the editor's checks then fix it.
TEST(EditFieldTableTest, OutOfRangeRowsMustBeCorrectedBeforeLeaving) {
  struct Case {
    const char* what;
    int type, length, repeat;
  } cases[] = {{"type 5", 5, 8, 1}, {"length 85", 0, 85, 1}, {"repeat 25", 0, 8, 25}, {"length 0", 0, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    auto d = NewDesigner("{F1}{ESC}");
    // Row 1 is valid, so ending on row 2 shows that the refused F1 moved the cursor to the bad
    // row. ESC goes back even though that row is still wrong.
    SetField(*d, 1, "A", 0, 5, 0);
    SetField(*d, 2, "B", c.type, c.length, c.repeat);
    EXPECT_EQ(EditFieldTable(*d), DesignStep::DataFileName);
    EXPECT_EQ(d->ui.console.beeps, 1);
    EXPECT_EQ(d->currentRow, 2);
  }
  TempDir dir;
  // All three out of range in row 2: F1 moves there, each column is typed anew.
  auto d = NewDesigner("{F1}{RETURN}{DEL}0{RETURN}{DEL}{DEL}8{RETURN}{DEL}{DEL}1{RETURN}{RETURN}");
  SetField(*d, 1, "A", 0, 5, 0);
  SetField(*d, 2, "B", 5, 85, 25);
  EXPECT_EQ(EditFieldTable(*d), DesignStep::CoProcessFlag);
  const FieldDef& f = d->def.field[2];
  EXPECT_EQ(f.type, 0);
  EXPECT_EQ(f.length, 8);
  EXPECT_EQ(f.repeat, 1);
  // Row 1 gives 5 bytes and the corrected row 2 gives 8 * 1, so 13.
  EXPECT_EQ(d->def.recordLength, 13);
}

TEST(EditFieldTableTest, CutAndPasteByKeys) {
  TempDir dir;
  // f2 on row 3, then up to row 1 and f3 there.
  auto d = NewDesigner("{F2}{↑}{↑}{F3}{ESC}");
  const char* names[] = {"A", "B", "C", "D", "E"};
  // Length equals the original row number, so a length of 3 identifies C after it has moved.
  for (int i = 1; i <= 5; ++i) SetField(*d, i, names[i - 1], 0, i, 0);
  // The place on the card must travel through the clipboard with the field, or a moved row would
  // lose its layout.
  d->def.field[3].column = 7;
  d->def.field[3].row = 9;
  d->def.field[3].page = 2;
  d->currentRow = 3;
  EXPECT_EQ(EditFieldTable(*d), DesignStep::DataFileName);
  EXPECT_EQ(Names(*d, 1, 6), "C,A,B,D,E,");
  EXPECT_EQ(d->clipboard.name, "C");
  const FieldDef& pasted = d->def.field[1];
  EXPECT_EQ(pasted.length, 3);
  EXPECT_EQ(pasted.column, 7);
  EXPECT_EQ(pasted.row, 9);
  EXPECT_EQ(pasted.page, 2);
}

// Calls the row operations without the key loop; each works on currentRow, which has to be set
// first.
TEST(FieldRowOperationsTest, DeletePasteInsert) {
  auto d = NewDesigner("");
  const char* names[] = {"A", "B", "C", "D", "E"};
  for (int i = 1; i <= 5; ++i) SetField(*d, i, names[i - 1], 0, i, 0);
  d->currentRow = 3;
  DeleteFieldRow(*d);
  EXPECT_EQ(Names(*d, 1, 5), "A,B,D,E,");
  EXPECT_EQ(d->def.field[5].length, 0);
  EXPECT_EQ(d->clipboard.name, "C");
  EXPECT_EQ(d->clipboard.length, 3);

  // The clipboard keeps its row: it can be pasted twice.
  d->currentRow = 1;
  // Deleting left four fields, and each paste pushes the rows from the cursor down by one, so six
  // are filled and row 7 is free.
  PasteFieldRow(*d);
  PasteFieldRow(*d);
  EXPECT_EQ(Names(*d, 1, 7), "C,C,A,B,D,E,");

  // Insert with a field in row 40 loses it; insert on row 40 empties it.
  for (int i = 1; i <= 40; ++i) SetField(*d, i, "F" + std::to_string(i), 0, 1, 0);
  d->currentRow = 1;
  InsertFieldRow(*d);
  EXPECT_EQ(d->def.field[1].name, "");
  EXPECT_EQ(d->def.field[2].name, "F1");
  EXPECT_EQ(d->def.field[40].name, "F39");
  // No row lies below 40, so the insert just clears F39 there and row 39 keeps F38.
  d->currentRow = 40;
  InsertFieldRow(*d);
  EXPECT_EQ(d->def.field[40].name, "");
  EXPECT_EQ(d->def.field[40].length, 0);
  EXPECT_EQ(d->def.field[39].name, "F38");

  // An empty clipboard pastes a free row.
  auto e = NewDesigner("");
  SetField(*e, 1, "A", 0, 1, 0);
  PasteFieldRow(*e);
  EXPECT_EQ(Names(*e, 1, 2), ",A");
}

// Converting the records follows each row back to the stored field it came from, whatever
// the table did with it: cut and pasted elsewhere, moved by an insert or a delete, renamed.
TEST(FieldRowOperationsTest, EachRowKeepsTheStoredFieldItCameFrom) {
  TempDir dir;
  // Row 3 (C) cut and pasted on row 1, a new row inserted on row 2 and named N, row 5 (D)
  // renamed X; then the table is left and closed up.
  auto d = NewDesigner("{F2}{↑}{↑}{F3}{↓}{F4}N{RET}{RET}4{RET}{RET}{↓}{↓}{DEL}X{RET}{RET}{RET}{RET}{F1}");
  const char* names[] = {"A", "B", "C", "D", "E"};
  for (int i = 1; i <= 5; ++i) {
    SetField(*d, i, names[i - 1], 0, i, 0);
    d->origin[static_cast<size_t>(i)] = i;
  }
  d->currentRow = 3;
  EXPECT_EQ(EditFieldTable(*d), DesignStep::CoProcessFlag);
  EXPECT_EQ(Names(*d, 1, 7), "C,N,A,B,X,E,");
  const int want[] = {0, 3, 0, 1, 2, 4, 5, 0};
  for (int i = 1; i <= 7; ++i) EXPECT_EQ(d->origin[static_cast<size_t>(i)], want[i]) << "row " << i;
  // A row deleted for good is no one's origin; a row freed by closing up neither.
  d->currentRow = 1;
  DeleteFieldRow(*d);
  CompactFieldTable(*d);
  EXPECT_EQ(Names(*d, 1, 6), "N,A,B,X,E,");
  const int left[] = {0, 0, 1, 2, 4, 5, 0};
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(d->origin[static_cast<size_t>(i)], left[i]) << "row " << i;
}

TEST(CompactFieldTableTest, ClosesUpAndComputesPositions) {
  auto d = NewDesigner("");
  SetField(*d, 1, " a", 0, 10, 0);
  SetField(*d, 2, "   ", 0, 0, 0);  // blanks only: a free row
  SetField(*d, 4, "  b", 0, 5, 3);
  SetField(*d, 7, "c", 9, 8, 1);
  d->def.field[7].column = 12;
  CompactFieldTable(*d);
  EXPECT_EQ(Names(*d, 1, 4), " a,b,c,");
  // Positions count from 1 and advance by length times repeat: 1, then 1 + 10 = 11, then 11 + 5 *
  // 3 = 26. The last field takes 8 bytes, so the record ends at 33.
  EXPECT_EQ(d->def.field[1].position, 1);
  EXPECT_EQ(d->def.field[2].position, 11);
  EXPECT_EQ(d->def.field[3].position, 26);
  EXPECT_EQ(d->def.field[3].type, 9);
  EXPECT_EQ(d->def.field[3].column, 12);
  // The row a field moved from must be cleared, or the field would appear twice.
  EXPECT_EQ(d->def.field[7].length, 0);
  EXPECT_EQ(d->def.field[7].column, 0);
  EXPECT_EQ(d->def.fieldCount, 3);
  EXPECT_EQ(d->def.recordLength, 33);
  // The cursor ends on the last used row.
  EXPECT_EQ(d->currentRow, 3);

  // An empty table leaves the derived values alone.
  auto e = NewDesigner("");
  e->def.fieldCount = 4;
  e->def.recordLength = 99;
  e->currentRow = 7;
  CompactFieldTable(*e);
  EXPECT_EQ(e->def.fieldCount, 4);
  EXPECT_EQ(e->def.recordLength, 99);
  EXPECT_EQ(e->currentRow, 7);
}

// Forty fields of 80 * 18 = 1440 bytes make 57600, more than a signed 16-bit number can hold.
TEST(CompactFieldTableTest, LargestTableDoesNotOverflow) {
  auto d = NewDesigner("");
  for (int i = 1; i <= 40; ++i) SetField(*d, i, "F" + std::to_string(i), 0, 80, 18);
  CompactFieldTable(*d);
  EXPECT_EQ(d->def.fieldCount, 40);
  EXPECT_EQ(d->def.field[40].position, 1 + 39 * 1440);
  EXPECT_EQ(d->def.recordLength, 57600);
}

TEST(DrawFieldTableTest, ScrollsWithTheCurrentRow) {
  auto d = NewDesigner("Q{ESC}");
  for (int i = 1; i <= 20; ++i) SetField(*d, i, "F" + std::to_string(i), 0, i, 0);
  // Row 6 gets a different value in nearly every column, so a swapped or shifted column shows up
  // in the drawn line.
  FieldDef& f = d->def.field[6];
  f.type = 1;
  f.repeat = 3;
  f.position = 11;
  f.row = 4;
  f.column = 29;
  f.page = 1;
  d->currentRow = 15;
  EditFieldRow(*d);
  EXPECT_EQ(RowPart(d->ui, 1, 1, 4), " 15 ");
  EXPECT_EQ(RowPart(d->ui, 9, 30, 44), " 6   F6         1     6     3    11  4  29 1");
  EXPECT_EQ(RowPart(d->ui, 18, 30, 2), "15");
  // The row being edited is the bottom one.
  EXPECT_EQ(RowPart(d->ui, 18, 35, 4), "QF15");

  // Row 4 lies within the first ten, so the window returns to rows 1 to 10.
  d->currentRow = 4;
  DrawFieldTable(*d);
  EXPECT_EQ(RowPart(d->ui, 9, 30, 8), " 1   F1 ");
  EXPECT_EQ(RowPart(d->ui, 18, 30, 2), "10");
}

TEST(FieldTableTest, DamagedDefinitionStaysInBounds) {
  TempDir dir;
  // A catalogue record of garbage: digits too large for every member, odd bytes in names.
  std::string image(kCatalogueRecord, '9');
  for (int i = 0; i < 400; ++i) image[64 + i] = static_cast<char>(0x81 + i % 120);
  CardDef card;
  std::string name;
  RecordToCard(image, card, name);

  auto d = NewDesigner("{ESC}");
  d->def = card;
  // These rows lie outside 1 to 40. Nothing is compared in the loop; the calls have to return
  // without touching memory beyond the table.
  for (int row : {0, -5, 41, 99}) {
    d->currentRow = row;
    DrawFieldTable(*d);
    InsertFieldRow(*d);
    DeleteFieldRow(*d);
    PasteFieldRow(*d);
  }
  d->currentRow = 77;
  EditFieldRow(*d);
  // A cursor past the end is brought back to the last row before editing.
  EXPECT_EQ(d->currentRow, 40);

  // The loop above has shifted and cleared rows, so the damaged definition is put back first.
  d->def = card;
  CompactFieldTable(*d);
  EXPECT_EQ(d->def.fieldCount, 40);
  // Length and repeat were each read as 99. Compacting sums them as they are; the range checks
  // belong to leaving the table editor.
  EXPECT_EQ(d->def.recordLength, 40 * 99 * 99);
}

}  // namespace
