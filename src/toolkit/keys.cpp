#include "toolkit/keys.h"

#include "platform/sjis.h"
#include "toolkit/draw.h"

std::string NameKey(Ui& ui, const std::string& raw) {
  if (IsKey(raw, Key::CtrlC) || IsKey(raw, Key::CtrlE)) EndProgram(ui.console, 0);
  const KeyTableEntry* key = KeyOfRaw(raw);
  if (key && *key->name != '\0') {
    ui.lastKey = Sjis(key->name);
    return {};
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

bool Accepted(const Ui& ui) { return ui.lastKey.empty() || KeyAccepts(ui, false); }

bool KeyGoesBack(const Ui& ui) { return KeyIs(ui, "↑") || KeyIs(ui, "UP") || KeyIs(ui, "ESC"); }
