#include "platform/screen_look.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/sjis.h"

namespace {

// A thin line of the graphics plane: one pixel across, at least three long.
struct Segment {
  int at;          // y of a horizontal segment, x of a vertical one
  int from, to;    // x (horizontal) or y (vertical) range, inclusive
  unsigned char colour;
  bool used = false;  // taken as part of a highlight bar
};

inline unsigned char Px(const Screen& s, int x, int y) {
  if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return 0xFF;  // outside: no colour
  return s.pixels[static_cast<size_t>(y) * kWidth + x];
}

inline const unsigned char* RowPtr(const Screen& s, int y) { return &s.pixels[static_cast<size_t>(y) * kWidth]; }

void HorizontalSegments(const Screen& s, std::vector<Segment>& out) {
  for (int y = 0; y < kHeight; ++y) {
    const unsigned char* p = RowPtr(s, y);
    // A row equal to both its neighbours holds no line one pixel high: most rows.
    if (y > 0 && y + 1 < kHeight && std::memcmp(p, RowPtr(s, y - 1), kWidth) == 0 &&
        std::memcmp(p, RowPtr(s, y + 1), kWidth) == 0)
      continue;
    for (int x = 0; x < kWidth;) {
      const unsigned char c = p[x];
      int end = x;
      int thin = 0;
      while (end < kWidth && p[end] == c) {
        thin += Px(s, end, y - 1) != c && Px(s, end, y + 1) != c;
        ++end;
      }
      const int len = end - x;
      // Where vertical lines cross or leave it, a line is not thin: half of it is enough.
      if (thin >= 3 && 2 * thin >= len) out.push_back({y, x, end - 1, c});
      x = end;
    }
  }
}

// A vertical run being followed down one pixel column.
struct OpenRun {
  int start = -1;
  unsigned char colour = 0;
  int lastThin = -1;   // last row where the run was one pixel wide
  int gapStart = -1;   // first row of a crossing (the run's colour, but wider)
  bool thinNow = false;
};

void CloseRun(const Screen& s, int x, OpenRun& o, std::vector<Segment>& out) {
  int end = o.lastThin;
  // A line that meets another (a corner) takes the meeting pixel too.
  if (Px(s, x, end + 1) == o.colour) ++end;
  if (end - o.start + 1 >= 3) out.push_back({x, o.start, end, o.colour});
  o.start = -1;
}

// Pixel (x, y) of a column: goes on with the open run, ends it, or starts a new one.
void FollowRun(const Screen& s, int x, int y, OpenRun& o, std::vector<Segment>& out) {
  const unsigned char c = RowPtr(s, y)[x];
  const bool thin = Px(s, x - 1, y) != c && Px(s, x + 1, y) != c;
  if (o.start >= 0) {
    // A crossing of one pixel keeps the line going; anything wider ends it.
    const bool shortGap = o.gapStart < 0 || y - o.gapStart <= 1;
    if (c == o.colour && thin && shortGap) {
      o.gapStart = -1;
      o.thinNow = true;
      return;
    }
    if (c == o.colour && !thin && o.gapStart < 0) {
      o.gapStart = y;
      o.thinNow = false;
      return;
    }
    CloseRun(s, x, o, out);
  }
  if (thin) {
    o.start = Px(s, x, y - 1) == c ? y - 1 : y;  // a corner pixel above belongs to it
    o.colour = c;
    o.gapStart = -1;
    o.thinNow = true;
  }
}

void VerticalSegments(const Screen& s, std::vector<Segment>& out) {
  std::array<OpenRun, kWidth> open{};
  for (int y = 0; y <= kHeight; ++y) {
    // Rows equal to the one above continue every run as it is: most rows.
    if (y > 0 && y < kHeight && std::memcmp(RowPtr(s, y), RowPtr(s, y - 1), kWidth) == 0) continue;
    for (int x = 0; x < kWidth; ++x) {
      OpenRun& o = open[x];
      if (o.start >= 0 && o.thinNow) o.lastThin = y - 1;
      if (y < kHeight) FollowRun(s, x, y, o, out);
      else if (o.start >= 0) CloseRun(s, x, o, out);
    }
  }
}

// Lines drawn along the edge between two text rows (the first two or last two pixel rows
// of a cell) belong to the row above or below; all others run through their own row.
bool OnRowEdge(int y) {
  const int off = y % 16;
  return off <= 1 || off >= 14;
}
int SnapRow(int y) {
  const int off = y % 16, base = y / 16;
  int r = off <= 1 ? base - 1 : off >= 14 ? base + 1 : base;
  return std::clamp(r, 0, kRows - 1);
}
// The edge (between text rows e-1 and e, 0-based) a line on a row edge lies on.
int EdgeOf(int y) { return y % 16 <= 1 ? y / 16 : y / 16 + 1; }

char32_t BoxGlyph(bool up, bool down, bool left, bool right, bool hDouble, bool vDouble) {
  hDouble = hDouble && (left || right);
  vDouble = vDouble && (up || down);
  if (!up && !down && !left && !right) return 0;
  // A line that ends inside a cell (a frame partly under a window drawn over it) runs to
  // the cell's edge: half lines are of another look than the frames around them.
  if (!up && !down) return hDouble ? U'═' : U'─';
  if (!left && !right) return vDouble ? U'║' : U'│';
  // Corners, tees and crosses: index up 8, down 4, left 2, right 1.
  const int i = (up ? 8 : 0) | (down ? 4 : 0) | (left ? 2 : 0) | (right ? 1 : 0);
  static const char32_t kLight[16] = {0, 0, 0, 0, 0, U'┌', U'┐', U'┬', 0, U'└', U'┘', U'┴', 0, U'├', U'┤', U'┼'};
  static const char32_t kHDouble[16] = {0, 0, 0, 0, 0, U'╒', U'╕', U'╤', 0, U'╘', U'╛', U'╧', 0, U'╞', U'╡', U'╪'};
  static const char32_t kVDouble[16] = {0, 0, 0, 0, 0, U'╓', U'╖', U'╥', 0, U'╙', U'╜', U'╨', 0, U'╟', U'╢', U'╫'};
  static const char32_t kDouble[16] = {0, 0, 0, 0, 0, U'╔', U'╗', U'╦', 0, U'╚', U'╝', U'╩', 0, U'╠', U'╣', U'╬'};
  if (hDouble && vDouble) return kDouble[i];
  if (hDouble) return kHDouble[i];
  if (vDouble) return kVDouble[i];
  return kLight[i];
}

char32_t AsciiGlyph(bool up, bool down, bool left, bool right, bool hDouble) {
  if ((up || down) && (left || right)) return U'+';
  if (left || right) return hDouble ? U'=' : U'-';
  if (up || down) return U'|';
  return 0;
}

// Per cell while the lines are gathered.
struct Arms {
  bool up = false, down = false, left = false, right = false;
  int hAt = -1;  // pixel row of the first horizontal line seen
  int vAt = -1;  // pixel column of the first vertical line seen
  bool hDouble = false, vDouble = false;
  unsigned char colour = 7;
  int colourLength = 0;  // the colour is that of the longest line through the cell
  bool any = false;
};

// The background of a cell: the colour most of it shows. Sixteen pixels are enough; they
// sit where no frame of the window primitives runs, so a line never decides it.
unsigned char CellBackground(const Screen& s, int r, int k) {
  static const int kXs[4] = {1, 2, 3, 6};
  static const int kYs[4] = {4, 6, 9, 11};
  unsigned char seen[16];
  int count[16] = {0};
  int kinds = 0;
  for (int y : kYs) {
    const unsigned char* p = RowPtr(s, r * 16 + y) + k * 8;
    for (int x : kXs) {
      int j = 0;
      while (j < kinds && seen[j] != p[x]) ++j;
      if (j == kinds) seen[kinds++] = p[x];
      ++count[j];
    }
  }
  int best = 0;
  for (int j = 1; j < kinds; ++j)
    if (count[j] > count[best]) best = j;
  return seen[best];
}

// A line near the top or bottom of its cell is the edge of the area beyond it (the top of a
// window over its panel): drawn through the cell's centre, it stands on that area's colour,
// so that a window shows its frame on its panel on all four sides.
unsigned char EdgeBackground(const Screen& s, int y, int k, unsigned char line, unsigned char bg) {
  const int off = y % 16;
  // Three pixels on, past the fringe a highlight bar may leave along a cell's edge, and
  // still inside the cell.
  const int beyond = off >= 11 ? y + 3 : off <= 4 ? y - 3 : -1;
  if (beyond < 0 || beyond >= kHeight || beyond / 16 != y / 16) return bg;
  for (int x : {k * 8 + 2, k * 8 + 6}) {
    const unsigned char c = Px(s, x, beyond);
    if (c != line) return c;
  }
  return bg;
}

// Whether two horizontal lines can be the top and bottom of one box bar.
bool BoxPair(const Segment& top, const Segment& bottom) {
  return &bottom != &top && !bottom.used && bottom.at > top.at + 2 && OnRowEdge(bottom.at) &&
         bottom.colour == top.colour && std::abs(bottom.from - top.from) <= 1 &&
         std::abs(bottom.to - top.to) <= 1;
}

// The left and right sides of the box between top and bottom, or false.
bool BoxSides(const Segment& top, const Segment& bottom, std::vector<Segment>& v, Segment* sides[2]) {
  sides[0] = sides[1] = nullptr;
  for (Segment& side : v) {
    if (side.used || side.colour != top.colour || side.from > top.at + 1 || side.to < bottom.at - 1) continue;
    if (std::abs(side.at - top.from) <= 1) sides[0] = &side;
    if (std::abs(side.at - top.to) <= 1) sides[1] = &side;
  }
  return sides[0] && sides[1];
}

// The rows the box encloses, bracketed.
void MarkBoxBar(const Segment& top, const Segment& bottom, GraphicsLook& out) {
  const int first = EdgeOf(top.at), last = std::min(EdgeOf(bottom.at) - 1, kRows - 1);
  const int left = top.from / 8, right = std::min(top.to / 8, kCols - 1);
  for (int r = first; r <= last; ++r) {
    out.cell[r][left].line = U'[';
    out.cell[r][right].line = U']';
    for (int k : {left, right}) {
      out.cell[r][k].lineColour = top.colour;
      out.cell[r][k].bar = true;
    }
    for (int k = left + 1; k < right; ++k) out.cell[r][k].bar = true;
  }
}

// A box-shaped highlight bar: an outline whose top and bottom both lie on row edges, so
// that it encloses whole text rows. It is shown as brackets on those rows.
void TakeBoxBars(std::vector<Segment>& h, std::vector<Segment>& v, GraphicsLook& out) {
  for (Segment& top : h) {
    if (top.used || !OnRowEdge(top.at)) continue;
    for (Segment& bottom : h) {
      Segment* sides[2];
      if (!BoxPair(top, bottom) || !BoxSides(top, bottom, v, sides)) continue;
      top.used = bottom.used = sides[0]->used = sides[1]->used = true;
      MarkBoxBar(top, bottom, out);
      break;
    }
  }
}

// An underline bar: a line on a row edge that no other line meets. It underlines the
// cells of the row above it (below it for the top edge of a cell) that it mostly covers.
void TakeUnderlines(std::vector<Segment>& h, const std::vector<Segment>& v, GraphicsLook& out) {
  for (Segment& line : h) {
    if (line.used || !OnRowEdge(line.at)) continue;
    bool met = false;
    for (const Segment& side : v)
      met = met || (side.colour == line.colour && side.at >= line.from - 1 && side.at <= line.to + 1 &&
                    side.from <= line.at + 1 && side.to >= line.at - 1);
    if (met) continue;
    line.used = true;
    const int r = SnapRow(line.at);
    const int first = line.from % 8 <= 3 ? line.from / 8 : line.from / 8 + 1;
    const int last = std::min(line.to % 8 >= 4 ? line.to / 8 : line.to / 8 - 1, kCols - 1);
    for (int k = first; k <= last; ++k) {
      out.cell[r][k].underline = true;
      out.cell[r][k].underlineColour = line.colour;
      out.cell[r][k].bar = true;
    }
  }
}

// Where lines run in each cell, before they are joined: a line that ends in a cell
// another line crosses joins it only where the two touch. One that stops short of it
// (a frame partly under a window drawn over it, the window's margin between them) ends
// in the cell before, so that it does not look joined to the window's frame.
struct Crossing {
  int at[2] = {-1, -1};
  void Add(int p) {
    if (at[0] < 0) at[0] = p;
    else if (at[1] < 0 && p != at[0]) at[1] = p;
  }
  bool Any() const { return at[0] >= 0; }
  bool Touches(int from, int to) const {
    for (int p : at)
      if (p >= 0 && from <= p + 1 && to >= p - 1) return true;
    return false;
  }
};
using CrossingGrid = std::array<std::array<Crossing, kCols>, kRows>;
using ArmsGrid = std::array<std::array<Arms, kCols>, kRows>;

void GatherCrossings(const std::vector<Segment>& h, const std::vector<Segment>& v, CrossingGrid& hLines,
                     CrossingGrid& vLines) {
  for (const Segment& line : h) {
    if (line.used) continue;
    const int r = SnapRow(line.at);
    for (int k = line.from / 8; k <= std::min(line.to / 8, kCols - 1); ++k) hLines[r][k].Add(line.at);
  }
  for (const Segment& line : v) {
    if (line.used) continue;
    const int k = line.at / 8;
    for (int r = SnapRow(line.from); r <= SnapRow(line.to); ++r) vLines[r][k].Add(line.at);
  }
}

// The colour of a cell's glyph is that of the longest line through it.
void TakeColour(Arms& a, unsigned char colour, int length) {
  if (length > a.colourLength) {
    a.colour = colour;
    a.colourLength = length;
  }
  a.any = true;
}

void AddHorizontalArms(const std::vector<Segment>& h, const CrossingGrid& vLines, ArmsGrid& arms) {
  for (const Segment& line : h) {
    if (line.used) continue;
    const int r = SnapRow(line.at);
    int first = line.from / 8, last = std::min(line.to / 8, kCols - 1);
    if (first < last && vLines[r][first].Any() && !vLines[r][first].Touches(line.from, first * 8 + 7)) ++first;
    if (first < last && vLines[r][last].Any() && !vLines[r][last].Touches(last * 8, line.to)) --last;
    if (first == last) continue;  // a stub inside one cell joins nothing
    for (int k = first; k <= last; ++k) {
      Arms& a = arms[r][k];
      if (a.hAt >= 0 && std::abs(a.hAt - line.at) >= 2) a.hDouble = true;
      if (a.hAt < 0) a.hAt = line.at;
      a.left = a.left || k > first;
      a.right = a.right || k < last;
      TakeColour(a, line.colour, line.to - line.from);
    }
  }
}

void AddVerticalArms(const std::vector<Segment>& v, const CrossingGrid& hLines, ArmsGrid& arms) {
  for (const Segment& line : v) {
    if (line.used) continue;
    const int k = line.at / 8;
    int first = SnapRow(line.from), last = SnapRow(line.to);
    // The pixel rows a text row takes of the lines: its own, and the edges snapped to it.
    if (first < last && hLines[first][k].Any() && !hLines[first][k].Touches(line.from, first * 16 + 17)) ++first;
    if (first < last && hLines[last][k].Any() && !hLines[last][k].Touches(last * 16 - 2, line.to)) --last;
    if (first == last) continue;
    for (int r = first; r <= last; ++r) {
      Arms& a = arms[r][k];
      // Two sides in one column (a frame just inside a window) share one line: the
      // nested frame then stands on the window's edge.
      if (a.vAt < 0) a.vAt = line.at;
      a.up = a.up || r > first;
      a.down = a.down || r < last;
      // A vertical pixel counts as two: the cells are twice as high as they are wide.
      TakeColour(a, line.colour, 2 * (line.to - line.from));
    }
  }
}

// The glyph of one cell from the lines that meet there, and the colour it stands on.
void PlaceLineGlyph(const Screen& s, FrameGlyphs glyphs, const Arms& a, int r, int k, GraphicsCell& g) {
  if (a.hAt >= 0 && !a.hDouble) g.bg = EdgeBackground(s, a.hAt, k, a.colour, g.bg);
  if (a.hAt >= 0 && a.vAt >= 0 && a.up != a.down && a.left != a.right) {
    // A corner stands on the colour inside it, as the sides next to it do.
    const int x = a.vAt + (a.left ? -2 : 2), y = a.hAt + (a.up ? -2 : 2);
    if (x / 8 == k && y / 16 == r && Px(s, x, y) != a.colour) g.bg = Px(s, x, y);
  }
  g.line = glyphs == FrameGlyphs::Ascii ? AsciiGlyph(a.up, a.down, a.left, a.right, a.hDouble)
                                        : BoxGlyph(a.up, a.down, a.left, a.right, a.hDouble, a.vDouble);
  g.lineColour = a.colour;
}

}  // namespace

void LookAtGraphics(const Screen& s, FrameGlyphs glyphs, GraphicsLook& out) {
  for (int r = 0; r < kRows; ++r)
    for (int k = 0; k < kCols; ++k) out.cell[r][k] = GraphicsCell{0, 7, CellBackground(s, r, k)};

  std::vector<Segment> h, v;
  h.reserve(128);
  v.reserve(128);
  HorizontalSegments(s, h);
  VerticalSegments(s, v);
  // A strip of the background left between two lines close together is no line itself.
  // The plane is taller than the 25 text rows: a line below them is read against row 25.
  std::erase_if(h, [&out](const Segment& l) {
    return l.colour == out.cell[std::min(l.at / 16, kRows - 1)][(l.from + l.to) / 16].bg;
  });
  std::erase_if(v, [&out](const Segment& l) {
    return l.colour == out.cell[std::min((l.from + l.to) / 32, kRows - 1)][l.at / 8].bg;
  });
  TakeBoxBars(h, v, out);
  TakeUnderlines(h, v, out);

  CrossingGrid hLines{}, vLines{};
  GatherCrossings(h, v, hLines, vLines);
  ArmsGrid arms{};
  AddHorizontalArms(h, vLines, arms);
  AddVerticalArms(v, hLines, arms);
  for (int r = 0; r < kRows; ++r) {
    for (int k = 0; k < kCols; ++k) {
      GraphicsCell& g = out.cell[r][k];
      if (arms[r][k].any && g.line == 0) PlaceLineGlyph(s, glyphs, arms[r][k], r, k, g);  // a bracket of a bar stays
    }
  }
}

CellLook ComposeCell(const Screen& s, const GraphicsLook& g, int row, int col) {
  const Cell& cell = s.text[row - 1][col - 1];
  const GraphicsCell& gc = g.cell[row - 1][col - 1];
  CellLook look;
  look.bg = gc.bg;
  look.underline = gc.underline;
  look.bar = gc.bar;
  if (cell.part == CellPart::Trail) {
    look.fg = cell.colour;
    return look;  // glyph "": the lead cell shows the character
  }
  if (cell.part == CellPart::Single && cell.byte == ' ') {
    // A blank cell shows the line through it, or the underline in the bar's colour.
    if (gc.line != 0) {
      look.fg = gc.lineColour;
      AppendUtf8(look.glyph, gc.line);
    } else {
      look.fg = gc.underline ? gc.underlineColour : cell.colour;
      look.glyph = " ";
    }
    return look;
  }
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
  if (cp < 0x20 || cp == 0x7F || cp == 0 || (cp >= 0x80 && cp < 0xA0)) cp = U'\u00BF';
  AppendUtf8(look.glyph, cp);
  return look;
}

CellLook LookAt(const Screen& s, int row, int col, FrameGlyphs glyphs) {
  GraphicsLook g;
  LookAtGraphics(s, glyphs, g);
  return ComposeCell(s, g, row, col);
}

std::string LookRow(const Screen& s, const GraphicsLook& g, int row) {
  std::string out;
  for (int col = 1; col <= kCols; ++col) out += ComposeCell(s, g, row, col).glyph;
  return out;
}
