// Label printing: values placed in the line buffers (brackets, mask, split, units, repeats,
// labels side by side) and rows of labels printed page by page through the printer sink.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "catalogue/tomosu_state.h"
#include "output/labels.h"
#include "output/list_output.h"
#include "platform/sjis.h"
#include "store/data_file.h"
#include "support/test_ui.h"

namespace {

// A card of five fields: name, address, a number, a field of three authors, a name with
// its reading in brackets.
CardDef LabelCard() {
  CardDef c;
  c.dataFile = "LABELS.DAT";
  struct {
    const char* name;
    int type, length, repeat;
  } fields[] = {{"NAME", kText, 20, 1}, {"ADDRESS", kText, 44, 1}, {"COUNT", kNumber, 6, 1},
                {"AUTHOR", kText, 10, 3}, {"READING", kText, 30, 1}};
  int position = 1;
  for (const auto& s : fields) {
    FieldDef& f = c.field[++c.fieldCount];
    f.name = s.name;
    f.type = s.type;
    f.length = s.length;
    f.repeat = s.repeat;
    f.position = position;
    f.column = 2;
    position += s.length * s.repeat;
  }
  c.recordLength = position - 1;
  return c;
}

LabelItem Item(int field, int indent = 0, int lineFeed = 0, int split = 0, int brackets = 0,
               int blankLine = 0, int mask = 0, const std::string& unit = "") {
  return LabelItem{field, indent, lineFeed, split, brackets, blankLine, mask, unit};
}

struct LabelPrintTest : ::testing::Test {
  TempDir dir;
  std::unique_ptr<Tomosu> t = std::make_unique<Tomosu>();
  LabelFormat format;

  void SetUp() override {
    ResetUi(t->ui);
    t->ui.env.currentCard = 1;
    t->ui.env.printerWidth = 80;
    t->current = LabelCard();
    ClearLabelBuffer(t->ui, t->output);
    format.layout = {0, 0, 0, 5, 20, 5, 1, 0, 0};
  }

  // The format as the editor leaves it: saved as format 0 of card 1.
  void Use(const std::vector<LabelItem>& items) {
    for (int n = 1; n <= kLabelItems; ++n) format.item[n] = LabelItem{};
    for (size_t n = 0; n < items.size(); ++n) format.item[n + 1] = items[n];
    t->output.labelFormat.format = format;
    ASSERT_TRUE(SaveLabelFormat(t->ui, t->output.labelFormat, 1, 0));
  }

  // A record of the card: the values of the fields in order, numbers right-aligned.
  void Values(const std::vector<std::string>& values) {
    std::string& r = t->data.record;
    r.assign(kMaxRecordLength, ' ');
    size_t v = 0;
    for (int i = 1; i <= t->current.fieldCount; ++i)
      for (int j = 1; j <= Repeats(t->current.field[i]) && v < values.size(); ++j, ++v) {
        std::string text = SJ(values[v]);
        if (t->current.field[i].type == kNumber) text = std::string(6 - text.size(), ' ') + text;
        SetFieldValue(t->current, r, i, j, text);
      }
  }

  std::string Line(int n) const { return U8(TrimRight(t->output.labels.line[n])); }

  // What the record output does for a record in list mode 7.
  void OutputRecord() {
    t->output.printerUsed = true;
    PlaceLabel(t->ui, t->output, t->current, t->data);
    if (t->output.labelCounter1 == t->output.labelFormat.format.layout[kLabelsAcross]) {
      ++t->output.labelCounter2;
      t->output.labelCounter1 = 0;
      PrintLabelRow(t->ui, t->output);
    }
  }

  std::string Printed() {
    EXPECT_EQ(PrinterClose(t->output.printer), 0);
    return ReadBytes("TOMOSU.PRN");
  }
};

TEST(LabelBrackets, ExtractionByMode) {
  struct Case {
    const char* text;
    int mode;
    const char* result;
  } cases[] = {
      {"山田太郎(やまだたろう)  ", 0, "山田太郎(やまだたろう)  "},
      {"山田太郎(やまだたろう)  ", 1, "山田太郎"},
      {"山田太郎(やまだたろう)  ", 2, "やまだたろう"},
      {"A(B)C(D)E  ", 2, "B"},
      {"A(B)C(D)E  ", 3, "D"},
      {"A(B)  ", 3, "B"},          // no second pair: the first one's text
      {"AB)C  ", 3, "AB"},         // no "(": cut before ")"
      {"NO BRACKETS ", 2, "NO BRACKETS "},
      {"AB(", 1, "AB("},           // a bracket in the last byte does not count
      {"A(BC)", 2, "BC)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + std::to_string(c.mode));
    EXPECT_EQ(U8(ExtractBrackets(SJ(c.text), c.mode)), c.result);
  }
  EXPECT_EQ(MaskText("ABCDEF", 3), "ABC");
  EXPECT_EQ(MaskText("AB", 4), "AB  ");
  // A double-byte character is never cut in half: the mask is made up with a blank.
  EXPECT_EQ(MaskText(SJ("あい"), 3), SJ("あ") + " ");
}

TEST_F(LabelPrintTest, NameAndReadingFromBrackets) {
  Use({Item(5, 0, 1, 0, 1, 0, 0, SJ("様")), Item(5, 2, 1, 0, 2)});
  Values({"", "", "", "", "", "", "山田太郎(やまだたろう)"});
  PlaceLabel(t->ui, t->output, t->current, t->data);
  EXPECT_EQ(Line(1), "山田太郎 様");
  EXPECT_EQ(Line(2), "  やまだたろう");
}

TEST_F(LabelPrintTest, SplitWrapsAtABlankOrTheLastWholeCharacter) {
  // Search start: two thirds of the width 20, i.e. 13.
  Use({Item(2, 0, 0, 2)});
  Values({"", "ABCDEFGHIJKLMN OPQRSTUVWXYZ0123456あいう"});
  PlaceLabel(t->ui, t->output, t->current, t->data);
  EXPECT_EQ(Line(1), "ABCDEFGHIJKLMN");
  EXPECT_EQ(Line(2), "OPQRSTUVWXYZ0123456");
  EXPECT_EQ(Line(3), "あいう");
  // The wrap-search position of the settings moves the start.
  ClearLabelBuffer(t->ui, t->output);
  t->output.labelCounter1 = 0;
  Values({"", "ABC DEFGHIJKLMN OPQRS"});
  PlaceLabel(t->ui, t->output, t->current, t->data);
  EXPECT_EQ(Line(1), "ABC DEFGHIJKLMN");
  EXPECT_EQ(Line(2), "OPQRS");
  ClearLabelBuffer(t->ui, t->output);
  t->output.labelCounter1 = 0;
  t->ui.env.wrapPosition = 4;
  PlaceLabel(t->ui, t->output, t->current, t->data);
  EXPECT_EQ(Line(1), "ABC");
  EXPECT_EQ(Line(2), "DEFGHIJKLMN OPQRS");
}

TEST_F(LabelPrintTest, WrappedLinesLoseNothingToTheIndentOrTheTextBeforeThem) {
  // Width 20: with an indent of 2 each wrapped line has 18 bytes; after "ABC" and an
  // indent of 1 on the same line, 16. Every character comes out, on one line or the next.
  Use({Item(2, 2, 0, 3)});
  Values({"", "愛知県名古屋市中区三丁目３－３ビル"});
  PlaceLabel(t->ui, t->output, t->current, t->data);
  EXPECT_EQ(Line(1), "  愛知県名古屋市中区");
  EXPECT_EQ(Line(2), "  三丁目３－３ビル");
  ClearLabelBuffer(t->ui, t->output);
  t->output.labelCounter1 = 0;
  Use({Item(1), Item(2, 1, 0, 2)});
  Values({"ABC", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"});
  PlaceLabel(t->ui, t->output, t->current, t->data);
  EXPECT_EQ(Line(1), "ABC ABCDEFGHIJKLMNOP");
  EXPECT_EQ(Line(2), " QRSTUVWXYZ");
}

TEST_F(LabelPrintTest, BlankLineRuleDecidesWhereTheUnitGoes) {
  for (int rule : {1, 0}) {
    SCOPED_TRACE(rule);
    ClearLabelBuffer(t->ui, t->output);
    t->output.labelCounter1 = 0;
    Use({Item(1, 0, 0, 2, 0, rule, 0, SJ("様"))});
    Values({"ABC"});
    PlaceLabel(t->ui, t->output, t->current, t->data);
    EXPECT_EQ(Line(1), rule == 1 ? "ABC 様" : "ABC");
    EXPECT_EQ(Line(2), "");
    EXPECT_EQ(Line(3), rule == 1 ? "" : " 様");
  }
}

TEST_F(LabelPrintTest, AValueThatFitsIsPlacedWholeWithItsLeadingBlanks) {
  Use({Item(3, 0, 0, 2, 0, 1, 0, SJ("個"))});
  Values({"", "", "1234"});
  PlaceLabel(t->ui, t->output, t->current, t->data);
  EXPECT_EQ(Line(1), "  1234 個");
  EXPECT_EQ(Line(2), "");
}

TEST_F(LabelPrintTest, RepeatedFieldsOnOneLineOrEach) {
  Values({"", "", "", "A", "B", "C"});
  Use({Item(4, 1, 1)});
  PlaceLabel(t->ui, t->output, t->current, t->data);
  EXPECT_EQ(Line(1) + "|" + Line(2) + "|" + Line(3), " A| B| C");
  ClearLabelBuffer(t->ui, t->output);
  t->output.labelCounter1 = 0;
  Use({Item(4, 1, 0)});
  PlaceLabel(t->ui, t->output, t->current, t->data);
  EXPECT_EQ(Line(1), " A B C");
  EXPECT_EQ(Line(2), "");
}

TEST_F(LabelPrintTest, ItemsEndAtTheFirstFieldZeroAndMissingFieldsAreEmpty) {
  Use({Item(1, 0, 1), Item(0), Item(1)});
  Values({"FIRST"});
  PlaceLabel(t->ui, t->output, t->current, t->data);
  EXPECT_EQ(Line(1), "FIRST");
  EXPECT_EQ(Line(2), "");
  ClearLabelBuffer(t->ui, t->output);
  t->output.labelCounter1 = 0;
  Use({Item(9, 0, 0, 0, 0, 0, 0, "UNIT"), Item(-3, 1, 0, 0, 0, 0, 0, "X")});
  PlaceLabel(t->ui, t->output, t->current, t->data);
  EXPECT_EQ(Line(1), " UNIT  X");
}

TEST_F(LabelPrintTest, LabelsSideBySideKeepToTheirColumns) {
  format.layout[kLabelsAcross] = 3;
  format.layout[kHorizontalGap] = 2;
  format.layout[kLeftBlank] = 1;
  Use({Item(1, 0, 0, 0, 0, 0, 25)});
  for (const char* v : {"XXXXXXXXXXXXXXXXXXXXXXXXX", "YYYYYYYYYYYYYYYYYYYYYYYYY", "ZZZ"}) {
    Values({v});
    PlaceLabel(t->ui, t->output, t->current, t->data);
  }
  EXPECT_EQ(Line(1), " " + std::string(20, 'X') + "  " + std::string(20, 'Y') + "  ZZZ");
  // A fourth label would start past the line: it is dropped, not written beyond.
  Values({"WWW"});
  format.layout[kLabelWidth] = 30;
  Use({Item(1)});
  PlaceLabel(t->ui, t->output, t->current, t->data);
  EXPECT_EQ(t->output.labels.line[1].size(), 79u);
}

TEST_F(LabelPrintTest, FiveRecordsTwoAcrossTwoDown) {
  format.layout = {0, 1, 0, 2, 10, 2, 2, 1, 0};
  format.header = "HEAD";
  Use({Item(1)});
  for (const char* v : {"R1", "R2", "R3", "R4", "R5"}) {
    Values({v});
    OutputRecord();
  }
  ASSERT_TRUE(t->output.printerUsed);
  FinishLabels(t->ui, t->output);
  EXPECT_FALSE(t->output.printerUsed);
  const std::string blank(79, ' ');
  auto row = [&](const std::string& a, const std::string& b) {
    std::string line = a + std::string(10 - a.size(), ' ') + b;
    return line + std::string(79 - line.size(), ' ') + "\r\n" + blank + "\r\n\r\n";
  };
  const std::string top = "\r\nHEAD\r\n\r\n";
  EXPECT_EQ(Printed(), top + row("R1", "R2") + row("R3", "R4") + "\f" + top + row("R5", "") + "\f");
  EXPECT_EQ(t->output.labelCounter1, 0);
}

TEST_F(LabelPrintTest, LabelsLeftWaitingByAnotherListModeArePrintedAtTheEnd) {
  // One label of a row of three, then the user picks list mode 1 before the card browser
  // ends: the label is printed with the end of the printout and leaves nothing behind.
  format.layout = {0, 0, 0, 1, 20, 5, 3, 0, 0};
  Use({Item(1)});
  Values({"ABC"});
  t->ui.env.listMode = 7;
  OutputRecord();
  t->ui.env.listMode = 1;
  FinishPrintout(t->ui, t->output);
  EXPECT_EQ(Printed(), "ABC" + std::string(76, ' ') + "\r\n\f");
  EXPECT_EQ(Line(1), "");
  EXPECT_FALSE(t->output.printerUsed);
}

TEST_F(LabelPrintTest, PrinterWidthBelow80IsTakenAs80) {
  struct Case {
    int width;
    size_t line;
  } cases[] = {{0, 79}, {60, 79}, {80, 79}, {136, 135}, {100000, 998}};
  for (const Case& c : cases) {
    t->ui.env.printerWidth = c.width;
    ClearLabelBuffer(t->ui, t->output);
    EXPECT_EQ(t->output.labels.line[20], std::string(c.line, ' ')) << c.width;
  }
}

TEST_F(LabelPrintTest, WidthCheck) {
  struct Case {
    int left, across, width, gap, printer;
    bool fits;
  } cases[] = {
      {1, 3, 20, 2, 80, true},  {1, 3, 20, 2, 65, true},  {1, 3, 20, 2, 0, true},
      {0, 4, 20, 0, 80, false}, {0, 4, 20, 0, 0, false},  {0, 4, 20, 0, 81, true},
      {5, 1, 74, 0, 79, true},  {2, 2, 40, 5, 136, true}, {2, 2, 70, 5, 136, false},
  };
  for (const Case& c : cases) {
    LabelFormat f;
    f.layout[kLeftBlank] = c.left;
    f.layout[kLabelsAcross] = c.across;
    f.layout[kLabelWidth] = c.width;
    f.layout[kHorizontalGap] = c.gap;
    t->ui.env.printerWidth = c.printer;
    EXPECT_EQ(LabelWidthFits(f, t->ui.env), c.fits) << c.left << " " << c.across << " " << c.width << " " << c.printer;
  }
}

TEST_F(LabelPrintTest, LineCheck) {
  struct Case {
    int height;
    std::vector<LabelItem> items;
    LineCheck result;
  } cases[] = {
      {5, {Item(1, 0, 1, 2), Item(2, 0, 1), Item(3, 0, 1)}, LineCheck::Fits},  // 2 + 1 + 1
      {3, {Item(1, 0, 1, 2), Item(2, 0, 1), Item(3, 0, 1)}, LineCheck::TooManyLines},
      {21, {Item(1, 0, 1)}, LineCheck::PastLastLine},
      // Counted by the sum, these fit; placed, they run past line 20.
      {20, {Item(1, 0, 18, 2), Item(2)}, LineCheck::PastLastLine},
      {20, {Item(4, 0, 1, 9)}, LineCheck::PastLastLine},  // three values of 9 lines each
      {20, {Item(4, 0, 1, 5)}, LineCheck::Fits},
      {20, {Item(1, 0, 25), Item(0), Item(2)}, LineCheck::TooManyLines},  // past 20, but nothing lands there
  };
  for (const Case& c : cases) {
    LabelFormat f;
    f.layout[kLabelHeight] = c.height;
    for (size_t n = 0; n < c.items.size(); ++n) f.item[n + 1] = c.items[n];
    EXPECT_EQ(LabelLinesFit(f, t->current), c.result) << &c - cases;
  }
}

TEST_F(LabelPrintTest, DamagedFormatsPrintWithinTheBuffers) {
  // What a damaged TOMOSU.SFM may hold: no crash, nothing outside the 20 lines of 79 bytes.
  format.layout = {0, 99, -9, 99, 99, 2, 3, 99, -9};
  format.header = std::string(70, '#');
  Use({Item(4, 99, 99, 9, 3, 1, 99, "UNITUN"), Item(2, 99, 9, 9), Item(-9, -9, -9, -9, -9, -9, -9)});
  for (int i = 0; i < 10; ++i) {
    Values({"A", std::string(44, 'B'), "", "(C(D)", "E", "F"});
    OutputRecord();
  }
  FinishLabels(t->ui, t->output);
  for (int n = 1; n <= 20; ++n) EXPECT_EQ(t->output.labels.line[n], std::string(79, ' '));
  EXPECT_FALSE(Printed().empty());
}

TEST_F(LabelPrintTest, SavedFormatAppliesToTheNextRecord) {
  Use({Item(1)});
  Values({"OLD"});
  PlaceLabel(t->ui, t->output, t->current, t->data);
  EXPECT_EQ(Line(1), "OLD");
  ClearLabelBuffer(t->ui, t->output);
  t->output.labelCounter1 = 0;
  Use({Item(1, 3)});
  PlaceLabel(t->ui, t->output, t->current, t->data);
  EXPECT_EQ(Line(1), "   OLD");
}

}  // namespace
