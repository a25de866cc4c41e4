// The terminal presenter and keyboard on ncursesw: the screen model becomes cells in the
// terminal's eight colours, terminal keys become raw keys of the key table.
#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include "platform/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>

#include <curses.h>
#include <term.h>

#include "platform/sjis.h"
#include "platform/terminal_keys.h"

// term.h defines macros named like terminfo capabilities (lines, columns ...); none of
// them is wanted here.
#undef lines
#undef columns

namespace {

constexpr int kShownRows = 24;  // row 25 is never written, so 24 rows show everything

// How colours reach the terminal.
enum class ColourMode {
  Pairs,       // one colour pair per foreground and background
  ReverseBg,   // too few pairs: foreground on black, coloured backgrounds in reverse
  Monochrome,  // no colours: coloured backgrounds in reverse
};

}  // namespace

struct Terminal {
  SCREEN* screen = nullptr;
  FILE* tty = nullptr;  // /dev/tty when standard input or output is not the terminal
  FILE* in = nullptr;
  FILE* out = nullptr;
  int inFd = 0;
  int outFd = 1;
  ColourMode colours = ColourMode::Monochrome;
  std::string cursorOn;   // makes the cursor an underline
  std::string cursorOff;  // gives the terminal its own cursor shape back
  bool ended = false;     // curses mode left (suspended or closed)
  bool redrawAll = true;  // the terminal's contents are unknown: repaint every cell
};

namespace {

// ncurses needs a UTF-8 character type for wide output. Only LC_CTYPE is taken from the
// environment: the numeric and collating rules must stay those of the C locale, because
// the system's files write and read numbers with a decimal point whatever the user's
// language is.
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

// Model colour numbers follow the classic digital palette; ncurses numbers its colours
// in another order.
short CursesColour(int model) {
  static const short kMap[8] = {COLOR_BLACK, COLOR_BLUE,  COLOR_RED,  COLOR_MAGENTA,
                                COLOR_GREEN, COLOR_CYAN,  COLOR_YELLOW, COLOR_WHITE};
  return kMap[model & 7];
}

// Pairs 1-56: every foreground on every other background. Text in its background's own
// colour cannot be seen anyway and is drawn as blanks, so 56 pairs serve terminals that
// offer only 64.
constexpr int kPairsNeeded = 56;
short PairNumber(int fg, int bg) { return static_cast<short>(1 + fg * 7 + (bg < fg ? bg : bg - 1)); }

void SetUpColours(Terminal& t) {
  if (!has_colors() || start_color() == ERR || COLORS < 8) {
    t.colours = ColourMode::Monochrome;
    return;
  }
  if (COLOR_PAIRS > kPairsNeeded) {
    for (int fg = 0; fg < 8; ++fg)
      for (int bg = 0; bg < 8; ++bg)
        if (fg != bg) init_pair(PairNumber(fg, bg), CursesColour(fg), CursesColour(bg));
    t.colours = ColourMode::Pairs;
  } else if (COLOR_PAIRS > 8) {
    for (int c = 0; c < 8; ++c) init_pair(static_cast<short>(c + 1), CursesColour(c), COLOR_BLACK);
    t.colours = ColourMode::ReverseBg;
  } else {
    t.colours = ColourMode::Monochrome;
  }
}

// Attributes and pair of a cell; false when the glyph would not be visible (its colour is
// the background's) and a blank should be drawn instead.
bool CellStyle(const Terminal& t, int fg, int bg, attr_t& attr, short& pair) {
  fg &= 7;
  bg &= 7;
  attr = A_NORMAL;
  pair = 0;
  switch (t.colours) {
    case ColourMode::Pairs:
      if (fg == bg) {
        pair = PairNumber(bg == 7 ? 0 : 7, bg);
        return false;
      }
      pair = PairNumber(fg, bg);
      return true;
    case ColourMode::ReverseBg:
      if (bg == 0) {
        pair = static_cast<short>(fg + 1);
        return fg != 0;
      }
      pair = static_cast<short>(bg + 1);
      attr = A_REVERSE;
      return true;
    case ColourMode::Monochrome:
      if (bg != 0) attr = A_REVERSE;
      return true;
  }
  return true;
}

void PutCell(int y, int x, wchar_t ch, attr_t attr, short pair) {
  wchar_t text[2] = {ch, L'\0'};
  cchar_t cc;
  setcchar(&cc, text, attr, pair, nullptr);
  mvadd_wch(y, x, &cc);
}

// The cursor shape: DECSCUSR where the terminal description has it, or on the terminal
// families known to take it; nothing elsewhere, so no stray bytes reach an old terminal.
void ChooseCursorShape(Terminal& t) {
  char name[] = "Ss";
  char reset[] = "Se";
  char* ss = tigetstr(name);
  if (ss && ss != reinterpret_cast<char*>(-1)) {
    const char* on = tiparm(ss, 4);
    if (on) t.cursorOn = on;
    char* se = tigetstr(reset);
    if (se && se != reinterpret_cast<char*>(-1)) t.cursorOff = se;
    else t.cursorOff = "\033[0 q";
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

void WriteRaw(const Terminal& t, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(t.outFd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

bool TooSmall() { return LINES < kShownRows || COLS < kCols; }

void ShowTooSmall() {
  erase();
  std::string msg = "TOMOSU needs a terminal of at least 80 x 24 (now " + std::to_string(COLS) +
                    "x" + std::to_string(LINES) + ")";
  mvaddnstr(0, 0, msg.c_str(), static_cast<int>(msg.size()));
}

// One code point of a glyph LookAt produced.
wchar_t GlyphChar(const std::string& glyph) {
  size_t i = 0;
  char32_t cp = NextCodePoint(glyph, i);
  return static_cast<wchar_t>(cp);
}

void DrawModel(Terminal& t, const Screen& s) {
  static const wchar_t kWideSubstitute = L'\xFF1F';  // fullwidth question mark
  const bool wideSubstituteFits = wcwidth(kWideSubstitute) == 2;
  // Row 25 holds no text, but the lower edge of every prompt box on row 24 runs through
  // it: a terminal with room for it shows it.
  const int rows = LINES > kShownRows ? kRows : kShownRows;
  for (int row = 1; row <= rows; ++row) {
    bool covered = false;  // the cell is the right half of a glyph drawn two cells wide
    for (int col = 1; col <= kCols; ++col) {
      CellLook look = LookAt(s, row, col);
      const int y = row - 1, x = col - 1;
      attr_t attr;
      short pair;
      bool visible = CellStyle(t, look.fg, look.bg, attr, pair);
      if (look.glyph.empty()) {
        // Right half of a double-byte character: a wide glyph already covers it; after a
        // narrow one it is a blank cell of its own.
        if (!covered) PutCell(y, x, L' ', attr, pair);
        covered = false;
        continue;
      }
      covered = false;
      wchar_t ch = GlyphChar(look.glyph);
      int width = wcwidth(ch);
      // Nothing that is not a printable character of known width reaches the terminal.
      if (ch < 0x20 || (ch >= 0x7F && ch < 0xA0)) width = -1;
      if (!visible) {
        ch = L' ';
        width = 1;
      }
      if (look.wideGlyph && col < kCols) {
        if (width == 2) {
          PutCell(y, x, ch, attr, pair);
          covered = true;
        } else if (width == 1) {
          PutCell(y, x, ch, attr, pair);
        } else if (wideSubstituteFits) {
          PutCell(y, x, kWideSubstitute, attr, pair);
          covered = true;
        } else {
          PutCell(y, x, L'?', attr, pair);
        }
      } else {
        PutCell(y, x, width == 1 ? ch : L'?', attr, pair);
      }
    }
  }
  int row = s.row < 1 ? 1 : s.row > kShownRows ? kShownRows : s.row;
  int col = s.col < 1 ? 1 : s.col > kCols ? kCols : s.col;
  move(row - 1, col - 1);
}

void Repaint(Terminal& t, const Screen& s) {
  if (t.redrawAll) {
    erase();
    clearok(curscr, TRUE);
  }
  if (TooSmall()) {
    ShowTooSmall();
    // The model is drawn whole once the terminal is large enough again.
    t.redrawAll = true;
  } else {
    DrawModel(t, s);
    t.redrawAll = false;
  }
  refresh();
}

void QuerySize(Terminal& t) {
  winsize ws{};
  if (ioctl(t.outFd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
    resizeterm(ws.ws_row, ws.ws_col);
  t.redrawAll = true;
}

}  // namespace

TerminalKey MapTerminalKey(bool isKeyCode, unsigned code, std::string& raw) {
  raw.clear();
  auto extended = [&raw](int c) {
    raw.push_back('\0');
    raw.push_back(static_cast<char>(c));
    return TerminalKey::Key;
  };
  if (isKeyCode) {
    if (code >= static_cast<unsigned>(KEY_F(1)) && code <= static_cast<unsigned>(KEY_F(10)))
      return extended(59 + static_cast<int>(code - KEY_F(1)));
    switch (code) {
      case KEY_UP: return extended(72);
      case KEY_LEFT: return extended(75);
      case KEY_RIGHT: return extended(77);
      case KEY_DOWN: return extended(80);
      // HELP, CLR and the ROLL keys sit on End, Home and the page keys; the keypad's
      // corner keys and the Find/Select keys of VT220-style terminals are the same keys.
      case KEY_HOME: case KEY_A1: case KEY_FIND: return extended(71);
      case KEY_END: case KEY_C1: case KEY_SELECT: return extended(79);
      case KEY_NPAGE: case KEY_C3: return extended(81);
      case KEY_PPAGE: case KEY_A3: return extended(73);
      case KEY_IC: return extended(82);
      case KEY_DC: return extended(83);
      case KEY_BACKSPACE: raw = "\x08"; return TerminalKey::Key;
      case KEY_ENTER: raw = "\r"; return TerminalKey::Key;
      default: return TerminalKey::Drop;
    }
  }
  if (code == '\r' || code == '\n') {
    raw = "\r";
    return TerminalKey::Key;
  }
  if (code == 0x7F || code == 0x08) {
    raw = "\x08";
    return TerminalKey::Key;
  }
  // A lone zero byte would read as the start of an extended key.
  if (code == 0) return TerminalKey::Drop;
  if (code < 0x80) {
    raw.push_back(static_cast<char>(code));
    return TerminalKey::Key;
  }
  if (code < 0xA0) return TerminalKey::Drop;  // C1 controls
  if (!CodePointToSjis(static_cast<char32_t>(code), raw)) {
    raw.clear();
    return TerminalKey::Beep;
  }
  return TerminalKey::Key;
}

TerminalKey MapEscapeSequence(std::string_view seq, std::string& raw) {
  raw.clear();
  auto extended = [&raw](int c) {
    raw.push_back('\0');
    raw.push_back(static_cast<char>(c));
    return TerminalKey::Key;
  };
  if (seq.size() < 2 || (seq[0] != '[' && seq[0] != 'O')) return TerminalKey::Drop;
  const char final = seq.back();
  // Keys held with Shift, Ctrl or Alt (a modifier after ';') are not keys of the table,
  // as they are not where the terminal description names them.
  if (seq.find(';') != std::string_view::npos) return TerminalKey::Drop;
  int number = 0;
  for (size_t i = 1; i < seq.size() && seq[i] >= '0' && seq[i] <= '9'; ++i)
    number = number * 10 + (seq[i] - '0');
  switch (final) {
    case 'A': return extended(72);
    case 'B': return extended(80);
    case 'C': return extended(77);
    case 'D': return extended(75);
    case 'H': return extended(71);
    case 'F': return extended(79);
    case 'P': return extended(59);
    case 'Q': return extended(60);
    case 'R': return extended(61);
    case 'S': return extended(62);
    case 'M':
      if (seq[0] == 'O') {
        raw = "\r";  // Enter on the keypad
        return TerminalKey::Key;
      }
      return TerminalKey::Drop;
    case '~':
      switch (number) {
        case 1: case 7: return extended(71);
        case 4: case 8: return extended(79);
        case 2: return extended(82);
        case 3: return extended(83);
        case 5: return extended(73);
        case 6: return extended(81);
        case 11: case 12: case 13: case 14: case 15: return extended(59 + number - 11);
        case 17: case 18: case 19: case 20: case 21: return extended(64 + number - 17);
        default: return TerminalKey::Drop;
      }
    default: return TerminalKey::Drop;
  }
}

std::string AltDigitKey(unsigned code) {
  if (code < '0' || code > '9') return {};
  int n = code == '0' ? 10 : static_cast<int>(code - '0');
  return std::string{'\0', static_cast<char>(58 + n)};
}

Terminal* TerminalOpen(std::string& error) {
  if (!UseUtf8Locale()) {
    error = "TOMOSU needs a UTF-8 locale for the terminal (none is installed: try LANG=C.UTF-8)";
    return nullptr;
  }
  auto t = std::make_unique<Terminal>();
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    t->in = stdin;
    t->out = stdout;
    t->inFd = STDIN_FILENO;
    t->outFd = STDOUT_FILENO;
  } else {
    t->tty = std::fopen("/dev/tty", "r+e");
    if (!t->tty) {
      error = "TOMOSU needs a terminal: input and output are not one "
              "(for scripted runs use --keys FILE --headless)";
      return nullptr;
    }
    t->in = t->out = t->tty;
    t->inFd = t->outFd = fileno(t->tty);
  }
  const char* term = std::getenv("TERM");
  if (!term || !*term) {
    error = "TOMOSU needs the terminal type in TERM";
    if (t->tty) std::fclose(t->tty);
    return nullptr;
  }
  t->screen = newterm(nullptr, t->out, t->in);
  if (!t->screen) {
    error = std::string("TOMOSU cannot use the terminal type TERM=") + term;
    if (t->tty) std::fclose(t->tty);
    return nullptr;
  }
  set_term(t->screen);
  raw();
  noecho();
  nonl();  // Enter must arrive as 13
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  nodelay(stdscr, TRUE);
  set_escdelay(25);
  curs_set(1);
  SetUpColours(*t);
  ChooseCursorShape(*t);
  QuerySize(*t);
  refresh();
  WriteRaw(*t, t->cursorOn);
  return t.release();
}

void TerminalClose(Terminal* t) {
  if (!t) return;
  if (t->screen) {
    set_term(t->screen);
    if (!t->ended) endwin();
    WriteRaw(*t, t->cursorOff);
    delscreen(t->screen);
    t->screen = nullptr;
  }
  if (t->tty) std::fclose(t->tty);
  delete t;
}

void TerminalPresent(Terminal* t, const Screen& s) {
  if (!t || t->ended) return;
  Repaint(*t, s);
}

int TerminalInputFd(const Terminal* t) { return t ? t->inFd : -1; }

bool TerminalReadKey(Terminal* t, std::string& raw) {
  if (!t || t->ended) return false;
  // Keys the terminal library has already taken in are not visible to poll(2), so every
  // key it holds is looked at before giving up.
  for (;;) {
    wint_t ch = 0;
    int got = get_wch(&ch);
    if (got == ERR) return false;
    bool isKeyCode = got == KEY_CODE_YES;
    if (isKeyCode && ch == KEY_RESIZE) {
      t->redrawAll = true;
      continue;
    }
    if (!isKeyCode && ch == 27) {
      // What arrived together with the escape: an Alt+digit, or a sequence the terminal
      // description does not know. An escape on its own comes after the escape delay.
      wint_t next = 0;
      int more = get_wch(&next);
      if (more == OK) {
        std::string alt = AltDigitKey(static_cast<unsigned>(next));
        if (!alt.empty()) {
          raw = alt;
          return true;
        }
        if (next == '[' || next == 'O') {
          std::string seq(1, static_cast<char>(next));
          // CSI: parameters up to a final byte; SS3: one byte.
          while (seq.size() < 16) {
            wint_t b = 0;
            if (get_wch(&b) != OK) break;
            seq.push_back(b < 0x80 ? static_cast<char>(b) : '?');
            if (seq[0] == 'O' || (b >= 0x40 && b <= 0x7E)) break;
          }
          if (MapEscapeSequence(seq, raw) == TerminalKey::Key) return true;
          continue;
        }
        unget_wch(static_cast<wchar_t>(next));
      } else if (more == KEY_CODE_YES) {
        ungetch(static_cast<int>(next));
      }
      raw = "\x1b";
      return true;
    }
    switch (MapTerminalKey(isKeyCode, static_cast<unsigned>(ch), raw)) {
      case TerminalKey::Key: return true;
      case TerminalKey::Beep: beep(); break;
      case TerminalKey::Drop: break;
    }
  }
}

void TerminalResized(Terminal* t, const Screen& s) {
  if (!t || t->ended) return;
  QuerySize(*t);
  Repaint(*t, s);
}

void TerminalBeep(Terminal* t) {
  if (!t || t->ended) return;
  beep();
}

void TerminalSuspend(Terminal* t) {
  if (!t || t->ended) return;
  def_prog_mode();
  endwin();
  WriteRaw(*t, t->cursorOff);
  t->ended = true;
}

void TerminalResume(Terminal* t, const Screen& s) {
  if (!t || !t->ended) return;
  reset_prog_mode();
  t->ended = false;
  // The other program may have changed anything on the terminal, its size included.
  QuerySize(*t);
  Repaint(*t, s);
  WriteRaw(*t, t->cursorOn);
}
