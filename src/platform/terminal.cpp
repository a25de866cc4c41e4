// The terminal presenter and keyboard, on the terminal description (terminfo) and the
// terminal's own modes (termios). Nothing else draws: the presenter keeps what each cell of
// the terminal shows and sends only the cells that changed.
#include "platform/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <vector>

#include <curses.h>
#include <term.h>

#include "platform/clock.h"
#include "platform/screen_look.h"
#include "platform/sjis.h"
#include "platform/terminal_keys.h"

// term.h defines macros named like terminfo capabilities (lines, columns ...); none of
// them is wanted here.
#undef lines
#undef columns
#undef bell

namespace {

constexpr int kShownRows = 24;  // row 25 is never written, so 24 rows show everything
constexpr int kEscapeWaitMs = 25;
// Set in the environment of the program started at the hand-over: the terminal already
// shows the screens (alternate screen, raw mode), and how wide box glyphs are there.
constexpr const char* kKeptVariable = "TOMOSU_TERMINAL_KEPT";
constexpr const char* kFramesVariable = "TOMOSU_FRAMES";
constexpr const char* kWideVariable = "TOMOSU_AMBIGUOUS_WIDE";
// Keys the program had read but not yet taken when it handed over, in hexadecimal: typed
// ahead, they belong to the next program.
constexpr const char* kTypedVariable = "TOMOSU_TYPED_AHEAD";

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

int64_t NowMs() { return MonotonicNs() / 1000000; }

// What one cell of the terminal shows, as sent.
struct Shown {
  char32_t glyph = 0;
  unsigned char fg = 0, bg = 0;
  bool underline = false, bold = false, reverse = false;
  bool covered = false;  // right half of a glyph two cells wide
  bool operator==(const Shown&) const = default;
};

struct Pen {
  int fg = -1, bg = -1;
  bool underline = false, bold = false, reverse = false;
};

}  // namespace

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

std::string Cap(const char* name) {
  char* s = tigetstr(const_cast<char*>(name));
  if (!s || s == reinterpret_cast<char*>(-1)) return {};
  return s;
}

std::string Param(const std::string& format, int a, int b = 0) {
  if (format.empty()) return {};
  const char* s = tiparm(format.c_str(), a, b);
  return s ? WithoutPadding(s) : "";
}

void WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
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

void QuerySize(Terminal& t) {
  winsize ws{};
  if (ioctl(t.fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    t.rows = ws.ws_row;
    t.cols = ws.ws_col;
  }
  t.redrawAll = true;
  t.clearFirst = true;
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
  std::string ss = Cap("Ss");
  if (!ss.empty()) {
    t.cursorOn = Param(ss, 4);
    t.cursorOff = Cap("Se");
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

void NameKeys(Terminal& t) {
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
    std::string bytes = Cap(n.cap);
    std::string raw;
    if (bytes.size() < 2 || bytes[0] != '\033') continue;
    if (MapTerminalKey(true, static_cast<unsigned>(n.keyCode), raw) == TerminalKey::Key)
      t.named.push_back({bytes, raw});
  }
}

// Reads what the terminal sent, without waiting.
bool ReadInput(Terminal& t) {
  pollfd p{t.in, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) return false;
  char buf[256];
  ssize_t n = read(t.in, buf, sizeof buf);
  if (n <= 0) return false;
  if (t.input.empty()) t.inputSinceMs = NowMs();
  t.input.append(buf, static_cast<size_t>(n));
  return true;
}

// How wide the terminal draws a box glyph: print one and ask where the cursor went. A
// terminal that does not answer within a moment is taken to draw it one cell wide.
bool BoxGlyphIsWide(Terminal& t) {
  WriteAll(t.fd, "\r\xE2\x94\x80\033[6n");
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
    WriteAll(t.fd, "\r  \r");
    return semi != std::string::npos && std::atoi(report.c_str() + semi + 1) >= 3;
  }
  t.input += reply;
  WriteAll(t.fd, "\r  \r");
  return false;
}

// ---- presenting ----

struct Out {
  Terminal& t;
  std::string bytes;
  Pen pen;
  int row = -1, col = -1;  // where the terminal's cursor is (0-based), -1 unknown
};

void MoveTo(Out& o, int row, int col) {
  if (o.row == row && o.col == col) return;
  o.bytes += Param(o.t.cupFormat, row, col);
  o.row = row;
  o.col = col;
}

void SetPen(Out& o, const Shown& c) {
  Pen want;
  want.underline = c.underline;
  want.bold = c.bold;
  want.reverse = c.reverse;
  if (o.t.colours) {
    want.fg = c.fg;
    want.bg = c.bg;
  }
  Pen& p = o.pen;
  if (p.fg == want.fg && p.bg == want.bg && p.underline == want.underline && p.bold == want.bold &&
      p.reverse == want.reverse)
    return;
  bool attrsOff = (p.underline && !want.underline) || (p.bold && !want.bold) || (p.reverse && !want.reverse);
  if (attrsOff || p.fg < 0) {
    o.bytes += o.t.sgr0;
    p = Pen{};
  }
  if (want.underline && !p.underline) o.bytes += o.t.underline;
  if (want.bold && !p.bold) o.bytes += o.t.bold;
  if (want.reverse && !p.reverse) o.bytes += o.t.reverse;
  if (o.t.colours) {
    if (p.fg != want.fg) o.bytes += o.t.setFg[want.fg & 7];
    if (p.bg != want.bg) o.bytes += o.t.setBg[want.bg & 7];
  }
  p = want;
  if (!o.t.colours) p.fg = p.bg = 0;
}

bool HalfwidthKatakana(char32_t cp) { return cp >= 0xFF61 && cp <= 0xFF9F; }

// What a cell of the model becomes on this terminal: its glyph fitting the cell(s) it has.
Shown ShownOf(const Terminal& t, const CellLook& look, int& width) {
  Shown c;
  c.fg = static_cast<unsigned char>(look.fg & 7);
  c.bg = static_cast<unsigned char>(look.bg & 7);
  c.underline = look.underline;
  size_t i = 0;
  char32_t cp = look.glyph.empty() ? 0 : NextCodePoint(look.glyph, i);
  width = 1;
  if (cp == 0) {
    c.covered = true;  // right half of a double-byte character
    return c;
  }
  // Most cells are ASCII or frame lines, one cell wide everywhere.
  int w = cp >= 0x20 && cp < 0x7F ? 1 : (cp >= 0x2500 && cp <= 0x257F) ? 1 : wcwidth(static_cast<wchar_t>(cp));
  if (look.wideGlyph) {
    if (w == 2) width = 2;
    else if (w == 1 && t.ambiguousWide) width = 2;  // the terminal draws it over both cells
    else if (w != 1) { cp = U'\uFF1F'; width = 2; }
  } else if (w != 1 || (t.ambiguousWide && cp >= 0x80 && !HalfwidthKatakana(cp))) {
    // Nothing that is not a printable character of known width reaches the terminal.
    cp = U'?';
  }
  if (!t.colours) {
    // Without colours: a bar and a fill that is not one of the screen's plain backgrounds
    // (a panel) must still stand out.
    c.reverse = !t.plainBackground[c.bg];
    c.bold = look.bar && (cp == U'[' || cp == U']');
    c.fg = c.bg = 0;
  } else if (c.fg == c.bg && cp != U' ') {
    // Text in its background's own colour cannot be seen anyway: a blank.
    cp = U' ';
    if (width == 2 && !look.wideGlyph) width = 1;
  }
  c.glyph = cp;
  return c;
}

void NoteBackgrounds(Terminal& t) {
  std::array<int, 8> count{};
  for (const auto& row : t.graphics.cell)
    for (const GraphicsCell& g : row) ++count[g.bg & 7];
  // The colour behind most of the screen, and any behind a tenth of it, is a panel or the
  // screen itself; smaller areas are bars and swatches.
  int most = 0;
  for (int c = 1; c < 8; ++c)
    if (count[c] > count[most]) most = c;
  for (int c = 0; c < 8; ++c) t.plainBackground[c] = c == most || count[c] >= kRows * kCols / 10;
}

void DrawRow(Out& o, const Screen& s, int row) {
  Terminal& t = o.t;
  const int r = row - 1;
  for (int col = 1; col <= kCols; ++col) {
    CellLook look = ComposeCell(s, t.graphics, row, col);
    int width = 1;
    Shown c = ShownOf(t, look, width);
    const int k = col - 1;
    if (c.covered) {
      // The right half of a double-byte character after a glyph one cell wide (a glyph
      // two cells wide has covered it and is skipped below): a blank cell of its own.
      c.glyph = U' ';
      c.covered = false;
    }
    if (!t.redrawAll && t.shown[r][k] == c) {
      if (width == 2 && k + 1 < kCols && t.shown[r][k + 1].covered) {
        ++col;
      }
      continue;
    }
    if (row == t.rows && col + width - 1 >= t.cols && !t.lastCellSafe) continue;
    MoveTo(o, r, k);
    SetPen(o, c);
    AppendUtf8(o.bytes, c.glyph);
    t.shown[r][k] = c;
    o.col += width;
    if (width == 2 && k + 1 < kCols) {
      Shown cover = c;
      cover.covered = true;
      cover.glyph = 0;
      t.shown[r][k + 1] = cover;
      ++col;
    }
    if (o.col >= t.cols) o.col = -1;  // at the margin the terminals differ: place anew
  }
}

void DrawTooSmall(Terminal& t) {
  std::string msg = "TOMOSU needs 80x24 (now " + std::to_string(t.cols) + "x" +
                    std::to_string(t.rows) + ")";
  if (static_cast<int>(msg.size()) > t.cols) msg.resize(static_cast<size_t>(std::max(t.cols, 1)));
  WriteAll(t.fd, t.sgr0 + t.clear + Param(t.cupFormat, 0, 0) + msg);
}

bool PlaneChanged(const Terminal& t, const Screen& s) {
  if (t.readPixels.size() != s.pixels.size()) return true;
  for (int y = 0; y < kHeight; ++y) {
    if (!(s.dirtyPixelRows[y / 64] & (uint64_t{1} << (y % 64)))) continue;
    const size_t at = static_cast<size_t>(y) * kWidth;
    if (std::memcmp(&t.readPixels[at], &s.pixels[at], kWidth) != 0) return true;
  }
  return false;
}

void Present(Terminal& t, Screen& s) {
  const bool small = t.rows < kShownRows || t.cols < kCols;
  if (small) {
    if (!t.tooSmall || t.redrawAll) DrawTooSmall(t);
    t.tooSmall = true;
    t.redrawAll = true;  // the model is drawn whole once the terminal is large enough again
    t.clearFirst = true;
    return;
  }
  t.tooSmall = false;
  Out o{t, {}, {}, -1, -1};
  bool graphicsNew = false;
  if (s.pixelsChanged || t.redrawAll) {
    if (PlaneChanged(t, s) || t.redrawAll) {
      t.readPixels = s.pixels;
      LookAtGraphics(s, t.frames, t.graphics);
      NoteBackgrounds(t);
      graphicsNew = true;
      s.dirtyRows = ~0u;
    }
    s.pixelsChanged = false;
    s.dirtyPixelRows.fill(0);
  }
  if (t.redrawAll) {
    if (t.clearFirst) o.bytes += t.sgr0 + t.clear;
    o.pen = Pen{};
    s.dirtyRows = ~0u;
  }
  // Rows written again with what they held are no change either.
  for (int r = 0; r < kRows; ++r) {
    if (!(s.dirtyRows & (1u << r))) continue;
    if (!t.redrawAll && !graphicsNew && std::memcmp(&t.readText[r], &s.text[r], sizeof t.readText[r]) == 0)
      s.dirtyRows &= ~(1u << r);
    t.readText[r] = s.text[r];
  }
  o.bytes += t.hide;
  // Row 25 holds no text, but the lower edge of every prompt box on row 24 runs through
  // it: a terminal with room for it shows it.
  const int rows = t.rows > kShownRows ? kRows : kShownRows;
  for (int row = 1; row <= rows; ++row)
    if (s.dirtyRows & (1u << (row - 1))) DrawRow(o, s, row);
  s.dirtyRows = 0;
  t.redrawAll = false;
  t.clearFirst = true;
  int row = std::clamp(s.row, 1, kShownRows), col = std::clamp(s.col, 1, kCols);
  o.bytes += Param(t.cupFormat, row - 1, col - 1);
  o.bytes += t.show;
  WriteAll(t.fd, o.bytes);
}

void Enter(Terminal& t, bool kept) {
  SetRaw(t);
  if (!kept) WriteAll(t.fd, t.enterCa);
  WriteAll(t.fd, t.keypadOn + t.cursorOn);
}

void Leave(Terminal& t) {
  WriteAll(t.fd, RestoreBytes(t));
  if (t.haveShell) tcsetattr(t.fd, TCSADRAIN, &t.shell);
}

}  // namespace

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
  t->cupFormat = Cap("cup");
  if (t->cupFormat.empty()) return fail(std::string("TOMOSU cannot address the cursor of TERM=") + term, error);
  if (tcgetattr(t->fd, &t->shell) != 0) return fail("TOMOSU cannot set the terminal's modes", error);
  t->haveShell = true;
  auto plain = [](const char* name) { return WithoutPadding(Cap(name).c_str()); };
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
  if (t->clear.empty()) t->clear = Param(t->cupFormat, 0, 0) + plain("ed");
  const std::string setaf = Cap("setaf"), setab = Cap("setab");
  t->colours = tigetnum(const_cast<char*>("colors")) >= 8 && !setaf.empty() && !setab.empty();
  if (t->colours)
    for (int c = 0; c < 8; ++c) {
      t->setFg[c] = Param(setaf, AnsiColour(c));
      t->setBg[c] = Param(setab, AnsiColour(c));
    }
  t->lastCellSafe = tigetflag(const_cast<char*>("am")) <= 0 || tigetflag(const_cast<char*>("xenl")) > 0;
  ChooseCursorShape(*t);
  NameKeys(*t);

  const bool kept = std::getenv(kKeptVariable) != nullptr;
  unsetenv(kKeptVariable);
  Enter(*t, kept);
  const char* frames = std::getenv(kFramesVariable);
  const bool forceUnicode = frames && std::strcmp(frames, "unicode") == 0;
  if (kept) t->ambiguousWide = std::getenv(kWideVariable) != nullptr;  // measured before
  else if (!forceUnicode) t->ambiguousWide = BoxGlyphIsWide(*t);
  unsetenv(kWideVariable);
  if (const char* typed = std::getenv(kTypedVariable); kept && typed) {
    t->input = FromHex(typed) + t->input;
    t->inputSinceMs = NowMs();
  }
  unsetenv(kTypedVariable);
  if (frames && std::strcmp(frames, "ascii") == 0) t->frames = FrameGlyphs::Ascii;
  else if (!forceUnicode && t->ambiguousWide) t->frames = FrameGlyphs::Ascii;
  QuerySize(*t);
  t->clearFirst = !kept;
  ArmCrashRestore(*t);
  return t.release();
}

void TerminalClose(Terminal* t) {
  if (!t) return;
  if (!t->suspended) Leave(*t);
  gCrash.fd = -1;
  if (t->ownFd) close(t->fd);
  delete t;
}

void TerminalPresent(Terminal* t, Screen& s) {
  if (!t || t->suspended) return;
  Present(*t, s);
}

void TerminalRedrawAll(Terminal* t) {
  if (!t) return;
  t->redrawAll = true;
  t->clearFirst = true;
}

bool TerminalTooSmall(const Terminal* t) { return t && (t->tooSmall || t->rows < kShownRows || t->cols < kCols); }

int TerminalInputFd(const Terminal* t) { return t ? t->in : -1; }

int TerminalWaitMs(const Terminal* t) {
  if (!t || t->input.empty()) return -1;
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
        t->inputSinceMs = NowMs();
        return true;
      case Decoded::Beep:
        WriteAll(t->fd, t->bell);
        continue;
      case Decoded::NeedMore:
        // The rest of a key may be on its way; a later look takes it.
        if (ReadInput(*t)) continue;
        return false;
      case Decoded::Nothing:
        return false;
    }
  }
}

void TerminalResized(Terminal* t) {
  if (!t || t->suspended) return;
  QuerySize(*t);
}

void TerminalBeep(Terminal* t) {
  if (!t || t->suspended) return;
  WriteAll(t->fd, t->bell);
}

void TerminalSuspend(Terminal* t) {
  if (!t || t->suspended) return;
  Leave(*t);
  t->suspended = true;
}

void TerminalResume(Terminal* t) {
  if (!t || !t->suspended) return;
  t->suspended = false;
  Enter(*t, false);
  // Another program may have changed anything on the terminal, its size included.
  QuerySize(*t);
  t->input.clear();
}

void TerminalWaitAnyKey(Terminal* t, const std::string& line) {
  if (!t) return;
  WriteAll(t->fd, line);
  termios raw = t->shell;
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(t->fd, TCSAFLUSH, &raw);
  char c;
  while (read(t->in, &c, 1) < 0 && errno == EINTR) {
  }
  // The rest of a key that sends several bytes (an arrow) goes too.
  pollfd p{t->in, POLLIN, 0};
  char buf[64];
  while (poll(&p, 1, 30) > 0 && read(t->in, buf, sizeof buf) > 0) {
  }
  tcsetattr(t->fd, TCSADRAIN, &t->shell);
}

void TerminalHandOver(Terminal* t) {
  if (!t || t->suspended) return;
  // The modes go back to the shell's, so that the next program takes them as the shell's;
  // the picture and the alternate screen stay.
  WriteAll(t->fd, t->sgr0 + t->keypadOff + t->cursorOff);
  tcsetattr(t->fd, TCSADRAIN, &t->shell);
  setenv(kKeptVariable, "1", 1);
  if (t->ambiguousWide) setenv(kWideVariable, "1", 1);
  if (!t->input.empty()) setenv(kTypedVariable, ToHex(t->input).c_str(), 1);
}

void TerminalTakeBack(Terminal* t) {
  if (!t) return;
  unsetenv(kKeptVariable);
  unsetenv(kWideVariable);
  unsetenv(kTypedVariable);
  Enter(*t, true);
  t->redrawAll = true;
}
