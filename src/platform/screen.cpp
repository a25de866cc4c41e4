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
}

void ScreenFill(Screen& s, int colour) {
  std::memset(s.pixels.data(), colour & 0xFF, s.pixels.size());
  s.changed = true;
}

void ScreenFillRect(Screen& s, int x1, int y1, int x2, int y2, int colour) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, kWidth - 1);
  y2 = std::min(y2, kHeight - 1);
  if (x1 > x2 || y1 > y2) return;
  for (int y = y1; y <= y2; ++y)
    std::memset(&s.pixels[static_cast<size_t>(y) * kWidth + x1], colour & 0xFF, x2 - x1 + 1);
  s.changed = true;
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

namespace {

// The 8 x 16 pixels behind a blank cell become a background colour and, where a line of
// another colour runs through them, a box-drawing or one-eighth-block glyph in that colour.
CellLook LookAtGraphics(const Screen& s, int row, int col) {
  const int x0 = (col - 1) * 8, y0 = (row - 1) * 16;
  int count[256] = {0};
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) ++count[ScreenPixel(s, x0 + x, y0 + y)];
  int bg = 0;
  for (int c = 1; c < 256; ++c)
    if (count[c] > count[bg]) bg = c;
  CellLook look;
  look.bg = bg;
  look.glyph = " ";
  if (count[bg] == 128) return look;

  // Rows and columns of the cell that are mostly another colour are lines.
  int hLine = -1, vLine = -1, lineColour = -1;
  int hFirst = 16, hLast = -1, vFirst = 8, vLast = -1;
  for (int y = 0; y < 16; ++y) {
    int other = 0, colour = -1;
    for (int x = 0; x < 8; ++x) {
      int p = ScreenPixel(s, x0 + x, y0 + y);
      if (p != bg) { ++other; colour = p; }
    }
    if (other >= 4) {
      hFirst = std::min(hFirst, y);
      hLast = std::max(hLast, y);
      lineColour = colour;
    }
  }
  for (int x = 0; x < 8; ++x) {
    int other = 0, colour = -1;
    for (int y = 0; y < 16; ++y) {
      int p = ScreenPixel(s, x0 + x, y0 + y);
      if (p != bg) { ++other; colour = p; }
    }
    if (other >= 8) {
      vFirst = std::min(vFirst, x);
      vLast = std::max(vLast, x);
      if (lineColour < 0) lineColour = colour;
    }
  }
  bool hasH = hLast >= 0 && hLast - hFirst < 8;
  bool hasV = vLast >= 0 && vLast - vFirst < 4;
  if (hasH) hLine = (hFirst + hLast) / 2;
  if (hasV) vLine = (vFirst + vLast) / 2;
  if (lineColour < 0) {
    // Scattered pixels only: show the colour that covers most of the rest as a block.
    return look;
  }
  if (!hasH && !hasV) {
    // A block that covers a large part of the cell but is not a line: half blocks.
    if (hLast >= 0 && hFirst > 0) { look.glyph = "\u2584"; look.fg = lineColour; }
    else if (hLast >= 0 && hLast < 15) { look.glyph = "\u2580"; look.fg = lineColour; }
    return look;
  }
  look.fg = lineColour;
  if (hasH && !hasV) {
    // Does the line run across the whole cell, or start or end in it?
    int y = y0 + hLine;
    bool left = ScreenPixel(s, x0, y) != bg, right = ScreenPixel(s, x0 + 7, y) != bg;
    if (left && right) {
      look.glyph = hLine <= 3 ? "\u2594" : hLine >= 12 ? "\u2581" : "\u2500";
    } else {
      look.glyph = left ? "\u2574" : "\u2576";
    }
    return look;
  }
  if (hasV && !hasH) {
    int x = x0 + vLine;
    bool top = ScreenPixel(s, x, y0) != bg, bottom = ScreenPixel(s, x, y0 + 15) != bg;
    if (top && bottom) {
      look.glyph = vLine <= 1 ? "\u258F" : vLine >= 6 ? "\u2595" : "\u2502";
    } else {
      look.glyph = top ? "\u2575" : "\u2577";
    }
    return look;
  }
  // Both: a corner, a tee or a cross, by which way the lines leave the cell.
  int y = y0 + hLine, x = x0 + vLine;
  bool left = ScreenPixel(s, x0, y) != bg, right = ScreenPixel(s, x0 + 7, y) != bg;
  bool up = ScreenPixel(s, x, y0) != bg, down = ScreenPixel(s, x, y0 + 15) != bg;
  static const char* const kBox[16] = {
      // index: up 8, down 4, left 2, right 1
      "\u253C", "\u2576", "\u2574", "\u2500", "\u2577", "\u250C", "\u2510", "\u252C",
      "\u2575", "\u2514", "\u2518", "\u2534", "\u2502", "\u251C", "\u2524", "\u253C"};
  look.glyph = kBox[(up ? 8 : 0) | (down ? 4 : 0) | (left ? 2 : 0) | (right ? 1 : 0)];
  return look;
}

}  // namespace

CellLook LookAt(const Screen& s, int row, int col) {
  const Cell& cell = s.text[row - 1][col - 1];
  CellLook look;
  if (cell.part == CellPart::Trail) {
    look = LookAtGraphics(s, row, col);
    look.glyph.clear();
    look.fg = cell.colour;
    return look;
  }
  if (cell.part == CellPart::Single && cell.byte == ' ') return LookAtGraphics(s, row, col);
  look = LookAtGraphics(s, row, col);
  look.fg = cell.colour;
  char32_t cp = 0;
  if (cell.part == CellPart::Lead && col < kCols) {
    cp = SjisToCodePoint(cell.byte, s.text[row - 1][col].byte);
    look.wideGlyph = true;
  } else {
    cp = SjisByteToCodePoint(cell.byte);
  }
  // Control codes and bytes the code page does not map never reach the terminal as they
  // are: a data file must not be able to send escape sequences.
  if (cp < 0x20 || cp == 0x7F || cp == 0) cp = U'\u00BF';
  look.glyph.clear();
  AppendUtf8(look.glyph, cp);
  return look;
}

std::string ScreenRowBytes(const Screen& s, int row) {
  std::string out;
  out.reserve(kCols);
  for (const Cell& c : s.text[row - 1]) out.push_back(static_cast<char>(c.byte));
  return out;
}

std::string ScreenRowText(const Screen& s, int row) { return SjisToUtf8(ScreenRowBytes(s, row)); }
