// The terminal across the hand-over (hand_over.h): the picture stays, and what the next
// program must know of the terminal goes with it in the environment.
#include "platform/terminal.h"

#include <termios.h>

#include <cstdlib>
#include <string>

#include "platform/hand_over.h"
#include "platform/terminal_state.h"

namespace {

std::string ToHex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

std::string FromHex(const char* hex) {
  auto value = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
  std::string out;
  for (; hex[0] && hex[1] && out.size() < 4096; hex += 2) {
    int hi = value(hex[0]), lo = value(hex[1]);
    if (hi < 0 || lo < 0) return {};
    out.push_back(static_cast<char>(hi * 16 + lo));
  }
  return out;
}

}  // namespace

bool ReceiveHandOver(Terminal& t, bool& ambiguousWide) {
  const bool kept = std::getenv(kTerminalKeptVariable) != nullptr;
  ambiguousWide = kept && std::getenv(kAmbiguousWideVariable) != nullptr;  // measured before
  if (const char* typed = std::getenv(kTypedAheadVariable); kept && typed) {
    t.input = FromHex(typed) + t.input;
    t.inputSinceMs = NowMs();
  }
  unsetenv(kTerminalKeptVariable);
  unsetenv(kAmbiguousWideVariable);
  unsetenv(kTypedAheadVariable);
  return kept;
}

void TerminalHandOver(Terminal* t) {
  if (!t || t->suspended) return;
  // The modes go back to the shell's, so that the next program takes them as the shell's;
  // the picture and the alternate screen stay.
  WriteToTerminal(t->fd, t->sgr0 + t->keypadOff + t->cursorOff);
  tcsetattr(t->fd, TCSADRAIN, &t->shell);
  setenv(kTerminalKeptVariable, "1", 1);
  if (t->ambiguousWide) setenv(kAmbiguousWideVariable, "1", 1);
  if (!t->input.empty()) setenv(kTypedAheadVariable, ToHex(t->input).c_str(), 1);
}

void TerminalTakeBack(Terminal* t) {
  if (!t) return;
  unsetenv(kTerminalKeptVariable);
  unsetenv(kAmbiguousWideVariable);
  unsetenv(kTypedAheadVariable);
  EnterScreens(*t, true);
  t->redrawAll = true;
}
