// The keyboard: the bytes the terminal sends, buffered until they make a key of the key
// table (terminal_keys.cpp decodes them).
#include "platform/terminal.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include <curses.h>

#include "platform/terminal_keys.h"
#include "platform/terminal_state.h"

namespace {

// Reads what the terminal sent, without waiting.
bool ReadInput(Terminal& t) {
  pollfd p{t.in, POLLIN, 0};
  // A zero timeout makes poll only look; without it the read would block, as the raw mode asks for
  // at least one byte.
  if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) return false;
  char buf[256];
  ssize_t n = read(t.in, buf, sizeof buf);
  if (n <= 0) return false;
  // The wait is counted from the first byte of an empty buffer, so bytes that join it later do not
  // prolong it.
  if (t.input.empty()) t.inputSinceMs = NowMs();
  t.input.append(buf, static_cast<size_t>(n));
  return true;
}

}  // namespace

// Needs the description loaded by setupterm. DecodeEscape tries these sequences before its general
// rules.
void NameTerminalKeys(Terminal& t) {
  struct Named {
    const char* cap;
    int keyCode;
  };
  static const Named kNamed[] = {
      {"kf1", KEY_F(1)}, {"kf2", KEY_F(2)}, {"kf3", KEY_F(3)}, {"kf4", KEY_F(4)},  {"kf5", KEY_F(5)},
      {"kf6", KEY_F(6)}, {"kf7", KEY_F(7)}, {"kf8", KEY_F(8)}, {"kf9", KEY_F(9)},  {"kf10", KEY_F(10)},
      {"kcuu1", KEY_UP}, {"kcud1", KEY_DOWN}, {"kcub1", KEY_LEFT}, {"kcuf1", KEY_RIGHT},
      {"khome", KEY_HOME}, {"kend", KEY_END}, {"knp", KEY_NPAGE}, {"kpp", KEY_PPAGE},
      {"kich1", KEY_IC}, {"kdch1", KEY_DC}, {"ka1", KEY_A1}, {"kc1", KEY_C1}, {"ka3", KEY_A3},
      {"kc3", KEY_C3}, {"kfnd", KEY_FIND}, {"kslt", KEY_SELECT}, {"kent", KEY_ENTER},
  };
  for (const Named& n : kNamed) {
    std::string bytes = TerminalCapability(n.cap);
    std::string raw;
    // A capability that is only an escape would match every sequence, and one without it would
    // never be looked up.
    if (bytes.size() < 2 || bytes[0] != '\033') continue;
    if (MapTerminalKey(true, static_cast<unsigned>(n.keyCode), raw) == TerminalKey::Key)
      t.named.push_back({bytes, raw});
  }
}

int TerminalInputFd(const Terminal* t) { return t ? t->in : -1; }

int TerminalWaitMs(const Terminal* t) {
  if (!t || t->input.empty()) return -1;
  // With 20 ms of the wait gone, the rest of it is returned; once it has run out, 0 lets the
  // caller decode at once.
  int64_t left = t->inputSinceMs + kEscapeWaitMs - NowMs();
  return left < 0 ? 0 : static_cast<int>(left);
}

bool TerminalReadKey(Terminal* t, std::string& raw) {
  if (!t || t->suspended) return false;
  ReadInput(*t);
  for (;;) {
    const bool timedOut = NowMs() - t->inputSinceMs >= kEscapeWaitMs;
    switch (DecodeTerminalInput(t->input, t->named, timedOut, raw)) {
      case Decoded::Key:
        // Bytes left behind the key get a wait of their own, so an escape among them is not cut
        // short by the key's age.
        t->inputSinceMs = NowMs();
        return true;
      case Decoded::Beep:
        WriteToTerminal(t->fd, t->bell);
        continue;
      case Decoded::NeedMore:
        // The rest of a key may be on its way; a later look takes it.
        if (ReadInput(*t)) continue;
        // The unfinished bytes stay in the buffer, and TerminalWaitMs limits how long they may.
        return false;
      case Decoded::Nothing:
        return false;
    }
  }
}

void TerminalWaitAnyKey(Terminal* t, const std::string& line) {
  if (!t) return;
  WriteToTerminal(t->fd, line);
  termios raw = t->shell;
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // The flush discards keys typed while the command ran, so that they do not answer the prompt.
  tcsetattr(t->fd, TCSAFLUSH, &raw);
  char c;
  while (read(t->in, &c, 1) < 0 && errno == EINTR) {
  }
  // The rest of a key that sends several bytes (an arrow) goes too.
  pollfd p{t->in, POLLIN, 0};
  char buf[64];
  // After an arrow sent as ESC [ A, the first read took ESC and this takes the other two; 30 ms of
  // silence ends it.
  while (poll(&p, 1, 30) > 0 && read(t->in, buf, sizeof buf) > 0) {
  }
  tcsetattr(t->fd, TCSADRAIN, &t->shell);
}
