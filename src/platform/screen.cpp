#include "platform/screen.h"

#include <algorithm>
#include <cstring>

#include "platform/sjis.h"

void ScreenLocate(Screen& s, int row, int col) {
  s.row = std::clamp(row, 1, kRows);
  s.col = std::clamp(col, 1, kCols + 1);
  // The terminal's cursor follows the text cursor, so a move alone is worth showing.
  s.changed = true;
}

namespace {

// Before a cell is overwritten, the other half of a double-byte character it belongs to
// becomes a blank, so no half character is ever left on the screen.
void Unpair(Screen& s, int r, int c) {
  auto& line = s.text[r];
  if (line[c].part == CellPart::Lead && c + 1 < kCols) {
    line[c + 1] = Cell{' ', CellPart::Single, line[c + 1].colour};
  } else if (line[c].part == CellPart::Trail && c > 0) {
    line[c - 1] = Cell{' ', CellPart::Single, line[c - 1].colour};
  }
}

}  // namespace

void ScreenPrint(Screen& s, std::string_view bytes, bool lineEnd) {
  s.changed = true;
  int r = s.row - 1;
  s.dirtyRows |= 1u << r;
  for (size_t i = 0; i < bytes.size();) {
    int c = s.col - 1;
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    bool wide = IsLeadByte(b) && i + 1 < bytes.size();
    int width = wide ? 2 : 1;
    if (c + width > kCols) {
      // Text past column 80 is cut; a double-byte character that does not fit whole is
      // dropped with the rest.
      s.col = kCols + 1;
      break;
    }
    auto& line = s.text[r];
    Unpair(s, r, c);
    if (wide) {
      Unpair(s, r, c + 1);
      line[c] = Cell{b, CellPart::Lead, static_cast<unsigned char>(s.colour)};
      line[c + 1] = Cell{static_cast<unsigned char>(bytes[i + 1]), CellPart::Trail,
                         static_cast<unsigned char>(s.colour)};
    } else {
      line[c] = Cell{b, CellPart::Single, static_cast<unsigned char>(s.colour)};
    }
    s.col += width;
    i += width;
  }
  if (lineEnd) {
    s.col = 1;
    if (s.row < kRows) ++s.row;
  }
}

void ScreenClearText(Screen& s) {
  for (auto& line : s.text)
    for (auto& cell : line) cell = Cell{' ', CellPart::Single, static_cast<unsigned char>(s.colour)};
  s.row = 1;
  s.col = 1;
  s.changed = true;
  s.dirtyRows = ~0u;
}

void ScreenFill(Screen& s, int colour) {
  std::memset(s.pixels.data(), colour & 0xFF, s.pixels.size());
  s.changed = true;
  s.pixelsChanged = true;
  s.dirtyPixelRows.fill(~uint64_t{0});
}

void ScreenFillRect(Screen& s, int x1, int y1, int x2, int y2, int colour) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, kWidth - 1);
  y2 = std::min(y2, kHeight - 1);
  if (x1 > x2 || y1 > y2) return;
  // Screens draw the same frames and bars again and again: only a real change of the
  // plane makes the presenter read it anew.
  const unsigned char c = static_cast<unsigned char>(colour & 0xFF);
  const size_t n = static_cast<size_t>(x2 - x1 + 1);
  unsigned char row[kWidth];
  std::memset(row, c, n);
  for (int y = y1; y <= y2; ++y) {
    unsigned char* p = &s.pixels[static_cast<size_t>(y) * kWidth + x1];
    if (std::memcmp(p, row, n) == 0) continue;
    std::memset(p, c, n);
    s.changed = true;
    s.pixelsChanged = true;
    s.dirtyPixelRows[y / 64] |= uint64_t{1} << (y % 64);
  }
}

void ScreenOutlineRect(Screen& s, int x1, int y1, int x2, int y2, int colour) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  ScreenFillRect(s, x1, y1, x2, y1, colour);
  ScreenFillRect(s, x1, y2, x2, y2, colour);
  ScreenFillRect(s, x1, y1, x1, y2, colour);
  ScreenFillRect(s, x2, y1, x2, y2, colour);
}

int ScreenPixel(const Screen& s, int x, int y) {
  if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return 0;
  return s.pixels[static_cast<size_t>(y) * kWidth + x];
}

std::string ScreenRowBytes(const Screen& s, int row) {
  std::string out;
  out.reserve(kCols);
  for (const Cell& c : s.text[row - 1]) out.push_back(static_cast<char>(c.byte));
  return out;
}

std::string ScreenRowText(const Screen& s, int row) { return SjisToUtf8(ScreenRowBytes(s, row)); }
