// Key reading and key names.
#pragma once
#include <string>

#include "types/ui.h"

// The raw bytes of the named keys, for tests and for code that builds raw keys.
namespace rawkey {
inline const std::string F(int n) { return std::string{'\0', static_cast<char>(58 + n)}; }
inline const std::string kEsc = "\x1b", kReturn = "\r", kBs = "\x08", kTab = "\t";
inline const std::string kUp{'\0', 72}, kLeft{'\0', 75}, kRight{'\0', 77}, kDown{'\0', 80};
inline const std::string kHelp{'\0', 79}, kRollUp{'\0', 81}, kRollDown{'\0', 73};
inline const std::string kClr{'\0', 71}, kIns{'\0', 82}, kDel{'\0', 83};
}  // namespace rawkey

// Names a raw key: sets ui.lastKey ("RETURN", "F1", "↑" ... as Shift-JIS, "" for an
// ordinary character) and returns the raw key for an ordinary character, else "".
// Ctrl+C and Ctrl+E end the program.
std::string NameKey(Ui& ui, const std::string& raw);
// Waits for a key with the underline cursor at the text cursor.
std::string WaitKey(Ui& ui, int cursorColour, int eraseColour);

// The conventions of the screens: RETURN and ↓ accept (DOWN too where a screen says so);
// ↑, UP and ESC go back.
bool KeyAccepts(const Ui& ui, bool downToo);
bool KeyGoesBack(const Ui& ui);

// Key names compared by the screens. ui.lastKey holds the Shift-JIS form; the arrows are
// double-byte characters.
bool KeyIs(const Ui& ui, const char* utf8Name);
