// The terminal side of the console (ncursesw). Only console.cpp calls these.
#pragma once
#include <string>

#include "platform/screen.h"

struct Terminal;

Terminal* TerminalOpen(std::string& error);
void TerminalClose(Terminal* t);
// Draws the model: text cells in their colours on the colour of the graphics behind them,
// lines and blocks for blank cells, the cursor at the text cursor. Only what changed
// reaches the terminal. A terminal smaller than 80 x 24 gets a message instead.
void TerminalPresent(Terminal* t, const Screen& s);
// The descriptor to wait on for input.
int TerminalInputFd(const Terminal* t);
// Takes what the terminal has delivered and turns it into one raw key of the key table;
// false when nothing complete is there (yet). Typed UTF-8 becomes code page 932; a
// character it cannot hold beeps and is dropped.
bool TerminalReadKey(Terminal* t, std::string& raw);
void TerminalResized(Terminal* t, const Screen& s);
void TerminalBeep(Terminal* t);
void TerminalSuspend(Terminal* t);
void TerminalResume(Terminal* t, const Screen& s);
