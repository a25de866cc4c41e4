#include "entry/record_display.h"

#include <gtest/gtest.h>

#include "platform/screen.h"
#include "platform/screen_look.h"
#include "store/match.h"
#include "support/test_ui.h"
#include "toolkit/draw.h"

namespace {

// A card of one or three pages with every kind of field:
//   1 品名  text 10, one row at (4, 3)        bytes 1-10
//   2 数量  number 6, one row at (6, 3)       bytes 11-16
//   3 明細  text 8, repeat 3, block at (8, 3) bytes 17-40
//   4 秘密  hidden                            bytes 41-44
//   5 未配置 not placed (column 0)            bytes 45-49
//   6 次頁  text 5 on page 2 at (4, 30)       bytes 50-54
//   7 備考  text 76, repeat 0: wide, (15, 2)  bytes 55-130
CardDef SampleCard(int pages) {
  CardDef c;
  c.dataFile = "S.DAT";
  c.recordLength = 130;
  c.fieldCount = 7;
  c.windowRight = 60;
  c.windowBottom = 20;
  c.pageCount = pages;
  c.field[1] = FieldDef{SJ("品名"), kText, 0, 1, 10, 1, 3, 4};
  c.field[2] = FieldDef{SJ("数量"), kNumber, 0, 11, 6, 0, 3, 6};
  c.field[3] = FieldDef{SJ("明細"), kText, 0, 17, 8, 3, 3, 8};
  c.field[4] = FieldDef{SJ("秘密"), kHidden, 0, 41, 4, 1, 30, 6};
  c.field[5] = FieldDef{SJ("未配置"), kText, 0, 45, 5, 1, 0, 6};
  c.field[6] = FieldDef{SJ("次頁"), kText, 2, 50, 5, 1, 30, 4};
  c.field[7] = FieldDef{SJ("備考"), kText, 0, 55, 76, 0, 2, 15};
  return c;
}

std::string SampleRecord() {
  std::string r = SJ("りんご") + "    " + "    42" + "line1   line2   line3   " + "HIDE" + "NOPLA" + "PAGE2" +
                  SJ("長い備考");
  r.resize(kMaxRecordLength, ' ');
  return r;
}

struct DisplayTest : ::testing::Test {
  Ui ui;
  void SetUp() override { ResetUi(ui); }
  int Pixel(int x, int y) const { return ScreenPixel(ui.console.screen, x, y); }
  std::string Part(int row, int col, int n) const { return RowPart(ui, row, col, n); }
};

TEST_F(DisplayTest, CardScreenFramesTheVisibleFieldsOfThePage) {
  CardDef card = SampleCard(1);
  DrawCardScreen(ui, card, SJ("果物"), 1);
  // Window title centred on row 2: 2 + 58/2 - 4/2 - 1 = 28; no page indicator.
  EXPECT_EQ(Part(2, 28, 4), "果物");
  EXPECT_EQ(Part(2, 57, 4), "    ");
  EXPECT_EQ(Part(4, 3, 5), "品名:");
  EXPECT_EQ(Part(6, 3, 5), "数量:");
  EXPECT_EQ(Part(8, 5, 4), "明細");     // 3 + 8/2 - 5/2
  EXPECT_EQ(Part(15, 36, 4), "備考");   // 76/2 - 5/2, the half to the even neighbour
  const std::string screen = ScreenDump(ui);
  for (const char* hidden : {"秘密", "未配置", "次頁"}) EXPECT_EQ(screen.find(hidden), std::string::npos) << hidden;
  // Repeat counts of 0 of drawn fields become 1.
  EXPECT_EQ(card.field[2].repeat, 1);
  EXPECT_EQ(card.field[7].repeat, 1);
  // The panel in the parent card background, the field frames in the field title colour.
  EXPECT_EQ(Pixel(300, 300), Colour(ui, kParentBackground));
  EXPECT_EQ(Pixel(8 * 3 - 12, 16 * 4 - 10), Colour(ui, kFieldTitle));
}

TEST_F(DisplayTest, PageIndicatorEndsAtTheWindowsRightColumn) {
  CardDef card = SampleCard(3);
  DrawCardScreen(ui, card, SJ("果物"), 1);
  EXPECT_EQ(Part(2, 57, 4), " 1/3");
  EXPECT_EQ(ScreenDump(ui).find("次頁"), std::string::npos);
  DrawCardScreen(ui, card, SJ("果物"), 2);
  EXPECT_EQ(Part(2, 57, 4), " 2/3");
  EXPECT_EQ(Part(4, 30, 5), "次頁:");
  // A window reaching past the screen is kept inside it.
  card.windowRight = 100;
  DrawCardScreen(ui, card, SJ("果物"), 3);
  EXPECT_EQ(Part(2, 77, 4), " 3/3");
}

TEST_F(DisplayTest, RecordValuesAndTheDeletedMark) {
  CardDef card = SampleCard(3);
  DrawCardScreen(ui, card, SJ("果物"), 1);
  std::string record = SampleRecord();
  record[0] = '\xff';
  ShowRecord(ui, card, record, 1);
  EXPECT_EQ(Part(2, 2, 4), "(削)");
  EXPECT_EQ(Part(6, 8, 6), "    42");  // number right-aligned
  EXPECT_EQ(Part(9, 3, 8), "line1   ");
  EXPECT_EQ(Part(10, 3, 8), "line2   ");
  EXPECT_EQ(Part(11, 3, 8), "line3   ");
  EXPECT_EQ(Part(16, 2, 8), "長い備考");  // the wide field's one value row
  const std::string screen = ScreenDump(ui);
  for (const char* hidden : {"HIDE", "NOPLA", "PAGE2"}) EXPECT_EQ(screen.find(hidden), std::string::npos) << hidden;
  EXPECT_EQ(Colour(ui, kInputField), ui.console.screen.text[5][9].colour);  // (6, 10)

  // The next record drawn over it blanks the mark; text values are left-aligned.
  ShowRecord(ui, card, SampleRecord(), 1);
  EXPECT_EQ(Part(2, 2, 4), "    ");
  EXPECT_EQ(Part(4, 8, 10), "りんご    ");
  ShowRecord(ui, card, SampleRecord(), 2);
  EXPECT_EQ(Part(4, 35, 5), "PAGE2");

  EraseRecord(ui, card, 1);
  EXPECT_EQ(Part(4, 8, 10), std::string(10, ' '));
  EXPECT_EQ(Part(6, 8, 6), std::string(6, ' '));
  EXPECT_EQ(Part(11, 3, 8), std::string(8, ' '));
  EXPECT_EQ(Part(16, 2, 76), std::string(76, ' '));
  EXPECT_EQ(Part(4, 3, 5), "品名:");  // titles stay
}

TEST_F(DisplayTest, MatchingFieldsAreMarkedWhateverTheirPage) {
  CardDef card = SampleCard(3);
  std::string record = SampleRecord();
  record.replace(0, 10, SJ("12ａｂｃ") + "  ");
  record.replace(49, 5, "xABCx");          // field 6, page 2
  record.replace(24, 8, SJ("ＡＢＣ") + "  ");  // field 3, value 2
  record.replace(40, 4, "abc ");           // hidden: never searched
  FieldMarks marks;
  MarkMatchingFields(card, record, std::string("ABC"), marks);
  EXPECT_TRUE(marks.recordMatch);
  EXPECT_EQ(marks.field[1], 3);  // character position in the value
  EXPECT_EQ(marks.field[2], 0);
  EXPECT_EQ(marks.field[3], 1);  // repeated field: marked, not positioned
  EXPECT_EQ(marks.field[4], 0);
  EXPECT_EQ(marks.field[6], 2);

  // Only on page 2 of the card: the record matches, but page 1 shows no bar for it, nor
  // for a hidden or an unplaced field, however marked.
  FieldMarks other;
  SearchPattern pattern;
  PrepareSearch(pattern, "XABCX");
  MarkMatchingFields(card, record, pattern, other);
  EXPECT_TRUE(other.recordMatch);
  EXPECT_EQ(other.field[6], 1);
  EXPECT_EQ(other.field[1], 0);
  other.field[4] = other.field[5] = 1;
  DrawCardScreen(ui, card, SJ("果物"), 1);
  DrawMatchBars(ui, card, other, 1);
  for (int y = 0; y < kHeight; y += 2)
    for (int x = 0; x < kWidth; x += 2) ASSERT_NE(Pixel(x, y), Colour(ui, kMarking)) << x << "," << y;

  MarkMatchingFields(card, record, std::string("nothing"), other);
  EXPECT_FALSE(other.recordMatch);
  EXPECT_EQ(other.field[1], 0);
}

TEST_F(DisplayTest, MatchBarsInEveryShapeAndTheirErasing) {
  // Field 1, one row at (4, 3), width 10, title of 4 bytes: the bar spans x 13-136 and
  // y 46-65. Field 3, block at (8, 3), width 8, 3 rows: x 13-80, y 129-177.
  struct Case {
    int shape;
    int x, y, want;  // a pixel and the colour it must have
  };
  const int mark = 5, bg = 1;
  const Case cases[] = {
      {0, 60, 55, mark}, {0, 13, 46, mark}, {0, 40, 150, mark}, {0, 40, 180, bg},
      {1, 60, 64, mark}, {1, 60, 55, bg},   {1, 40, 176, mark}, {1, 40, 150, bg},
      {2, 60, 46, mark}, {2, 13, 55, mark}, {2, 60, 55, bg},    {2, 80, 150, mark},
  };
  for (const Case& c : cases) {
    ResetUi(ui);
    ui.env.barShape = c.shape;
    CardDef card = SampleCard(1);
    FieldMarks marks;
    marks.field[1] = 1;
    marks.field[3] = 1;
    DrawCardScreen(ui, card, SJ("果物"), 1);
    ShowRecord(ui, card, SampleRecord(), 1);
    DrawMatchBars(ui, card, marks, 1);
    EXPECT_EQ(Pixel(c.x, c.y), c.want) << "shape " << c.shape << " at " << c.x << "," << c.y;
    if (c.shape == 0) {
      // The value cells show the bar behind their text.
      EXPECT_EQ(LookAt(ui.console.screen, 4, 8).glyph, "り");
      EXPECT_EQ(LookAt(ui.console.screen, 4, 8).bg, mark);
      EXPECT_EQ(LookAt(ui.console.screen, 4, 14).bg, mark);
      EXPECT_EQ(LookAt(ui.console.screen, 10, 4).bg, mark);
      EXPECT_EQ(LookAt(ui.console.screen, 6, 9).bg, bg);
    }
    EraseBars(ui, card, 1);
    EXPECT_EQ(Pixel(c.x, c.y), bg) << "erased, shape " << c.shape;
  }
}

TEST_F(DisplayTest, ChildCardOpensAtTheBottomRight) {
  ui.env.colour[kWindowBorder] = 4;
  CardDef child = SampleCard(2);
  child.windowBottom = 11;
  child.windowRight = 41;
  ChildPlacement placement;
  DrawChildCardScreen(ui, child, SJ("子"), 1, placement);
  EXPECT_EQ(placement.rowOffset, 10);
  EXPECT_EQ(placement.colOffset, 38);
  // Window rows 12-22, columns 40-79: the panel from x 304 and y 172, its band 3 pixels out.
  const int panel = Colour(ui, kChildBackground);
  EXPECT_EQ(Pixel(306, 200), panel);
  EXPECT_EQ(Pixel(302, 200), 4);
  EXPECT_EQ(Pixel(299, 200), 0);
  EXPECT_EQ(Pixel(400, 174), panel);
  EXPECT_EQ(Pixel(400, 170), 4);
  EXPECT_EQ(Pixel(400, 357), panel);
  EXPECT_EQ(Pixel(400, 361), 4);
  EXPECT_EQ(Pixel(400, 364), 0);
  EXPECT_EQ(Pixel(8 * 41 - 12, 16 * 14 - 10), Colour(ui, kParentFrame));  // field frames
  EXPECT_EQ(Part(12, 57, 2), "子");   // 40 + 39/2 - 1 - 1
  EXPECT_EQ(Part(12, 76, 4), " 1/2");
  EXPECT_EQ(Part(14, 41, 5), "品名:");
  EXPECT_EQ(child.field[2].repeat, 1);

  ShowChildRecord(ui, child, SampleRecord(), 1, placement);
  EXPECT_EQ(Part(14, 46, 10), "りんご    ");
  EXPECT_EQ(Part(16, 46, 6), "    42");
  EXPECT_EQ(Part(19, 41, 8), "line1   ");
  EXPECT_EQ(Part(21, 41, 8), "line3   ");
  EXPECT_EQ(ScreenDump(ui).find("PAGE2"), std::string::npos);
  // Row 25 is never written, though the wide field would reach it.
  EXPECT_EQ(Row(ui, 25), "");
}

TEST_F(DisplayTest, DamagedDefinitionsAndBytesDrawSafely) {
  // Record length 20 held in a buffer of just 20 bytes; fields beyond it, rows beyond the
  // screen, bytes that are no Shift-JIS text.
  CardDef card;
  card.recordLength = 20;
  card.fieldCount = 45;  // more than a card can have
  card.windowRight = 95;
  card.windowBottom = 30;
  card.pageCount = 12;
  for (int i = 1; i <= kMaxFields; ++i) card.field[i] = FieldDef{"F" + std::to_string(i), i % 2, 0, 15 * i, 10, i % 4, i, 2 * i};
  card.field[3].repeat = 30000;
  card.field[4].row = -40000;
  card.field[4].repeat = 30000;
  card.field[5].length = 300;
  static const char bytes[] = "\x81\xff\x1b[2J\x82\xe0\x00\x80\x9f\xa0\xfd\xfe\x81\x81\x81\x81\x81\x81";
  std::string record(bytes, sizeof bytes - 1);
  record.resize(20, '\x81');
  DrawCardScreen(ui, card, "\x81", 1);
  ShowRecord(ui, card, record, 1);
  FieldMarks marks;
  marks.field.fill(1);
  DrawMatchBars(ui, card, marks, 1);
  EraseBars(ui, card, 1);
  EraseRecord(ui, card, 1);
  ChildPlacement placement;
  DrawChildCardScreen(ui, card, "\xff", 1, placement);
  ShowChildRecord(ui, card, record, 1, placement);
  MarkMatchingFields(card, record, std::string("\x81"), marks);
  EXPECT_EQ(Row(ui, 25), "");
  // Whatever the bytes, the screen shows printable glyphs only.
  for (int r = 1; r <= 24; ++r)
    for (int c = 1; c <= kCols; ++c)
      for (unsigned char b : LookAt(ui.console.screen, r, c).glyph) ASSERT_GE(b, 0x20) << r << "," << c;
  EXPECT_GE(placement.rowOffset + 2, 1);
  EXPECT_GE(placement.colOffset + 2, 1);
}

}  // namespace
