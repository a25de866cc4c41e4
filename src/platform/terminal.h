// The terminal side of the console: the presenter (the screen model as cells of the
// terminal, through the terminal description) and the keyboard (the bytes the terminal
// sends, as raw keys of the key table). Only console.cpp and programs.cpp call these.
// They live in terminal_modes.cpp, terminal_present.cpp, terminal_input.cpp and
// terminal_hand_over.cpp (see terminal_state.h).
#pragma once
#include <string>

#include "platform/screen.h"

struct Terminal;

Terminal* TerminalOpen(std::string& error);
void TerminalClose(Terminal* t);
// Draws the model: text cells in their colours on the colour of the graphics behind them,
// the lines of the graphics plane as frames, the cursor at the text cursor. Only cells
// that changed since the last present reach the terminal. A terminal smaller than 80 x 24
// gets a message instead.
void TerminalPresent(Terminal* t, Screen& s);
// Forgets what the terminal shows, so that the next present draws every cell (Ctrl+L).
void TerminalRedrawAll(Terminal* t);
// The terminal is below the size the screens need: keys must not act on a hidden screen.
bool TerminalTooSmall(const Terminal* t);
// The descriptor to wait on for input, and how long a wait may last (-1: for ever) before
// a key that has begun (a lone escape, a character cut short) must be taken as it is.
int TerminalInputFd(const Terminal* t);
int TerminalWaitMs(const Terminal* t);
// Takes what the terminal has delivered and turns it into one raw key of the key table;
// false when nothing complete is there (yet). Typed UTF-8 becomes code page 932; a
// character it cannot hold beeps and is dropped.
bool TerminalReadKey(Terminal* t, std::string& raw);
void TerminalResized(Terminal* t);
void TerminalBeep(Terminal* t);
// Gives the terminal back to the shell (a command runs, or the program is stopped) and
// takes it again, redrawn whole.
void TerminalSuspend(Terminal* t);
void TerminalResume(Terminal* t);
// Shows a line and waits for one key on a suspended terminal (after a command's output),
// without echo.
void TerminalWaitAnyKey(Terminal* t, const std::string& line);
// The hand-over (hand_over.h): the terminal keeps the picture (no switch back to the
// shell's screen) while the next program starts in this one's place, which then redraws it
// once. The next program learns so through the environment. TerminalTakeBack when the exec
// failed.
void TerminalHandOver(Terminal* t);
void TerminalTakeBack(Terminal* t);
