// What the parts of the terminal share: its state, and the few helpers they all write
// with. The parts: terminal_modes.cpp (the terminal description, the modes, the way back
// to the shell), terminal_present.cpp (the screen model drawn as cells), terminal_input.cpp
// (the bytes typed, as keys) and terminal_hand_over.cpp (the terminal passed on to the
// next program). Only they include this header; everyone else goes through terminal.h.
#pragma once
#include <termios.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/screen.h"
#include "platform/screen_look.h"
#include "platform/terminal_keys.h"

inline constexpr int kShownRows = 24;  // row 25 is never written, so 24 rows show everything
// How long the rest of a key that has begun (an escape sequence) may take to arrive.
inline constexpr int kEscapeWaitMs = 25;

// What one cell of the terminal shows, as sent.
struct Shown {
  char32_t glyph = 0;
  unsigned char fg = 0, bg = 0;
  bool underline = false, bold = false, reverse = false;
  bool covered = false;  // right half of a glyph two cells wide
  bool operator==(const Shown&) const = default;
};

struct Terminal {
  int fd = -1;           // the terminal, written (and its modes set)
  int in = -1;           // the terminal, read
  bool ownFd = false;    // opened /dev/tty
  termios shell{};       // the modes the shell left, given back at every way out
  bool haveShell = false;
  bool suspended = false;
  bool colours = false;  // eight colours or more
  FrameGlyphs frames = FrameGlyphs::Unicode;
  bool ambiguousWide = false;  // the terminal draws East Asian ambiguous glyphs two cells wide
  int rows = 24, cols = 80;
  bool tooSmall = false;
  bool redrawAll = true;  // the terminal's contents are unknown: send every cell
  bool clearFirst = true; // and clear it first (not after a hand-over: the picture stays)
  // terminfo strings
  std::string enterCa, exitCa, keypadOn, keypadOff, clear, sgr0, bold, underline, reverse;
  std::string hide, show, cursorOn, cursorOff, bell;
  std::array<std::string, 8> setFg, setBg;
  std::string cupFormat;
  bool lastCellSafe = true;  // writing the bottom right cell does not scroll
  // presenter state: the plane and the text as last read, so that a present whose screen
  // came back to the same picture (a prompt box closed and opened again) costs nothing
  std::vector<unsigned char> readPixels;
  std::array<std::array<Cell, kCols>, kRows> readText{};
  GraphicsLook graphics;
  std::array<std::array<Shown, kCols>, kRows> shown{};
  std::array<bool, 8> plainBackground{};  // monochrome: colours shown without reverse
  // keyboard
  std::vector<NamedSequence> named;
  std::string input;
  int64_t inputSinceMs = 0;
};

inline int64_t NowMs() { return MonotonicNs() / 1000000; }

// Sends all the bytes (a write cut short is resumed).
void WriteToTerminal(int fd, const std::string& bytes);
// A string capability of the terminal description ("" when it has none).
std::string TerminalCapability(const char* name);
// A parameterised capability with its arguments, without padding marks.
std::string TerminalParam(const std::string& format, int a, int b = 0);
// Raw mode, keypad keys and the cursor shape; the alternate screen too unless the
// terminal was kept from the program before.
void EnterScreens(Terminal& t, bool kept);
// The terminal's size, read anew: every cell is sent again.
void QueryTerminalSize(Terminal& t);
// The byte sequences the terminal description names for the keys of the key table.
void NameTerminalKeys(Terminal& t);
// What the program before left for this one at the hand-over: whether the terminal was
// kept (then the measured glyph width and the keys typed ahead are taken too). The
// variables are taken out of the environment.
bool ReceiveHandOver(Terminal& t, bool& ambiguousWide);
