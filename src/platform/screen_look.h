// What each cell of the screen model shows on a text terminal: the glyph, its colours and
// its attributes. Shared by the terminal presenter and the tests, so that a test reads the
// very glyphs a person sees.
//
// The graphics plane is read as a picture of the whole screen, not cell by cell: thin
// lines become segments, the segments are snapped to the cell grid (lines run through the
// cell centres), and each cell gets the glyph of the segments that meet there, so every
// frame closes with matching corners and junctions. Two lines that fall into one row of
// cells (two frames stacked) show as a double line. Filled areas become the colour behind
// the text. A highlight bar marks its own row and no other: an underline bar is the
// terminal's underline on that row, a box bar brackets the row. Text always wins over a
// line.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "platform/screen.h"

enum class FrameGlyphs : unsigned char {
  Unicode,  // box-drawing characters
  Ascii,    // "+", "-", "|": for terminals that draw box glyphs two cells wide
};

struct CellLook {
  std::string glyph;       // UTF-8; "" for the right half of a double-byte character
  int fg = 7;
  int bg = 0;
  bool wideGlyph = false;  // the glyph is a double-byte character covering two cells
  bool underline = false;  // an underline bar runs along this row
  bool bar = false;        // part of a highlight bar (underline or box): kept visible
                           // on terminals without colours
};

// What the graphics plane puts into one cell, before the text is laid over it.
struct GraphicsCell {
  char32_t line = 0;        // a line or bracket glyph, 0 when none
  unsigned char lineColour = 7;
  unsigned char bg = 0;
  bool underline = false;
  unsigned char underlineColour = 7;
  bool bar = false;
};

struct GraphicsLook {
  std::array<std::array<GraphicsCell, kCols>, kRows> cell{};
};

// Reads the whole graphics plane.
void LookAtGraphics(const Screen& s, FrameGlyphs glyphs, GraphicsLook& out);
// One cell: the text of the model over what the graphics put there.
CellLook ComposeCell(const Screen& s, const GraphicsLook& g, int row, int col);

// Convenience for tests and one-off looks: reads the plane and composes one cell.
CellLook LookAt(const Screen& s, int row, int col, FrameGlyphs glyphs = FrameGlyphs::Unicode);
// A whole row of glyphs as the terminal shows them (a double-byte character once, its
// right half adding nothing), for tests that read the screen as a person does.
std::string LookRow(const Screen& s, const GraphicsLook& g, int row);
