// Text and graphics output of the screens, and the window primitives.
#pragma once
#include <string>
#include <string_view>

#include "types/ui.h"

// Text at the cursor in the current text colour.
void Locate(Ui& ui, int row, int col);
void SetColour(Ui& ui, int colour);
void Print(Ui& ui, std::string_view sjis, bool lineEnd = false);
void PrintAt(Ui& ui, int row, int col, std::string_view sjis, bool lineEnd = false);
// n blanks at (row, col), no line end.
void Blank(Ui& ui, int row, int col, int n);
void BeepUi(Ui& ui);

// A number as the screens write it: a sign position (blank or "-"), the digits and one
// blank, e.g. " 12 ".
std::string NumberText(long long n);
// A number right-aligned in a given number of cells, e.g. RightAligned(7, 2) = " 7".
std::string RightAligned(long long n, int width);
std::string RightAligned(std::string_view text, int width);
std::string Digits(long long n);  // "12", "-3"

// Graphics in pixel coordinates.
void FillBox(Ui& ui, int x1, int y1, int x2, int y2, int colour);
void OutlineBox(Ui& ui, int x1, int y1, int x2, int y2, int colour);

void ClearScreen(Ui& ui, int colour);
void DrawWindow(Ui& ui, int top, int left, int bottom, int right, int lineColour,
                int fillColour, int titleColour, int borderColour, std::string_view title);
// height is in/out: 0 is taken as 1 and written back. Returns the width used.
int DrawTitledFrame(Ui& ui, int row, int col, int width, int colour, std::string_view title,
                    int& height);
void DrawHighlightBar(Ui& ui, int row, int col, int width, int colour, std::string_view title,
                      int& height, int shape);
void DrawCardList(Ui& ui);
