#include "toolkit/keys.h"

#include "platform/sjis.h"
#include "toolkit/draw.h"

namespace {

struct NamedKey {
  std::string raw;
  const char* name;  // UTF-8
};

// The key table, in the order keys are recognised.
const std::vector<NamedKey>& KeyTable() {
  static const std::vector<NamedKey> table = {
      {rawkey::F(1), "F1"},  {rawkey::F(2), "F2"}, {rawkey::F(3), "F3"},  {rawkey::F(4), "F4"},
      {rawkey::F(5), "F5"},  {rawkey::F(6), "F6"}, {rawkey::F(7), "F7"},  {rawkey::F(8), "F8"},
      {rawkey::F(9), "F9"},  {rawkey::F(10), "F10"}, {rawkey::kEsc, "ESC"}, {rawkey::kReturn, "RETURN"},
      {rawkey::kBs, "BS"},   {rawkey::kTab, "TAB"}, {rawkey::kUp, "↑"},    {rawkey::kLeft, "←"},
      {rawkey::kRight, "→"}, {rawkey::kHelp, "HELP"}, {rawkey::kDown, "↓"}, {rawkey::kRollUp, "UP"},
      {rawkey::kRollDown, "DOWN"}, {rawkey::kClr, "CLR"}, {rawkey::kIns, "INS"}, {rawkey::kDel, "DEL"},
  };
  return table;
}

}  // namespace

std::string NameKey(Ui& ui, const std::string& raw) {
  if (raw == "\x05" || raw == "\x03") EndProgram(ui.console, 0);
  for (const NamedKey& k : KeyTable()) {
    if (raw == k.raw) {
      ui.lastKey = Sjis(k.name);
      return {};
    }
  }
  ui.lastKey.clear();
  return raw;
}

std::string WaitKey(Ui& ui, int /*cursorColour*/, int eraseColour) {
  ui.lastKey.clear();
  // The waiting cursor is the terminal's own, at the text cursor; the underline the old
  // screens drew is left erased, as it was after every key.
  int r = ui.console.screen.row, k = ui.console.screen.col;
  std::string raw = AwaitKey(ui.console);
  OutlineBox(ui, 8 * k - 9, 16 * r - 1, 8 * k - 2, 16 * r, eraseColour);
  return NameKey(ui, raw);
}

bool KeyIs(const Ui& ui, const char* utf8Name) {
  // Most names are plain ASCII, identical in both encodings.
  const unsigned char first = static_cast<unsigned char>(utf8Name[0]);
  if (first < 0x80) return ui.lastKey == utf8Name;
  return ui.lastKey == Sjis(utf8Name);
}

bool KeyAccepts(const Ui& ui, bool downToo) {
  return KeyIs(ui, "RETURN") || KeyIs(ui, "↓") || (downToo && KeyIs(ui, "DOWN"));
}

bool KeyGoesBack(const Ui& ui) { return KeyIs(ui, "↑") || KeyIs(ui, "UP") || KeyIs(ui, "ESC"); }
