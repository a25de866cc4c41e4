/*
 * Draws windows, frames, bars and lists on a test screen and checks both of its layers: the text
 * through Row and RowPart, the graphics through ScreenPixel. SetUp gives each test a fresh ui, and
 * the loops over cases reset it again so that one case leaves nothing behind for the next. A text
 * cell is 8 by 16 pixels, so the expected pixel positions are multiples of 8 and 16 with small
 * offsets.
 */
#include <gtest/gtest.h>

#include "support/test_ui.h"
#include "toolkit/draw.h"

namespace {

struct DrawTest : ::testing::Test {
  Ui ui;
  void SetUp() override { ResetUi(ui); }
  int Pixel(int x, int y) const { return ScreenPixel(ui.console.screen, x, y); }
  // Fills row 25 as well, so that a test can see whether a window leaves it alone.
  void FillRows(char c) {
    for (int r = 1; r <= 25; ++r) PrintAt(ui, r, 1, std::string(80, c));
  }
};

TEST_F(DrawTest, WindowBlanksItsSurroundingsAndDrawsBandPanelFrameAndTitle) {
  FillRows('x');
  DrawWindow(ui, 3, 2, 19, 79, 3, 1, 5, 4, SJ("カード一覧"));
  // Rows 2-20 are blanked from column 1: 79 - 2 + 4 = 81 blanks are written as 80.
  for (int r = 2; r <= 20; ++r) EXPECT_EQ(Row(ui, r).find('x'), std::string::npos) << r;
  EXPECT_EQ(Row(ui, 1), std::string(80, 'x'));
  EXPECT_EQ(Row(ui, 21), std::string(80, 'x'));
  // Title centred on the top row: column 2 + 77/2 - 10/2 - 1 = 34.
  EXPECT_EQ(RowPart(ui, 3, 34, 10), "カード一覧");
  // Border band from (8*2-19, 16*3-23) = (-3, 25); panel from (0, 28); frame on the panel edge.
  EXPECT_EQ(Pixel(5, 26), 4);
  // The colour arguments 3, 1 and 4 show up as panel, frame and band.
  EXPECT_EQ(Pixel(0, 28), 3);
  EXPECT_EQ(Pixel(8, 40), 1);
  EXPECT_EQ(Pixel(636, 28), 3);   // 8*79+4 = 636
  EXPECT_EQ(Pixel(638, 40), 4);   // band reaches 8*79+8
}

TEST_F(DrawTest, WindowAtTheEdgesBlanksOnlyRowsOneToTwentyFourAndClipsGraphics) {
  FillRows('x');
  DrawWindow(ui, 1, 1, 24, 80, 3, 1, 5, 4, "");
  for (int r = 1; r <= 24; ++r) EXPECT_EQ(Row(ui, r), "") << r;
  EXPECT_EQ(Row(ui, 25), std::string(80, 'x'));
  // By the formula of the test above the panel would end at 8*80+4 = 644, beyond the last pixel
  // column 639.
  EXPECT_EQ(Pixel(639, 100), 3);  // panel and frame end at 639 for column 80
  // An empty title still moves the cursor to the next row.
  EXPECT_EQ(ui.console.screen.row, 2);
  EXPECT_EQ(ui.console.screen.col, 1);
}

// Closing is a second DrawWindow over the same rectangle with colour 0 throughout and no title;
// other coordinates would leave parts of the old band or frame.
TEST_F(DrawTest, ClosingAWindowInTheBackgroundColourLeavesNoTrace) {
  DrawWindow(ui, 5, 10, 12, 40, 3, 1, 5, 4, SJ("窓"));
  DrawWindow(ui, 5, 10, 12, 40, 0, 0, 0, 0, "");
  for (int y = 0; y < 480; y += 3)
    for (int x = 0; x < 640; x += 3) ASSERT_EQ(Pixel(x, y), 0) << x << "," << y;
  for (int r = 1; r <= 24; ++r) EXPECT_EQ(Row(ui, r), "");
}

TEST_F(DrawTest, TitledFrameShapes) {
  struct Case {
    int width;
    int height;
    const char* title;
    int wantResult;
    int wantHeight;
    const char* wantText;
    int textCol;
  } cases[] = {
      {20, 0, "書名", 25, 1, "書名:", 5},   // one row: title and colon, result width + n
      {12, 3, "著者", 12, 3, "著者", 9},    // several rows: centred 5 + 6 - 2
      {70, 1, "長い項目名", 70, 1, "長い項目名", 29},  // wide: round(35 - 5.5) = 30? half to even
  };
  for (const Case& c : cases) {
    ResetUi(ui);
    // The height is passed by reference and may be changed: 0 goes in and 1 comes back. Only that
    // case widens the result, by the 4 bytes of the title and its colon: 20 + 5 = 25.
    int h = c.height;
    int w = DrawTitledFrame(ui, 4, 5, c.width, 3, SJ(c.title), h);
    EXPECT_EQ(w, c.wantResult) << c.title;
    EXPECT_EQ(h, c.wantHeight) << c.title;
    std::string row = Row(ui, 4);
    EXPECT_NE(row.find(c.wantText), std::string::npos) << c.title << " in [" << row << "]";
  }
}

TEST_F(DrawTest, WideFrameTitleColumnRoundsHalfToEven) {
  // width 70, title of 10 bytes: n = 11, 35 - 5.5 = 29.5 goes to 30.
  int h = 1;
  DrawTitledFrame(ui, 4, 5, 70, 3, SJ("長い項目名"), h);
  EXPECT_EQ(RowPart(ui, 4, 30, 10), "長い項目名");
}

TEST_F(DrawTest, HighlightBarShapesAndHeightZero) {
  for (int shape : {0, 1, 2, 3}) {
    ResetUi(ui);
    int h = 0;
    DrawHighlightBar(ui, 5, 10, 20, 5, SJ("書名"), h, shape);
    EXPECT_EQ(h, 1);
    // One-row field: filled from (8*10-11, 16*5-18) = (69, 62) to (8*(10+20+5)-8, 81) = (272, 81).
    int inside = Pixel(150, 70), line = Pixel(150, 80), corner = Pixel(69, 62);
    // Shape 0 fills the field, 1 draws a line at its bottom, 2 colours the corner but not the
    // inside, and 3 draws nothing at these points.
    switch (shape) {
      case 0: EXPECT_EQ(inside, 5); EXPECT_EQ(corner, 5); break;
      case 1: EXPECT_EQ(inside, 0); EXPECT_EQ(line, 5); break;
      case 2: EXPECT_EQ(inside, 0); EXPECT_EQ(corner, 5); break;
      default: EXPECT_EQ(inside, 0); EXPECT_EQ(line, 0); EXPECT_EQ(corner, 0); break;
    }
  }
}

// Fifteen slots to a column on rows 5 to 19, the columns starting at 2, 29 and 56. Slot 16 is
// therefore back on row 5, and slot 45 ends the third column. A slot is two digits, a blank and 16
// bytes of name, 19 columns in all.
TEST_F(DrawTest, CardListSlotsInThreeColumns) {
  ui.env.cardName[1] = SJ("蔵書");
  ui.env.cardName[16] = SJ("とても長いカードの名前です");
  ui.env.cardName[45] = "LAST";
  DrawCardList(ui);
  EXPECT_EQ(RowPart(ui, 5, 2, 19), " 1 蔵書            ");
  EXPECT_EQ(RowPart(ui, 5, 29, 19), "16 とても長いカード");  // cut to 16 bytes
  EXPECT_EQ(RowPart(ui, 19, 56, 7), "45 LAST");
  EXPECT_EQ(RowPart(ui, 19, 2, 2), "15");
  // The text array counts from 0: this is row 5, column 2.
  EXPECT_EQ(ui.console.screen.text[4][1].colour, 6);  // field title colour
}

TEST_F(DrawTest, ClearScreenInAColourPaintsTheWholePlane) {
  PrintAt(ui, 3, 3, "abc");
  ClearScreen(ui, 1);
  EXPECT_EQ(Row(ui, 3), "");
  EXPECT_EQ(Pixel(0, 0), 1);
  EXPECT_EQ(Pixel(639, 479), 1);
  ClearScreen(ui, 0);
  EXPECT_EQ(Pixel(320, 240), 0);
}

TEST(NumberFormats, AsTheScreensWriteThem) {
  // The leading blank is the place of the sign, which -3 fills with its minus.
  EXPECT_EQ(NumberText(12), " 12 ");
  EXPECT_EQ(NumberText(0), " 0 ");
  EXPECT_EQ(NumberText(-3), "-3 ");
  EXPECT_EQ(RightAligned(7, 2), " 7");
  // A number wider than the field is written whole, not cut.
  EXPECT_EQ(RightAligned(123, 2), "123");
}

}  // namespace
