// Search conditions (search mode and index slots kept in the catalogue), the constraint
// dialogue and test, and the numbered field lists.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "browser/search_conditions.h"
#include "catalogue/tomosu_state.h"
#include "errors/errors.h"
#include "store/catalogue.h"
#include "store/data_file.h"
#include "store/record_filter.h"
#include "support/test_ui.h"

namespace {

// The sample directory, with card n open as the card browser leaves it for F5.
std::unique_ptr<Tomosu> OpenSampleCard(int n, const std::string& keys) {
  // Relative names are used from here on, so each caller makes its TempDir first and the copies
  // land there. The two-argument form names the copy's destination, which keeps the ZAIKO
  // subdirectory but drops the leading cards/.
  CopyTestData("cards/TOMOSU.FMR");
  CopyTestData("cards/CTBL1.DAT");
  CopyTestData("cards/ZAIKO/STOCK-2026.DAT", "ZAIKO/STOCK-2026.DAT");
  auto t = std::make_unique<Tomosu>();
  ResetUi(t->ui, keys);
  t->ui.env.currentCard = n;
  // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void and this
  // one returns the state. A failed step is therefore recorded and the later steps still run.
  EXPECT_TRUE(CatalogueOpen(t->ui, t->catalogue));
  EXPECT_TRUE(CatalogueRead(t->ui, t->catalogue, n, t->current));
  EXPECT_TRUE(OpenDataFile(t->ui, t->data, t->current));
  return t;
}

// Decodes card n from the file on disk, not from t->current, so a test sees what was really
// stored. Cards count from 1: card 2 starts one kCatalogueRecord into the file.
CardDef StoredCard(int n) {
  CardDef card;
  std::string name;
  RecordToCard(ReadBytes("TOMOSU.FMR").substr(static_cast<size_t>(n - 1) * kCatalogueRecord, kCatalogueRecord),
               card, name);
  return card;
}

// The sample starts at mode 1 and each F6 moves one on, going from 3 to 0, so three presses give 0
// and four come back to 1. Each key string must lead out of the dialogue, since running out of
// keys ends the process with code 3.
TEST(SearchConditions, F6CyclesTheModeAndEveryWayOutStoresIt) {
  struct Case {
    const char* keys;
    const char* stored;  // offsets 56-57 of card 2's record; the sample holds mode 1
  } cases[] = {
      {"{F6}{ESC}", "2 "},
      {"{F6}{F6}{ESC}", "3 "},
      {"{F6}{F6}{F6}{ESC}", "0 "},
      {"{F6}{F6}{F6}{F6}{ESC}", "1 "},
      {"{F6}{RET}", "2 "},  // choice 0 leaves too
      {"{F6}9{ESC}", "2 "},  // a choice above 3 beeps and asks again
  };
  for (const Case& c : cases) {
    TempDir dir;
    auto t = OpenSampleCard(2, c.keys);
    // Taken after the sample is copied and before the dialogue runs, so it is the untouched
    // catalogue. Patching two bytes and comparing the whole file also catches a write to a wrong
    // place.
    std::string expected = ReadBytes("TOMOSU.FMR");
    expected.replace(kCatalogueRecord + 56, 2, c.stored);
    SearchConditions(t->ui, t->catalogue, t->current, t->data);
    // Only the search mode changed: the other card and the preserved byte are as they were.
    EXPECT_EQ(ReadBytes("TOMOSU.FMR"), expected) << c.keys;
  }
}

// The keys run out while the dialogue still waits, which ends the process with code 3. The
// expected text is then looked for in what the process wrote to standard error.
TEST(SearchConditionsDeathTest, ShowsTheCurrentModeAndIndexFields) {
  struct Case {
    const char* keys;
    const char* shown;
  } cases[] = {
      {"", "索引１:品番"},
      {"", "現在の検索条件: 索引１"},
      {"{F6}", "現在の検索条件: 索引２"},
      {"{F6}{F6}{F6}", "現在の検索条件: ﾌｧｼﾞｲ"},
      {"1", "索引設定: 1"},
      {"1", "f2.高速索引の解除"},
      {"1", " 1 品番 *11 *21 *31"},
      {"1", "高速索引にする項目:"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    // The statement runs in a child process, so the exit does not stop the loop. The text is a
    // regular expression: in the field list row, a blank followed by * stands for any number of
    // blanks between the column numbers.
    EXPECT_EXIT(
        {
          auto t = OpenSampleCard(2, c.keys);
          SearchConditions(t->ui, t->catalogue, t->current, t->data);
        },
        ::testing::ExitedWithCode(3), c.shown)
        << c.keys;
  }
}

// The keys are a slot and then a field number with RETURN, or F2 to clear the slot. In the refusal
// case 0, 3 and -1 beep once each and are asked again, then the first ESC leaves the field
// question and the second the dialogue.
TEST(SearchConditions, IndexSlots) {
  struct Case {
    const char* what;
    const char* keys;
    int index1, index2;  // stored afterwards (the sample has index 1 on field 1)
    bool built;          // IX2X1.INX written
    int beeps;
  } cases[] = {
      {"slot 2 and F2 clear the slot without building", "2{F2}", 1, 0, false, 0},
      {"slot 2 and field 1 build the index at once", "21{RET}", 1, 1, true, 0},
      {"slot 1 and F2", "1{F2}", 0, 2, false, 0},
      {"field 0, a field above the count and a negative one are refused", "10{RET}3{RET}-1{RET}{ESC}{ESC}", 1, 2,
       false, 3},
      {"ESC at the field goes back to the choice", "2{ESC}{F6}{ESC}", 1, 2, false, 0},
  };
  for (const Case& c : cases) {
    TempDir dir;
    auto t = OpenSampleCard(2, c.keys);
    // Set in memory only. Finding 2 in the file afterwards, as when slot 1 is cleared, shows that
    // the whole card in memory is stored, including slots the dialogue did not touch.
    t->current.indexField[2] = 2;
    SearchConditions(t->ui, t->catalogue, t->current, t->data);
    CardDef stored = StoredCard(2);
    EXPECT_EQ(stored.indexField[1], c.index1) << c.what;
    EXPECT_EQ(stored.indexField[2], c.index2) << c.what;
    EXPECT_EQ(stored.indexField[3], 0) << c.what;
    EXPECT_EQ(t->ui.console.beeps, c.beeps) << c.what;
    // The name holds the card and then the field, not the slot: field 1 in slot 2 of card 2 gives
    // IX2X1.INX. Slot 2 already stands on field 2 here, and that alone must not build anything.
    EXPECT_FALSE(std::filesystem::exists("IX2X2.INX")) << c.what;
    // Fatal, so that the comparison below does not go on to read an index that was not written.
    ASSERT_EQ(std::filesystem::exists("IX2X1.INX"), c.built) << c.what;
    if (c.built) {
      // The reference is copied under another name, and only after the run, so it cannot be taken
      // for an index the dialogue built.
      CopyTestData("expected/IX2X1.INX", "want.inx");
      EXPECT_EQ(ReadBytes("IX2X1.INX"), ReadBytes("want.inx")) << c.what;
    }
  }
}

TEST(SearchConditions, FieldWithoutLengthIsNotIndexed) {
  TempDir dir;
  auto t = OpenSampleCard(2, "32{RET}{ESC}{ESC}");
  // The length is removed only in memory, after the card was read. The keys pick slot 3 and field
  // 2, which is refused with a beep, and the two ESC then leave the field question and the
  // dialogue.
  t->current.field[2].length = 0;
  SearchConditions(t->ui, t->catalogue, t->current, t->data);
  EXPECT_EQ(t->ui.console.beeps, 1);
  EXPECT_EQ(t->current.indexField[3], 0);
  EXPECT_FALSE(std::filesystem::exists("IX2X2.INX"));
}

// --- constraint ---

// 1 品名 text 5 (bytes 1-5), 2 数量 number 5 (6-10), 3 備考 text 10 (11-20).
CardDef ConstraintCard() {
  CardDef c;
  const struct {
    const char* name;
    int type, length;
  } fields[] = {{"品名", kText, 5}, {"数量", kNumber, 5}, {"備考", kText, 10}};
  // Positions count from 1 and the fields are packed without gaps: 1, 6 and 11. After the loop
  // position is 21, one past the last byte, hence the record length of 20.
  int position = 1;
  for (int i = 1; i <= 3; ++i) {
    FieldDef& f = c.field[i];
    f.name = SJ(fields[i - 1].name);
    f.type = fields[i - 1].type;
    f.length = fields[i - 1].length;
    f.position = position;
    f.column = 2;
    f.row = 3 + i;
    position += f.length;
  }
  c.fieldCount = 3;
  c.recordLength = position - 1;
  return c;
}

std::unique_ptr<Tomosu> ConstraintDialogue(const std::string& keys) {
  auto t = std::make_unique<Tomosu>();
  ResetUi(t->ui, keys);
  t->ui.env.currentCard = 1;
  t->ui.env.cardName[1] = SJ("在庫");
  t->current = ConstraintCard();
  // Whatever the last dialogue set is gone once a new one starts.
  t->constraint = Constraint{1, 1, "old", ""};
  return t;
}

// The keys answer field, type, upper bound, lower bound, while Constraint lists type before field:
// "2, 1, 4" gives {1, 2, "4", ""}. An empty bound means no limit on that side. In the illogical
// case "100" sorts before "20" as text; x only closes the message, and the RETURN after it leaves
// the lower bound empty.
TEST(SetConstraint, Dialogue) {
  struct Case {
    const char* what;
    const char* keys;
    Constraint want;
    int beeps;
  } cases[] = {
      {"number range: bounds right-aligned to the field", "2{RET}2{RET}100{RET}20{RET}", {2, 2, "  100", "   20"}, 0},
      {"match", "1{RET}1{RET}AB{RET}", {1, 1, "AB", ""}, 0},
      {"match on a number field is not aligned", "2{RET}1{RET}4{RET}", {1, 2, "4", ""}, 0},
      {"blanks around a bound are dropped", "3{RET}2{RET} 20 {RET}{RET}", {2, 3, "20", ""}, 0},
      {"ESC at the field number", "{ESC}", {}, 0},
      {"field 0", "0{RET}", {}, 1},
      {"a field without a name is asked again", "9{RET}{UP}", {}, 1},
      {"back from the type to the field", "2{RET}{ESC}{↑}", {}, 0},
      {"a type other than 1 and 2 is asked again", "2{RET}3{RET}1{RET}7{RET}", {1, 2, "7", ""}, 1},
      {"back from the lower bound to the upper", "1{RET}2{RET}5{RET}{ESC}7{RET}{RET}", {2, 1, "7", ""}, 0},
      {"text range 100 to 20 is illogical: the lower bound is asked again", "1{RET}2{RET}100{RET}20{RET}x{RET}",
       {2, 1, "100", ""}, 1},
      {"text range 20 to 100 is fine", "1{RET}2{RET}20{RET}100{RET}", {2, 1, "20", "100"}, 0},
  };
  for (const Case& c : cases) {
    auto t = ConstraintDialogue(c.keys);
    SetConstraint(t->ui, t->current, t->constraint);
    EXPECT_EQ(t->constraint.type, c.want.type) << c.what;
    // Type 0 means no constraint, so the other members are not looked at. The dialogue starts with
    // type 1 set, so finding 0 also shows that leaving early drops the old constraint.
    if (c.want.type != 0) {
      EXPECT_EQ(t->constraint.field, c.want.field) << c.what;
      EXPECT_EQ(t->constraint.first, c.want.first) << c.what;
      EXPECT_EQ(t->constraint.second, c.want.second) << c.what;
    }
    EXPECT_EQ(t->ui.console.beeps, c.beeps) << c.what;
    EXPECT_EQ(Row(t->ui, 24), "") << c.what;
  }
}

// HELP at every question (the page takes a key) and a stray key at the first: each
// question is asked again, and the answers after them count.
TEST(SetConstraint, HelpAndAStrayKeyAskTheQuestionAgain) {
  TempDir dir;
  // One help topic is 740 bytes, a title of 20 and 18 lines of 40, so this is 24 blank topics.
  WriteBytes("TOMOSU.HLP", std::string(24 * 740, ' '));
  // Each x is the key that closes a help page. F5 is the stray key and accounts for the one beep
  // expected below.
  auto t = ConstraintDialogue("{HELP}x{F5}2{RET}{HELP}x2{RET}{HELP}x100{RET}{HELP}x20{RET}");
  SetConstraint(t->ui, t->current, t->constraint);
  EXPECT_EQ(t->constraint.type, 2);
  EXPECT_EQ(t->constraint.first, "  100");
  EXPECT_EQ(t->constraint.second, "   20");
  EXPECT_EQ(t->ui.console.beeps, 1);
  // No key may be left over: a question that was skipped or ended early would leave some unread.
  EXPECT_EQ(t->ui.console.keys.next, t->ui.console.keys.keys.size());
  // The field list is drawn again where the last page covered it.
  EXPECT_EQ(RowPart(t->ui, 6, 63, 2), "31") << ScreenDump(t->ui);
}

// The keys stop at the message, so the run ends while it is still on the screen. It shows the
// upper bound first, in the order typed.
TEST(SetConstraintDeathTest, IllogicalRangeIsShown) {
  EXPECT_EXIT(
      {
        auto t = ConstraintDialogue("1{RET}2{RET}100{RET}20{RET}");
        SetConstraint(t->ui, t->current, t->constraint);
      },
      ::testing::ExitedWithCode(3), "100-20  範囲設定が非論理的です:");
}

// Both bounds belong to the range, so 20 and 100 themselves pass. Alignment makes byte order agree
// with number order: "   50" sorts before "  100" because its third byte is a blank, whereas "50"
// would sort after "100".
TEST(ConstraintTest, MatchAndRange) {
  const CardDef card = ConstraintCard();
  struct Case {
    Constraint c;
    int field;
    const char* value;
    bool pass;
  } cases[] = {
      {{0, 0, "", ""}, 1, "xx", true},
      // Stored numbers compare digit by digit once the bounds are right-aligned.
      {{2, 2, "  100", "   20"}, 2, "   50", true},
      {{2, 2, "  100", "   20"}, 2, "  150", false},
      {{2, 2, "  100", "   20"}, 2, "   20", true},
      {{2, 2, "  100", "   20"}, 2, "  100", true},
      {{2, 2, "  100", "   20"}, 2, "    5", false},
      {{2, 2, "  100", "   20"}, 2, "50   ", true},  // a number stored left-aligned is aligned first
      {{2, 2, "  100", ""}, 2, "     ", true},
      {{2, 2, "", "   20"}, 2, "     ", false},
      // Match is exact bytes: case counts, anywhere in the first value.
      {{1, 1, "AB", ""}, 1, "xABy", true},
      {{1, 1, "AB", ""}, 1, "xaby", false},
      {{1, 1, "AB", ""}, 1, "A B", false},
      {{1, 1, "", ""}, 1, "", true},
      // Text ranges: a prefix sorts first; Shift-JIS bytes above 127 sort after ASCII.
      {{2, 3, "ab", ""}, 3, "abc", false},
      {{2, 3, "", "ab"}, 3, "a", false},
      {{2, 3, "m", ""}, 3, "  apple", true},
      {{2, 3, "", "\x82\xa0"}, 3, "z", false},
      {{2, 3, "\x82\xa0", ""}, 3, "z", true},
      {{2, 3, "z", ""}, 3, "\x82\xa0", false},
  };
  for (const Case& c : cases) {
    std::string record(4096, ' ');
    const FieldDef& f = card.field[c.field];
    // Positions count from 1 and string offsets from 0, so field 2 at position 6 is written at
    // offset 5. Only the value's own bytes are replaced, and the rest of the field stays blank.
    record.replace(f.position - 1, std::string(c.value).size(), c.value);
    EXPECT_EQ(ConstraintTest(c.c, card, record), c.pass)
        << "type " << c.c.type << " [" << c.c.first << "/" << c.c.second << "] value [" << c.value << "]";
  }
}

TEST(ConstraintTest, OnlyTheFirstValueOfARepeatedFieldCounts) {
  CardDef card = ConstraintCard();
  card.field[1].repeat = 2;  // bytes 1-5 and 6-10
  std::string record(4096, ' ');
  // Offset 5 is byte 6, the start of the second value. The first value stays blank, so the match
  // must fail although AB stands in the field.
  record.replace(5, 2, "AB");
  EXPECT_FALSE(ConstraintTest(Constraint{1, 1, "AB", ""}, card, record));
}

// Each column holds ten fields and is 20 wide, starting at row 6, column 3. Field 40 is the tenth
// of the fourth column: row 6 + 9 = 15, column 3 + 60 = 63.
TEST(FieldList, NumbersInFourColumnsUnderTheCardName) {
  Ui ui;
  ResetUi(ui);
  CardDef card = ConstraintCard();
  // The field count stays 3, so this name appears only if the list goes through all 40 places
  // instead of stopping at the count.
  card.field[40].name = SJ("最後");
  FieldList(ui, card, SJ("在庫"));
  EXPECT_EQ(RowPart(ui, 4, 10, 4), "在庫");
  EXPECT_EQ(Row(ui, 6), "   1 品名             11                  21                  31");
  EXPECT_EQ(RowPart(ui, 8, 3, 7), " 3 備考");
  EXPECT_EQ(RowPart(ui, 15, 63, 7), "40 最後");
  // Clears the first list, so that the rows read next can only come from the second one.
  ResetUi(ui);
  OtherFieldList(ui, card, SJ("他"));
  EXPECT_EQ(RowPart(ui, 4, 10, 2), "他");
  EXPECT_EQ(RowPart(ui, 7, 3, 7), " 2 数量");
}

}  // namespace

TEST(IndexSafety, AnIndexThatCannotBeBuiltIsReportedAndNotUsed) {
  TempDir dir;
  CopyTestData("cards/TOMOSU.FMR");
  CopyTestData("cards/ZAIKO/STOCK-2026.DAT", "ZAIKO/STOCK-2026.DAT");
  std::filesystem::create_directory("IX2X1.INX");  // cannot be opened as a file: the build fails
  auto t = std::make_unique<Tomosu>();
  ResetUi(t->ui, "21{RET}{RET}");  // slot 2, field 1; RETURN closes the message
  t->ui.env.currentCard = 2;
  ASSERT_TRUE(CatalogueOpen(t->ui, t->catalogue));
  ASSERT_TRUE(CatalogueRead(t->ui, t->catalogue, 2, t->current));
  ASSERT_TRUE(OpenDataFile(t->ui, t->data, t->current));
  SearchConditions(t->ui, t->catalogue, t->current, t->data);
  // A failed build must empty the slot both in memory and in the stored card, or a later search
  // would rely on an index that does not exist.
  EXPECT_EQ(t->current.indexField[2], 0);
  CardDef stored;
  std::string name;
  RecordToCard(ReadBytes("TOMOSU.FMR").substr(kCatalogueRecord, kCatalogueRecord), stored, name);
  EXPECT_EQ(stored.indexField[2], 0);
  EXPECT_EQ(t->ui.console.beeps, 1);
  EXPECT_TRUE(ErrorFlagSet(t->ui));
}
