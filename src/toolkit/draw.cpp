/*
 * Writes text and graphics to the screen model in ui.console.screen and builds windows, titled
 * frames and selection bars from them. Text is placed by rows and columns counted from 1, boxes by
 * pixels, at 8 pixels a column and 16 a row. The text colour and the cursor stay as last set, so a
 * colour must be chosen before the text that needs it. The frame and bar functions share one set
 * of layout rules and have to change together.
 */
#include "toolkit/draw.h"

#include <cmath>
#include <string>

#include "platform/sjis.h"

void Locate(Ui& ui, int row, int col) { ScreenLocate(ui.console.screen, row, col); }
void SetColour(Ui& ui, int colour) { ui.console.screen.colour = colour; }
void Print(Ui& ui, std::string_view sjis, bool lineEnd) { ScreenPrint(ui.console.screen, sjis, lineEnd); }

void PrintAt(Ui& ui, int row, int col, std::string_view sjis, bool lineEnd) {
  Locate(ui, row, col);
  Print(ui, sjis, lineEnd);
}

void Blank(Ui& ui, int row, int col, int n) {
  if (n > 0) PrintAt(ui, row, col, std::string(static_cast<size_t>(n), ' '));
}

void BeepUi(Ui& ui) { Beep(ui.console); }

std::string Digits(long long n) { return std::to_string(n); }

std::string NumberText(long long n) { return (n < 0 ? "-" : " ") + std::to_string(n < 0 ? -n : n) + " "; }

std::string RightAligned(std::string_view text, int width) {
  // Text that is already too wide comes back whole, not cut: 123 in 2 cells gives "123". This also
  // keeps the subtraction below from wrapping round.
  if (static_cast<int>(text.size()) >= width) return std::string(text);
  return std::string(static_cast<size_t>(width) - text.size(), ' ') + std::string(text);
}

std::string RightAligned(long long n, int width) { return RightAligned(std::to_string(n), width); }

void FillBox(Ui& ui, int x1, int y1, int x2, int y2, int colour) {
  ScreenFillRect(ui.console.screen, x1, y1, x2, y2, colour);
}

void OutlineBox(Ui& ui, int x1, int y1, int x2, int y2, int colour) {
  ScreenOutlineRect(ui.console.screen, x1, y1, x2, y2, colour);
}

void ClearScreen(Ui& ui, int colour) {
  Screen& s = ui.console.screen;
  ScreenClearText(s);
  ScreenFill(s, colour == 0 ? 0 : colour);
}

void DrawWindow(Ui& ui, int top, int left, int bottom, int right, int lineColour,
                int fillColour, int titleColour, int borderColour, std::string_view title) {
  // The blanked area reaches past the window on each side: top 4, left 4, bottom 10, right 45
  // clears rows 3 to 11 and columns 3 to 47.
  int count = right - left + 4;
  for (int r = top - 1; r <= bottom + 1; ++r) {
    if (r < 1 || r > 24) continue;
    int from = left - 1 < 1 ? 1 : left - 1;
    // A run of more than 79 blanks is written as 79 and one more: 80 in all.
    Blank(ui, r, from, count > 79 ? 80 : count);
  }
  // Order matters here: the border box is painted first, and the smaller fill covers all but a
  // thin rim of it.
  FillBox(ui, 8 * left - 19, 16 * top - 23, 8 * right + 8, 16 * bottom + 10, borderColour);
  int xr = 8 * right + 4 > 639 ? 639 : 8 * right + 4;
  FillBox(ui, 8 * left - 16, 16 * top - 20, xr, 16 * bottom + 7, fillColour);
  OutlineBox(ui, 8 * left - 16, 16 * top - 20, xr, 16 * bottom + 7, lineColour);
  SetColour(ui, titleColour);
  int n = static_cast<int>(title.size());
  // Bytes count as cells, since a full-width character has two of each. A 10-byte title between
  // columns 4 and 45 starts at 4 + 20 - 5 - 1 = 18. The title colour stays set for whatever the
  // caller prints next.
  PrintAt(ui, top, left + (right - left) / 2 - n / 2 - 1, title, true);
}

int DrawTitledFrame(Ui& ui, int row, int col, int width, int colour, std::string_view title,
                    int& height) {
  // The extra cell is for the colon that the one-line layout puts after the title.
  int n = static_cast<int>(title.size()) + 1;
  if (height == 0) height = 1;
  if (width + n > 78) {
    // width/2 - n/2 with the half going to the even neighbour.
    double c = std::nearbyint(static_cast<double>(width / 2) - n / 2.0);
    // Ties go to the even column: width 76 with n 5 gives 35.5 and so 36, with n 7 it gives 34.5
    // and so 34.
    PrintAt(ui, row, static_cast<int>(c), title, true);
    OutlineBox(ui, 1, 16 * row - 19, 8 * (col + width) - 7, 16 * (row + height) + 2, colour);
    FillBox(ui, 1, 16 * row, 8 * (col + width) - 7, 16 * row, colour);
    return width;
  }
  if (height > 1) {
    PrintAt(ui, row, col + width / 2 - n / 2, title, true);
    OutlineBox(ui, 8 * col - 12, 16 * row - 19, 8 * (col + width) - 7, 16 * (row + height) + 2, colour);
    FillBox(ui, 8 * col - 12, 16 * row, 8 * (col + width) - 7, 16 * row, colour);
    return width;
  }
  PrintAt(ui, row, col, std::string(title) + ":", true);
  OutlineBox(ui, 8 * col - 12, 16 * row - 19, 8 * (col + width + n) - 7, 16 * row + 2, colour);
  // Here the title stands before the field on the same row, so its cells count as used: width 20
  // with a 4-byte title returns 25.
  return width + n;
}

void DrawHighlightBar(Ui& ui, int row, int col, int width, int colour, std::string_view title,
                      int& height, int shape) {
  int n = static_cast<int>(title.size()) + 1;
  if (height == 0) height = 1;
  // Other shapes draw nothing, but a height of 0 has already been written back as 1.
  if (shape < 0 || shape > 2) return;
  int xr = 8 * (col + width) - 8, xt = 8 * (col + width + n) - 8;
  if (xr > 637) xr = 637;
  if (xt > 637) xt = 637;
  int x1, y1, x2, y2;
  if (width + n > 78) {
    // The bar lies one pixel inside the box DrawTitledFrame draws for the same layout, starting
    // just under the line below the title.
    x1 = 2; y1 = 16 * row + 1; x2 = xr; y2 = 16 * (row + height) + 1;
    if (shape == 1) {
      FillBox(ui, 2, 16 * (row + height), 8 * (col + width) - 8, 16 * (row + height), colour);
      return;
    }
  } else if (height > 1) {
    x1 = 8 * col - 11; y1 = 16 * row + 1; x2 = xr; y2 = 16 * (row + height) + 1;
    if (shape == 1) {
      FillBox(ui, x1, 16 * (row + height), xr, 16 * (row + height), colour);
      return;
    }
  } else {
    x1 = 8 * col - 11; y1 = 16 * row - 18; x2 = xt; y2 = 16 * row + 1;
    if (shape == 1) {
      FillBox(ui, x1, 16 * row, xt, 16 * row, colour);
      return;
    }
  }
  if (shape == 0) FillBox(ui, x1, y1, x2, y2, colour);
  else OutlineBox(ui, x1, y1, x2, y2, colour);
}

void DrawCardList(Ui& ui) {
  SetColour(ui, Colour(ui, kFieldTitle));
  for (int i = 1; i <= 45; ++i) {
    // Three columns of 15 share rows 5 to 19: card 16 goes to row 5, column 29, and card 45 to row
    // 19, column 56.
    int row = i <= 15 ? i + 4 : i <= 30 ? i - 11 : i - 26;
    int col = i <= 15 ? 2 : i <= 30 ? 29 : 56;
    std::string name = CutToBytes(ui.env.cardName[i], 16);
    // The cut keeps characters whole and can leave 15 bytes; padding gives each entry the same
    // width, so it covers what stood there before.
    name.append(16 - name.size(), ' ');
    PrintAt(ui, row, col, RightAligned(i, 2) + " " + name, true);
  }
}
