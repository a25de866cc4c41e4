// The terminal description (terminfo), the terminal's modes (termios) and every way back
// to the shell: the end, a suspension for a command or a stop, and a crash.
#include "platform/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <curses.h>
#include <term.h>

// term.h defines macros named like terminfo capabilities (lines, columns ...); none of
// them is wanted here.
#undef lines
#undef columns
#undef bell

#include "platform/hand_over.h"
#include "platform/terminal_state.h"

namespace {

// ncurses' terminfo reader needs a UTF-8 character type for wide output. Only LC_CTYPE is
// taken from the environment: the numeric and collating rules must stay those of the C
// locale, because the system's files write and read numbers with a decimal point whatever
// the user's language is.
bool UseUtf8Locale() {
  auto isUtf8 = [] {
    const char* cs = nl_langinfo(CODESET);
    return cs && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0);
  };
  if (std::setlocale(LC_CTYPE, "") && isUtf8()) return true;
  for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
    if (std::setlocale(LC_CTYPE, name) && isUtf8()) return true;
  return false;
}

// Descriptions of old terminals ask for delays ("$<5>"); the terminals in use today need
// none, and the delay marks must not reach the screen as text.
std::string WithoutPadding(const char* s) {
  std::string out;
  for (; *s; ++s) {
    if (s[0] == '$' && s[1] == '<') {
      const char* close = std::strchr(s, '>');
      if (close) {
        s = close;
        continue;
      }
    }
    out.push_back(*s);
  }
  return out;
}

// A crash (a fault, an abort) must still give the user a usable terminal: the signal
// handler can only write bytes and set the modes, so what it needs is made ready here. One
// terminal per process; this is the only state outside the program's own struct, because
// a signal handler reaches nothing else.
struct CrashRestore {
  int fd = -1;
  termios shell{};
  char bytes[256] = {};
  size_t length = 0;
};
CrashRestore gCrash;

void OnCrash(int sig) {
  if (gCrash.fd >= 0) {
    ssize_t ignored = write(gCrash.fd, gCrash.bytes, gCrash.length);
    (void)ignored;
    tcsetattr(gCrash.fd, TCSANOW, &gCrash.shell);
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

std::string RestoreBytes(const Terminal& t) {
  return t.sgr0 + t.keypadOff + t.cursorOff + t.show + t.exitCa;
}

void ArmCrashRestore(const Terminal& t) {
  std::string bytes = RestoreBytes(t);
  gCrash.fd = t.fd;
  gCrash.shell = t.shell;
  gCrash.length = std::min(bytes.size(), sizeof gCrash.bytes);
  std::memcpy(gCrash.bytes, bytes.data(), gCrash.length);
  struct sigaction sa {};
  sa.sa_handler = OnCrash;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP}) sigaction(sig, &sa, nullptr);
}

void SetRaw(Terminal& t) {
  termios raw = t.shell;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // Keys typed ahead (during a hand-over, before the program was up) are kept.
  tcsetattr(t.fd, TCSADRAIN, &raw);
}

// Model colour numbers follow the classic digital palette; the terminal numbers its eight
// colours in another order.
int AnsiColour(int model) {
  static const int kMap[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_RED, COLOR_MAGENTA,
                              COLOR_GREEN, COLOR_CYAN, COLOR_YELLOW, COLOR_WHITE};
  return kMap[model & 7];
}

// The cursor shape: DECSCUSR where the terminal description has it, or on the terminal
// families known to take it; nothing elsewhere, so no stray bytes reach an old terminal.
void ChooseCursorShape(Terminal& t) {
  std::string ss = TerminalCapability("Ss");
  if (!ss.empty()) {
    t.cursorOn = TerminalParam(ss, 4);
    t.cursorOff = TerminalCapability("Se");
    if (t.cursorOff.empty()) t.cursorOff = "\033[0 q";
    return;
  }
  const char* term = std::getenv("TERM");
  if (!term) return;
  static const char* const kFamilies[] = {"xterm", "tmux", "screen", "rxvt", "alacritty", "foot",
                                          "kitty", "wezterm", "vte", "gnome", "konsole", "st-"};
  for (const char* f : kFamilies) {
    if (std::strncmp(term, f, std::strlen(f)) == 0) {
      t.cursorOn = "\033[4 q";
      t.cursorOff = "\033[0 q";
      return;
    }
  }
}

// How wide the terminal draws a box glyph: print one and ask where the cursor went. A
// terminal that does not answer within a moment is taken to draw it one cell wide.
bool BoxGlyphIsWide(Terminal& t) {
  WriteToTerminal(t.fd, "\r\xE2\x94\x80\033[6n");
  std::string reply;
  const int64_t until = NowMs() + 300;
  for (;;) {
    int64_t left = until - NowMs();
    if (left <= 0) break;
    pollfd p{t.in, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) break;
    char buf[64];
    ssize_t n = read(t.in, buf, sizeof buf);
    if (n <= 0) break;
    reply.append(buf, static_cast<size_t>(n));
    size_t esc = reply.rfind("\033[");
    size_t r = esc == std::string::npos ? esc : reply.find('R', esc);
    if (r == std::string::npos) continue;
    std::string report = reply.substr(esc + 2, r - esc - 2);
    // Keys typed meanwhile are kept for the program.
    t.input += reply.substr(0, esc) + reply.substr(r + 1);
    size_t semi = report.find(';');
    WriteToTerminal(t.fd, "\r  \r");
    return semi != std::string::npos && std::atoi(report.c_str() + semi + 1) >= 3;
  }
  t.input += reply;
  WriteToTerminal(t.fd, "\r  \r");
  return false;
}

void LeaveScreens(Terminal& t) {
  WriteToTerminal(t.fd, RestoreBytes(t));
  if (t.haveShell) tcsetattr(t.fd, TCSADRAIN, &t.shell);
}

}  // namespace

std::string TerminalCapability(const char* name) {
  char* s = tigetstr(const_cast<char*>(name));
  if (!s || s == reinterpret_cast<char*>(-1)) return {};
  return s;
}

std::string TerminalParam(const std::string& format, int a, int b) {
  if (format.empty()) return {};
  const char* s = tiparm(format.c_str(), a, b);
  return s ? WithoutPadding(s) : "";
}

void WriteToTerminal(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

void QueryTerminalSize(Terminal& t) {
  winsize ws{};
  if (ioctl(t.fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    t.rows = ws.ws_row;
    t.cols = ws.ws_col;
  }
  t.redrawAll = true;
  t.clearFirst = true;
}

void EnterScreens(Terminal& t, bool kept) {
  SetRaw(t);
  if (!kept) WriteToTerminal(t.fd, t.enterCa);
  WriteToTerminal(t.fd, t.keypadOn + t.cursorOn);
}

Terminal* TerminalOpen(std::string& error) {
  if (!UseUtf8Locale()) {
    error = "TOMOSU needs a UTF-8 locale for the terminal (none is installed: try LANG=C.UTF-8)";
    return nullptr;
  }
  auto t = std::make_unique<Terminal>();
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    t->fd = STDOUT_FILENO;
    t->in = STDIN_FILENO;
  } else {
    t->fd = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (t->fd < 0) {
      error = "TOMOSU needs a terminal: input and output are not one "
              "(for scripted runs use --keys FILE --headless)";
      return nullptr;
    }
    t->ownFd = true;
    t->in = t->fd;
  }
  auto fail = [&t](std::string message, std::string& out) {
    out = std::move(message);
    if (t->ownFd) close(t->fd);
    return nullptr;
  };
  const char* term = std::getenv("TERM");
  if (!term || !*term) return fail("TOMOSU needs the terminal type in TERM", error);
  int err = 0;
  if (setupterm(term, t->fd, &err) != OK) return fail(std::string("TOMOSU cannot use the terminal type TERM=") + term, error);
  t->cupFormat = TerminalCapability("cup");
  if (t->cupFormat.empty()) return fail(std::string("TOMOSU cannot address the cursor of TERM=") + term, error);
  if (tcgetattr(t->fd, &t->shell) != 0) return fail("TOMOSU cannot set the terminal's modes", error);
  t->haveShell = true;
  auto plain = [](const char* name) { return WithoutPadding(TerminalCapability(name).c_str()); };
  t->enterCa = plain("smcup");
  t->exitCa = plain("rmcup");
  t->keypadOn = plain("smkx");
  t->keypadOff = plain("rmkx");
  t->clear = plain("clear");
  t->sgr0 = plain("sgr0");
  t->bold = plain("bold");
  t->underline = plain("smul");
  t->reverse = plain("rev");
  t->hide = plain("civis");
  t->show = plain("cnorm");
  t->bell = plain("bel");
  if (t->bell.empty()) t->bell = "\a";
  if (t->clear.empty()) t->clear = TerminalParam(t->cupFormat, 0, 0) + plain("ed");
  const std::string setaf = TerminalCapability("setaf"), setab = TerminalCapability("setab");
  t->colours = tigetnum(const_cast<char*>("colors")) >= 8 && !setaf.empty() && !setab.empty();
  if (t->colours)
    for (int c = 0; c < 8; ++c) {
      t->setFg[c] = TerminalParam(setaf, AnsiColour(c));
      t->setBg[c] = TerminalParam(setab, AnsiColour(c));
    }
  t->lastCellSafe = tigetflag(const_cast<char*>("am")) <= 0 || tigetflag(const_cast<char*>("xenl")) > 0;
  ChooseCursorShape(*t);
  NameTerminalKeys(*t);

  bool handedWide = false;
  const bool kept = ReceiveHandOver(*t, handedWide);
  EnterScreens(*t, kept);
  const char* frames = std::getenv(kFramesVariable);
  const bool forceUnicode = frames && std::strcmp(frames, "unicode") == 0;
  if (kept) t->ambiguousWide = handedWide;
  else if (!forceUnicode) t->ambiguousWide = BoxGlyphIsWide(*t);
  if (frames && std::strcmp(frames, "ascii") == 0) t->frames = FrameGlyphs::Ascii;
  else if (!forceUnicode && t->ambiguousWide) t->frames = FrameGlyphs::Ascii;
  QueryTerminalSize(*t);
  t->clearFirst = !kept;
  ArmCrashRestore(*t);
  return t.release();
}

void TerminalClose(Terminal* t) {
  if (!t) return;
  if (!t->suspended) LeaveScreens(*t);
  gCrash.fd = -1;
  if (t->ownFd) close(t->fd);
  delete t;
}

bool TerminalTooSmall(const Terminal* t) { return t && (t->tooSmall || t->rows < kShownRows || t->cols < kCols); }

void TerminalResized(Terminal* t) {
  if (!t || t->suspended) return;
  QueryTerminalSize(*t);
}

void TerminalBeep(Terminal* t) {
  if (!t || t->suspended) return;
  WriteToTerminal(t->fd, t->bell);
}

void TerminalSuspend(Terminal* t) {
  if (!t || t->suspended) return;
  LeaveScreens(*t);
  t->suspended = true;
}

void TerminalResume(Terminal* t) {
  if (!t || !t->suspended) return;
  t->suspended = false;
  EnterScreens(*t, false);
  // Another program may have changed anything on the terminal, its size included.
  QueryTerminalSize(*t);
  t->input.clear();
}
