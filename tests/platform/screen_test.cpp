// The screen model and what a cell shows: text cells, the graphics behind them, and the
// glyphs the terminal is given for frames and panels.
#include <gtest/gtest.h>

#include <string>

#include "platform/screen.h"
#include "platform/sjis.h"

namespace {

void PrintAt(Screen& s, int row, int col, const std::string& sjis, int colour = 7) {
  ScreenLocate(s, row, col);
  s.colour = colour;
  ScreenPrint(s, sjis, false);
}

TEST(ScreenModel, DoubleByteCharactersTakeTwoCells) {
  Screen s;
  PrintAt(s, 3, 10, Sjis("日本"));
  EXPECT_EQ(s.text[2][9].part, CellPart::Lead);
  EXPECT_EQ(s.text[2][10].part, CellPart::Trail);
  EXPECT_EQ(s.text[2][11].part, CellPart::Lead);
  EXPECT_EQ(s.col, 14);
  EXPECT_EQ(ScreenRowText(s, 3).substr(9, 6), "日本");
}

TEST(ScreenModel, WritingOverHalfACharacterBlanksTheOtherHalf) {
  struct Case {
    int col;
    const char* write;
    const char* row;  // columns 1-6 afterwards
  };
  const Case cases[] = {
      {2, "A", " A本  "},      // over the trail half of 日
      {3, "B", "日B   "},      // over the lead half of 本
      {2, "語", " 語   "},     // a double-byte character over both halves of two
      {4, "ｱ", "日 ｱ  "},
  };
  for (const Case& c : cases) {
    Screen s;
    PrintAt(s, 1, 1, Sjis("日本"));
    PrintAt(s, 1, c.col, Sjis(c.write));
    EXPECT_EQ(ScreenRowText(s, 1).substr(0, std::string(c.row).size()), c.row) << c.write << " at " << c.col;
    for (int k = 0; k < kCols; ++k) {
      const Cell& cell = s.text[0][k];
      if (cell.part == CellPart::Lead) {
        EXPECT_EQ(s.text[0][k + 1].part, CellPart::Trail);
      }
      if (cell.part == CellPart::Trail) {
        EXPECT_EQ(s.text[0][k - 1].part, CellPart::Lead);
      }
    }
  }
}

TEST(ScreenModel, TextIsCutAtColumnEighty) {
  Screen s;
  PrintAt(s, 2, 79, "ABC");
  EXPECT_EQ(ScreenRowBytes(s, 2).substr(78), "AB");
  EXPECT_EQ(ScreenRowBytes(s, 3), std::string(80, ' '));
  EXPECT_EQ(s.col, 81);
  // A double-byte character that does not fit whole is dropped.
  PrintAt(s, 4, 80, Sjis("日"));
  EXPECT_EQ(s.text[3][79].byte, ' ');
  EXPECT_EQ(s.text[3][79].part, CellPart::Single);
  ScreenPrint(s, "", true);
  EXPECT_EQ(s.row, 5);
  EXPECT_EQ(s.col, 1);
}

TEST(ScreenModel, RectanglesAreClippedToThePlane) {
  Screen s;
  ScreenFillRect(s, 5, 5, -10, -20, 3);  // corners in any order, partly outside
  EXPECT_EQ(ScreenPixel(s, 0, 0), 3);
  EXPECT_EQ(ScreenPixel(s, 5, 5), 3);
  EXPECT_EQ(ScreenPixel(s, 6, 5), 0);
  ScreenFillRect(s, 630, 470, 900, 900, 4);
  EXPECT_EQ(ScreenPixel(s, 639, 479), 4);
  EXPECT_EQ(ScreenPixel(s, 629, 479), 0);
  ScreenFillRect(s, 700, 10, 800, 20, 5);  // wholly outside: nothing
  ScreenFillRect(s, -50, -50, -1, -1, 5);
  for (int x : {0, 639})
    for (int y : {0, 479}) EXPECT_NE(ScreenPixel(s, x, y), 5);
  ScreenFillRect(s, 100, 200, 110, 200, 6);  // zero height: a one-pixel line
  EXPECT_EQ(ScreenPixel(s, 105, 200), 6);
  EXPECT_EQ(ScreenPixel(s, 105, 199), 0);
  EXPECT_EQ(ScreenPixel(s, 105, 201), 0);
}

// A framed window as the window primitive draws it: a filled panel with a one-pixel
// outline reaching from the left edge of column left-1 to 4 pixels into column right+1,
// 4 pixels above row top to 7 pixels into row bottom+1.
void Window(Screen& s, int top, int left, int bottom, int right, int line, int fill) {
  int xr = std::min(8 * right + 4, 639);
  ScreenFillRect(s, 8 * left - 16, 16 * top - 20, xr, 16 * bottom + 7, fill);
  ScreenOutlineRect(s, 8 * left - 16, 16 * top - 20, xr, 16 * bottom + 7, line);
}

TEST(CellLook, AWindowOutlineShowsCornersAndLinesInTheFrameColour) {
  Screen s;
  Window(s, 3, 4, 12, 40, 3, 1);
  struct Case {
    int row, col;
    const char* glyph;
  };
  const Case frame[] = {
      {2, 3, "┌"}, {2, 20, "▁"}, {2, 41, "┐"},   // top edge runs low in row 2
      {7, 3, "▏"}, {7, 41, "│"},                  // left edge at the cell's left, right mid-cell
      {13, 3, "└"}, {13, 20, "─"}, {13, 41, "┘"},
  };
  for (const Case& c : frame) {
    CellLook look = LookAt(s, c.row, c.col);
    EXPECT_EQ(look.glyph, c.glyph) << c.row << "," << c.col;
    EXPECT_EQ(look.fg, 3) << c.row << "," << c.col;
  }
  CellLook inside = LookAt(s, 7, 20);
  EXPECT_EQ(inside.glyph, " ");
  EXPECT_EQ(inside.bg, 1);
  EXPECT_EQ(LookAt(s, 7, 45).bg, 0);
}

TEST(CellLook, ATitledFrameShowsTeesWhereTheTitleLineMeetsTheSides) {
  Screen s;
  // Title row 14, three rows below it, from column 44 over 30 columns.
  ScreenOutlineRect(s, 8 * 44 - 12, 16 * 14 - 19, 8 * (44 + 30) - 7, 16 * 17 + 2, 6);
  ScreenFillRect(s, 8 * 44 - 12, 16 * 14, 8 * (44 + 30) - 7, 16 * 14, 6);
  EXPECT_EQ(LookAt(s, 13, 43).glyph, "┌");
  EXPECT_EQ(LookAt(s, 13, 74).glyph, "┐");  // both sides leave the cell after a few pixels
  EXPECT_EQ(LookAt(s, 15, 43).glyph, "├");
  EXPECT_EQ(LookAt(s, 15, 74).glyph, "┤");
  EXPECT_EQ(LookAt(s, 18, 43).glyph, "└");
  EXPECT_EQ(LookAt(s, 18, 74).glyph, "┘");
  EXPECT_EQ(LookAt(s, 16, 43).glyph, "│");
  EXPECT_EQ(LookAt(s, 16, 74).glyph, "▏");
}

TEST(CellLook, FilledPanelsAndBarsShowAsColour) {
  Screen s;
  ScreenFill(s, 0);
  // A one-row highlight bar over columns 6-21 of row 8, two pixels into the rows around it.
  ScreenFillRect(s, 8 * 6 - 11, 16 * 8 - 18, 8 * 22 - 8, 16 * 8 + 1, 5);
  PrintAt(s, 8, 6, Sjis("選択"), 7);
  CellLook text = LookAt(s, 8, 6);
  EXPECT_EQ(text.glyph, "選");
  EXPECT_TRUE(text.wideGlyph);
  EXPECT_EQ(text.fg, 7);
  EXPECT_EQ(text.bg, 5);
  EXPECT_EQ(LookAt(s, 8, 7).glyph, "");  // right half of the double-byte character
  EXPECT_EQ(LookAt(s, 8, 15).bg, 5);
  EXPECT_EQ(LookAt(s, 7, 10).glyph, "▁");
  EXPECT_EQ(LookAt(s, 9, 10).glyph, "▔");
  // The corner of a filled block is no frame corner.
  EXPECT_EQ(LookAt(s, 7, 5).glyph, " ");
  EXPECT_EQ(LookAt(s, 9, 5).glyph, " ");
  // A panel filling whole cells is their background.
  ScreenFillRect(s, 0, 16 * 19, 639, 16 * 20 - 1, 4);
  CellLook panel = LookAt(s, 20, 33);
  EXPECT_EQ(panel.glyph, " ");
  EXPECT_EQ(panel.bg, 4);
}

TEST(CellLook, ControlBytesNeverReachTheTerminal) {
  Screen s;
  std::string bytes;
  for (int b = 0; b < 0x20; ++b) bytes.push_back(static_cast<char>(b));
  bytes += "\x7F\x80\xA0\xFD\xFE\xFF";
  bytes += "\x85\x40";  // double-byte code that maps to nothing
  PrintAt(s, 1, 1, bytes);
  PrintAt(s, 2, 1, "\x1b[31m\x93");  // an escape sequence and a lone lead byte
  for (int row = 1; row <= 2; ++row) {
    for (int col = 1; col <= kCols; ++col) {
      std::string glyph = LookAt(s, row, col).glyph;
      for (size_t i = 0; i < glyph.size();) {
        char32_t cp = NextCodePoint(glyph, i);
        EXPECT_FALSE(cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) << "row " << row << " col " << col;
      }
    }
  }
  EXPECT_EQ(LookAt(s, 2, 1).glyph, "¿");
  EXPECT_EQ(LookAt(s, 2, 2).glyph, "[");
  EXPECT_EQ(LookAt(s, 2, 6).glyph, "¿");
}

}  // namespace
