/*
 * Asks for a text or a number in a titled box on the screen. TextPrompt and NumberPrompt both open
 * the box, run EditLine just behind the title, and erase the box again; NumberPrompt goes through
 * NumberField, which turns the text into a number with TextToNumber. The box is not saved
 * anywhere, so opening and closing must be given the same place, size and title.
 */
#include "toolkit/prompts.h"

#include <cmath>
#include <limits>

#include "platform/sjis.h"
#include "toolkit/draw.h"
#include "toolkit/edit_line.h"

namespace {

struct PromptColours {
  int item, cursor, erase;
};

// The designer writes typed text in colour 7 with cursor colour 6 on 0, whatever the
// environment table says.
PromptColours ColoursOf(const Ui& ui) {
  if (ui.designer) return {7, 6, 0};
  return {Colour(ui, kCommentItem), Colour(ui, kCommentCursor), Colour(ui, kScreenBackground)};
}

void DrawFrame(Ui& ui, int row, int col, int max, int w, int colour) {
  // With max at 0 there is no input area, and the frame closes just behind the title.
  int x2 = max > 0 ? 8 * (col + max + w) - 7 : 8 * (col + w) + 1;
  OutlineBox(ui, 8 * col - 12, 16 * row - 19, x2, 16 * row + 2, colour);
}

void OpenBox(Ui& ui, int row, int col, int max, int titleColour, const std::string& title) {
  int w = static_cast<int>(title.size()) + 1;
  DrawFrame(ui, row, col, max, w, Colour(ui, kCommentFrame));
  SetColour(ui, titleColour);
  PrintAt(ui, row, col, title + ":");
  // Set last because EditLine prints in the current text colour and sets none itself.
  SetColour(ui, ColoursOf(ui).item);
}

void CloseBox(Ui& ui, int row, int col, int max, const std::string& title) {
  int w = static_cast<int>(title.size()) + 1;
  // Drawing the same rectangle in the background colour erases the frame, so w must be computed as
  // in OpenBox.
  DrawFrame(ui, row, col, max, w, Colour(ui, kScreenBackground));
  Blank(ui, row, col, max + w + 1);
}

}  // namespace

// Reads leading blanks, a sign, digits and a decimal part, and ignores whatever follows: "12ab"
// gives 12. Without a digit the result is 0. Halves round to the even neighbour in the default
// rounding mode, so "2.5" gives 2 and "3.5" gives 4.
int32_t TextToNumber(Ui& ui, const std::string& text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // Summing in a double lets a long row of digits grow past the int32_t range without integer
  // overflow; the range is checked before the cast, which would be undefined for a value outside
  // it.
  double value = 0;
  bool any = false;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + (text[i++] - '0');
    any = true;
  }
  if (i < text.size() && text[i] == '.') {
    double scale = 0.1;
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, scale /= 10) {
      value += (text[i] - '0') * scale;
      any = true;
    }
  }
  if (!any) return 0;
  if (negative) value = -value;
  double rounded = std::nearbyint(value);
  if (rounded > std::numeric_limits<int32_t>::max() || rounded < std::numeric_limits<int32_t>::min()) {
    // An arithmetic overflow belongs to the flag group of the error table.
    ui.errorFlag = "ERR";
    return 0;
  }
  return static_cast<int32_t>(rounded);
}

int32_t NumberField(Ui& ui, int row, int col, int defaultValue, int max, int cursorColour,
                    int eraseColour) {
  std::string initial;
  // A default of 0 leaves the input empty, except where max allows no typing and "0" is shown.
  if (defaultValue != 0) initial = std::to_string(defaultValue);
  else if (max <= 0) initial = "0";
  Blank(ui, row, col, max);
  std::string text = EditLine(ui, row, col, initial, max, cursorColour, eraseColour);
  // An emptied input means the default, not 0; a typed "0" does give 0. With max at 0 EditLine
  // returns after one key, so RETURN also gives the default, while the character "7" gives 7.
  if (text.empty()) return defaultValue;
  return TextToNumber(ui, text);
}

std::string TextPrompt(Ui& ui, int row, int col, const std::string& initial, int max,
                       int titleColour, const std::string& title) {
  OpenBox(ui, row, col, max, titleColour, title);
  PromptColours c = ColoursOf(ui);
  int w = static_cast<int>(title.size()) + 1;
  std::string text = EditLine(ui, row, col + w, initial, max, c.cursor, c.erase);
  CloseBox(ui, row, col, max, title);
  return text;
}

int32_t NumberPrompt(Ui& ui, int row, int col, int defaultValue, int max, int titleColour,
                     const std::string& title) {
  OpenBox(ui, row, col, max, titleColour, title);
  PromptColours c = ColoursOf(ui);
  int w = static_cast<int>(title.size()) + 1;
  int32_t n = NumberField(ui, row, col + w, defaultValue, max, c.cursor, c.erase);
  CloseBox(ui, row, col, max, title);
  return n;
}

void SayFileIsTaken(Ui& ui, int row, int col, int titleColour, const std::string& file) {
  // A command-line job has no one to answer: its caller reports the failure.
  if (ui.console.keys.kind == KeySourceKind::Job) return;
  // The prompt has max 0, so the message stays until one key is pressed, and the answer is
  // dropped.
  BeepUi(ui);
  // A long path is cut so that the box stays on the screen.
  TextPrompt(ui, row, col, "", 0, titleColour, CutToBytes(file, 34) + Sjis(" はカードのデータかシステムのファイルです"));
}
