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
  // Every cell of rows 1-25 lies inside the plane.
  unsigned char px[16][8];
  bool uniform = true;
  for (int y = 0; y < 16; ++y) {
    std::memcpy(px[y], &s.pixels[static_cast<size_t>(y0 + y) * kWidth + x0], 8);
    uniform = uniform && std::count(px[y], px[y] + 8, px[0][0]) == 8;
  }
  if (uniform) {
    // Most cells: one colour behind them.
    CellLook look;
    look.bg = px[0][0];
    look.glyph = " ";
    return look;
  }
  int count[256] = {0};
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) ++count[px[y][x]];
  int bg = 0;
  for (int c = 1; c < 256; ++c)
    if (count[c] > count[bg]) bg = c;
  CellLook look;
  look.bg = bg;
  look.glyph = " ";
  if (count[bg] == 128) return look;

  // index: up 8, down 4, left 2, right 1
  static const char* const kBox[16] = {
      "\u253C", "\u2576", "\u2574", "\u2500", "\u2577", "\u250C", "\u2510", "\u252C",
      "\u2575", "\u2514", "\u2518", "\u2534", "\u2502", "\u251C", "\u2524", "\u253C"};
  auto box = [](bool up, bool down, bool left, bool right) {
    return kBox[(up ? 8 : 0) | (down ? 4 : 0) | (left ? 2 : 0) | (right ? 1 : 0)];
  };
  // Rows of the cell that hold at least half a cell's width of a colour, and columns that
  // hold half its height, are where that colour runs as a line.
  auto rowCount = [&px](int y, int c) {
    int n = 0;
    for (int x = 0; x < 8; ++x) n += px[y][x] == c;
    return n;
  };
  auto colCount = [&px](int x, int c) {
    int n = 0;
    for (int y = 0; y < 16; ++y) n += px[y][x] == c;
    return n;
  };
  // Pixels of colour c all the way from (y, x) to an edge of the cell, at least two.
  auto armTo = [&px](int y, int x, int dy, int dx, int c) {
    int n = 0;
    for (; y >= 0 && y < 16 && x >= 0 && x < 8; y += dy, x += dx, ++n)
      if (px[y][x] != c) return false;
    return n >= 2;
  };
  // Where a frame runs along a panel, the cell holds the panel's colour as well as the
  // frame's: the thinner of the colours that run as lines is the frame.
  int line = -1;
  for (int c = 0; c < 256; ++c) {
    if (c == bg || count[c] == 0 || (line >= 0 && count[c] >= count[line])) continue;
    bool runs = false;
    for (int y = 0; y < 16 && !runs; ++y) runs = rowCount(y, c) >= 4;
    for (int x = 0; x < 8 && !runs; ++x) runs = colCount(x, c) >= 8;
    if (runs) line = c;
  }
  if (line < 0) {
    // A corner whose two sides both leave the cell after a few pixels. The corner of a
    // filled block (a highlight bar reaching into the cell) is a solid rectangle: no line.
    for (int c = 0; c < 256; ++c) {
      if (c == bg || count[c] < 3) continue;
      int top = 16, bottom = -1, leftmost = 8, rightmost = -1;
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
          if (px[y][x] == c) {
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            leftmost = std::min(leftmost, x);
            rightmost = std::max(rightmost, x);
          }
      if (count[c] == (bottom - top + 1) * (rightmost - leftmost + 1)) continue;
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x) {
          if (px[y][x] != c) continue;
          bool left = armTo(y, x, 0, -1, c), right = armTo(y, x, 0, 1, c);
          bool up = armTo(y, x, -1, 0, c), down = armTo(y, x, 1, 0, c);
          if ((left || right) && (up || down)) {
            look.fg = c;
            look.glyph = box(up, down, left, right);
            return look;
          }
        }
      }
    }
    // Scattered pixels only: the cell shows its background.
    return look;
  }
  look.fg = line;

  int hFirst = 16, hLast = -1, vFirst = 8, vLast = -1;
  for (int y = 0; y < 16; ++y) {
    if (rowCount(y, line) >= 4) {
      hFirst = std::min(hFirst, y);
      hLast = std::max(hLast, y);
    }
  }
  for (int x = 0; x < 8; ++x) {
    if (colCount(x, line) >= 8) {
      vFirst = std::min(vFirst, x);
      vLast = std::max(vLast, x);
    }
  }
  // Two frames stacked close together leave two separate lines in one cell (the bottom of
  // one and the top of the next): a double line shows both.
  int runs = 0, firstRunRow = -1, lastRunRow = -1;
  for (int y = 0; y < 16; ++y) {
    if (rowCount(y, line) >= 4 && (y == 0 || rowCount(y - 1, line) < 4)) {
      ++runs;
      if (firstRunRow < 0) firstRunRow = y;
      lastRunRow = y;
    }
  }
  if (runs >= 2 && lastRunRow - firstRunRow >= 4) {
    bool left = px[firstRunRow][0] == line || px[lastRunRow][0] == line;
    bool right = px[firstRunRow][7] == line || px[lastRunRow][7] == line;
    look.glyph = left == right ? "\u2550" : right ? "\u255E" : "\u2561";
    return look;
  }
  bool hasH = hLast >= 0 && hLast - hFirst < 8;
  bool hasV = vLast >= 0 && vLast - vFirst < 4;
  // A corner or a tee: a short piece of line leaves the other line and runs on to the
  // edge of the cell (the rest of that side is in the next cell).
  if (hasH && !hasV) {
    for (int x = 0; x < 8; ++x) {
      if ((hFirst > 0 && armTo(hFirst, x, -1, 0, line)) || (hLast < 15 && armTo(hLast, x, 1, 0, line))) {
        vFirst = std::min(vFirst, x);
        vLast = std::max(vLast, x);
      }
    }
    hasV = vLast >= 0 && vLast - vFirst < 4;
  } else if (hasV && !hasH) {
    for (int y = 0; y < 16; ++y) {
      if ((vFirst > 0 && armTo(y, vFirst, 0, -1, line)) || (vLast < 7 && armTo(y, vLast, 0, 1, line))) {
        hFirst = std::min(hFirst, y);
        hLast = std::max(hLast, y);
      }
    }
    hasH = hLast >= 0 && hLast - hFirst < 8;
  }
  if (!hasH && !hasV) {
    // A block that covers a large part of the cell but is not a line: half blocks.
    if (hLast >= 0 && hFirst > 0) look.glyph = "\u2584";
    else if (hLast >= 0 && hLast < 15) look.glyph = "\u2580";
    else if (vLast >= 0 && vFirst > 0) look.glyph = "\u2590";
    else if (vLast >= 0 && vLast < 7) look.glyph = "\u258C";
    return look;
  }
  const int hLine = (hFirst + hLast) / 2, vLine = (vFirst + vLast) / 2;
  if (hasH && !hasV && hLast - hFirst >= 3 && px[hLine][0] == line && px[hLine][7] == line) {
    // A band several pixels high across the cell (a colour swatch) is a block, not a line.
    look.glyph = hFirst >= 6 ? "\u2584" : hLast <= 9 ? "\u2580" : "\u2588";
    return look;
  }
  if (hasH && !hasV) {
    // Does the line run across the whole cell, or start or end in it?
    bool left = px[hLine][0] == line, right = px[hLine][7] == line;
    if (left == right) look.glyph = hLine <= 3 ? "\u2594" : hLine >= 12 ? "\u2581" : "\u2500";
    else look.glyph = left ? "\u2574" : "\u2576";
    return look;
  }
  if (hasV && !hasH) {
    bool top = px[0][vLine] == line, bottom = px[15][vLine] == line;
    if (top == bottom) look.glyph = vLine <= 1 ? "\u258F" : vLine >= 6 ? "\u2595" : "\u2502";
    else look.glyph = top ? "\u2575" : "\u2577";
    return look;
  }
  // Both: a corner, a tee or a cross, by which way the lines leave their crossing. A
  // crossing on the edge of the cell looks into the neighbouring cell.
  bool left = vFirst == 0 && ScreenPixel(s, x0 - 1, y0 + hLine) == line;
  bool right = vLast == 7 && ScreenPixel(s, x0 + 8, y0 + hLine) == line;
  bool up = hFirst == 0 && ScreenPixel(s, x0 + vLine, y0 - 1) == line;
  bool down = hLast == 15 && ScreenPixel(s, x0 + vLine, y0 + 16) == line;
  for (int x = 0; x < vFirst; ++x) left = left || px[hLine][x] == line;
  for (int x = vLast + 1; x < 8; ++x) right = right || px[hLine][x] == line;
  for (int y = 0; y < hFirst; ++y) up = up || px[y][vLine] == line;
  for (int y = hLast + 1; y < 16; ++y) down = down || px[y][vLine] == line;
  look.glyph = box(up, down, left, right);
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
