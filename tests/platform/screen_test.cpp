// The screen model and what a cell shows: text cells, the graphics behind them, and the
// glyphs the terminal is given for frames and panels.
#include <gtest/gtest.h>

#include <string>

#include "platform/screen.h"
#include "platform/screen_look.h"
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
