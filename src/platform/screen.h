// The screen model: an 80 x 25 text plane of Shift-JIS cells laid over a 640 x 480
// graphics plane of colour numbers. Every drawing operation of both programs writes here;
// the presenters (terminal, headless) only read it.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr int kRows = 25;
constexpr int kCols = 80;
constexpr int kWidth = 640;
constexpr int kHeight = 480;

enum class CellPart : unsigned char { Single, Lead, Trail };

struct Cell {
  unsigned char byte = ' ';
  CellPart part = CellPart::Single;
  unsigned char colour = 7;
};

struct Screen {
  std::array<std::array<Cell, kCols>, kRows> text{};
  std::vector<unsigned char> pixels = std::vector<unsigned char>(kWidth * kHeight, 0);
  int row = 1;     // text cursor, 1-based
  int col = 1;
  int colour = 7;  // current text colour
  bool changed = true;  // something was drawn since the presenter last looked
  // What the terminal presenter redraws: the graphics plane changed (it is read again
  // whole), and the text rows written (bit r-1 for row r).
  bool pixelsChanged = true;
  uint32_t dirtyRows = ~0u;
  // Pixel rows written since the presenter last looked (bit y % 64 of word y / 64), so that
  // it compares only those with what it read before.
  std::array<uint64_t, (kHeight + 63) / 64> dirtyPixelRows{};
};

// Text. Writing starts at the cursor in the current colour and is cut at column 80; a
// line end moves the cursor to column 1 of the next row. Writing over one half of a
// double-byte character blanks its other half.
void ScreenLocate(Screen& s, int row, int col);
void ScreenPrint(Screen& s, std::string_view bytes, bool lineEnd);
void ScreenClearText(Screen& s);

// Graphics. Corners may be given in any order and outside the plane; what lies outside is
// clipped. A rectangle of zero height is a one-pixel horizontal line.
void ScreenFill(Screen& s, int colour);
void ScreenFillRect(Screen& s, int x1, int y1, int x2, int y2, int colour);
void ScreenOutlineRect(Screen& s, int x1, int y1, int x2, int y2, int colour);

int ScreenPixel(const Screen& s, int x, int y);

// The text of a row as UTF-8 (bytes that do not map show as '?'), trailing blanks kept.
std::string ScreenRowText(const Screen& s, int row);
// The row's bytes as stored (Shift-JIS).
std::string ScreenRowBytes(const Screen& s, int row);
