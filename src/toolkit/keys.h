// Key reading and key names.
#pragma once
#include <string>

#include "platform/key_table.h"
#include "types/ui.h"

// Names a raw key: sets ui.lastKey ("RETURN", "F1", "↑" ... as Shift-JIS, "" for an
// ordinary character) and returns the raw key for an ordinary character, else "".
// Ctrl+C and Ctrl+E end the program.
std::string NameKey(Ui& ui, const std::string& raw);
// Waits for a key with the underline cursor at the text cursor.
std::string WaitKey(Ui& ui, int cursorColour, int eraseColour);

// The conventions of the screens: RETURN and ↓ accept (DOWN too where a screen says so);
// ↑, UP and ESC go back.
bool KeyAccepts(const Ui& ui, bool downToo);
// An answer is accepted: RETURN, ↓ or an ordinary character (ui.lastKey empty) ended the
// prompt.
bool Accepted(const Ui& ui);
bool KeyGoesBack(const Ui& ui);

// Key names compared by the screens. ui.lastKey holds the Shift-JIS form; the arrows are
// double-byte characters.
bool KeyIs(const Ui& ui, const char* utf8Name);
