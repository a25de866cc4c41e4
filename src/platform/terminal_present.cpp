// The presenter: the screen model as cells of the terminal. Nothing else draws: it keeps
// what each cell of the terminal shows and sends only the cells that changed.
#include "platform/terminal.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cwchar>

#include "platform/screen_look.h"
#include "platform/sjis.h"
#include "platform/terminal_state.h"

namespace {

struct Pen {
  int fg = -1, bg = -1;
  bool underline = false, bold = false, reverse = false;
};

struct Out {
  Terminal& t;
  std::string bytes;
  Pen pen;
  int row = -1, col = -1;  // where the terminal's cursor is (0-based), -1 unknown
};

void MoveTo(Out& o, int row, int col) {
  if (o.row == row && o.col == col) return;
  o.bytes += TerminalParam(o.t.cupFormat, row, col);
  o.row = row;
  o.col = col;
}

void SetPen(Out& o, const Shown& c) {
  Pen want;
  want.underline = c.underline;
  want.bold = c.bold;
  want.reverse = c.reverse;
  if (o.t.colours) {
    want.fg = c.fg;
    want.bg = c.bg;
  }
  Pen& p = o.pen;
  if (p.fg == want.fg && p.bg == want.bg && p.underline == want.underline && p.bold == want.bold &&
      p.reverse == want.reverse)
    return;
  bool attrsOff = (p.underline && !want.underline) || (p.bold && !want.bold) || (p.reverse && !want.reverse);
  if (attrsOff || p.fg < 0) {
    o.bytes += o.t.sgr0;
    p = Pen{};
  }
  if (want.underline && !p.underline) o.bytes += o.t.underline;
  if (want.bold && !p.bold) o.bytes += o.t.bold;
  if (want.reverse && !p.reverse) o.bytes += o.t.reverse;
  if (o.t.colours) {
    if (p.fg != want.fg) o.bytes += o.t.setFg[want.fg & 7];
    if (p.bg != want.bg) o.bytes += o.t.setBg[want.bg & 7];
  }
  p = want;
  if (!o.t.colours) p.fg = p.bg = 0;
}

bool HalfwidthKatakana(char32_t cp) { return cp >= 0xFF61 && cp <= 0xFF9F; }

// What a cell of the model becomes on this terminal: its glyph fitting the cell(s) it has.
Shown ShownOf(const Terminal& t, const CellLook& look, int& width) {
  Shown c;
  c.fg = static_cast<unsigned char>(look.fg & 7);
  c.bg = static_cast<unsigned char>(look.bg & 7);
  c.underline = look.underline;
  size_t i = 0;
  char32_t cp = look.glyph.empty() ? 0 : NextCodePoint(look.glyph, i);
  width = 1;
  if (cp == 0) {
    c.covered = true;  // right half of a double-byte character
    return c;
  }
  // Most cells are ASCII or frame lines, one cell wide everywhere.
  int w = cp >= 0x20 && cp < 0x7F ? 1 : (cp >= 0x2500 && cp <= 0x257F) ? 1 : wcwidth(static_cast<wchar_t>(cp));
  if (look.wideGlyph) {
    if (w == 2) width = 2;
    else if (w == 1 && t.ambiguousWide) width = 2;  // the terminal draws it over both cells
    else if (w != 1) { cp = U'\uFF1F'; width = 2; }
  } else if (w != 1 || (t.ambiguousWide && cp >= 0x80 && !HalfwidthKatakana(cp))) {
    // Nothing that is not a printable character of known width reaches the terminal.
    cp = U'?';
  }
  if (!t.colours) {
    // Without colours: a bar and a fill that is not one of the screen's plain backgrounds
    // (a panel) must still stand out.
    c.reverse = !t.plainBackground[c.bg];
    c.bold = look.bar && (cp == U'[' || cp == U']');
    c.fg = c.bg = 0;
  } else if (c.fg == c.bg && cp != U' ') {
    // Text in its background's own colour cannot be seen anyway: a blank.
    cp = U' ';
    if (width == 2 && !look.wideGlyph) width = 1;
  }
  c.glyph = cp;
  return c;
}

void NoteBackgrounds(Terminal& t) {
  std::array<int, 8> count{};
  for (const auto& row : t.graphics.cell)
    for (const GraphicsCell& g : row) ++count[g.bg & 7];
  // The colour behind most of the screen, and any behind a tenth of it, is a panel or the
  // screen itself; smaller areas are bars and swatches.
  int most = 0;
  for (int c = 1; c < 8; ++c)
    if (count[c] > count[most]) most = c;
  for (int c = 0; c < 8; ++c) t.plainBackground[c] = c == most || count[c] >= kRows * kCols / 10;
}

void DrawRow(Out& o, const Screen& s, int row) {
  Terminal& t = o.t;
  const int r = row - 1;
  for (int col = 1; col <= kCols; ++col) {
    CellLook look = ComposeCell(s, t.graphics, row, col);
    int width = 1;
    Shown c = ShownOf(t, look, width);
    const int k = col - 1;
    if (c.covered) {
      // The right half of a double-byte character after a glyph one cell wide (a glyph
      // two cells wide has covered it and is skipped below): a blank cell of its own.
      c.glyph = U' ';
      c.covered = false;
    }
    if (!t.redrawAll && t.shown[r][k] == c) {
      if (width == 2 && k + 1 < kCols && t.shown[r][k + 1].covered) {
        ++col;
      }
      continue;
    }
    if (row == t.rows && col + width - 1 >= t.cols && !t.lastCellSafe) continue;
    MoveTo(o, r, k);
    SetPen(o, c);
    AppendUtf8(o.bytes, c.glyph);
    t.shown[r][k] = c;
    o.col += width;
    if (width == 2 && k + 1 < kCols) {
      Shown cover = c;
      cover.covered = true;
      cover.glyph = 0;
      t.shown[r][k + 1] = cover;
      ++col;
    }
    if (o.col >= t.cols) o.col = -1;  // at the margin the terminals differ: place anew
  }
}

void DrawTooSmall(Terminal& t) {
  std::string msg = "TOMOSU needs 80x24 (now " + std::to_string(t.cols) + "x" +
                    std::to_string(t.rows) + ")";
  if (static_cast<int>(msg.size()) > t.cols) msg.resize(static_cast<size_t>(std::max(t.cols, 1)));
  WriteToTerminal(t.fd, t.sgr0 + t.clear + TerminalParam(t.cupFormat, 0, 0) + msg);
}

bool PlaneChanged(const Terminal& t, const Screen& s) {
  if (t.readPixels.size() != s.pixels.size()) return true;
  for (int y = 0; y < kHeight; ++y) {
    if (!(s.dirtyPixelRows[y / 64] & (uint64_t{1} << (y % 64)))) continue;
    const size_t at = static_cast<size_t>(y) * kWidth;
    if (std::memcmp(&t.readPixels[at], &s.pixels[at], kWidth) != 0) return true;
  }
  return false;
}

void Present(Terminal& t, Screen& s) {
  const bool small = t.rows < kShownRows || t.cols < kCols;
  if (small) {
    if (!t.tooSmall || t.redrawAll) DrawTooSmall(t);
    t.tooSmall = true;
    t.redrawAll = true;  // the model is drawn whole once the terminal is large enough again
    t.clearFirst = true;
    return;
  }
  t.tooSmall = false;
  Out o{t, {}, {}, -1, -1};
  bool graphicsNew = false;
  if (s.pixelsChanged || t.redrawAll) {
    if (PlaneChanged(t, s) || t.redrawAll) {
      t.readPixels = s.pixels;
      LookAtGraphics(s, t.frames, t.graphics);
      NoteBackgrounds(t);
      graphicsNew = true;
      s.dirtyRows = ~0u;
    }
    s.pixelsChanged = false;
    s.dirtyPixelRows.fill(0);
  }
  if (t.redrawAll) {
    if (t.clearFirst) o.bytes += t.sgr0 + t.clear;
    o.pen = Pen{};
    s.dirtyRows = ~0u;
  }
  // Rows written again with what they held are no change either.
  for (int r = 0; r < kRows; ++r) {
    if (!(s.dirtyRows & (1u << r))) continue;
    if (!t.redrawAll && !graphicsNew && std::memcmp(&t.readText[r], &s.text[r], sizeof t.readText[r]) == 0)
      s.dirtyRows &= ~(1u << r);
    t.readText[r] = s.text[r];
  }
  o.bytes += t.hide;
  // Row 25 holds no text, but the lower edge of every prompt box on row 24 runs through
  // it: a terminal with room for it shows it.
  const int rows = t.rows > kShownRows ? kRows : kShownRows;
  for (int row = 1; row <= rows; ++row)
    if (s.dirtyRows & (1u << (row - 1))) DrawRow(o, s, row);
  s.dirtyRows = 0;
  t.redrawAll = false;
  t.clearFirst = true;
  int row = std::clamp(s.row, 1, kShownRows), col = std::clamp(s.col, 1, kCols);
  o.bytes += TerminalParam(t.cupFormat, row - 1, col - 1);
  o.bytes += t.show;
  WriteToTerminal(t.fd, o.bytes);
}

}  // namespace

void TerminalPresent(Terminal* t, Screen& s) {
  if (!t || t->suspended) return;
  Present(*t, s);
}

void TerminalRedrawAll(Terminal* t) {
  if (!t) return;
  t->redrawAll = true;
  t->clearFirst = true;
}
