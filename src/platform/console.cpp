#include "platform/console.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/file_calls.h"
#include "platform/files.h"
#include "platform/hand_over.h"
#include "platform/key_table.h"
#include "platform/sjis.h"
#include "platform/terminal.h"

namespace {

// Signals that would end the program at once, leaving the terminal raw: they are read
// through the signal descriptor instead, and the program ends after restoring it.
constexpr int kFatalSignals[] = {SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO, SIGPWR};

sigset_t HandledSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGTERM, SIGHUP, SIGWINCH, SIGINT, SIGQUIT, SIGTSTP, SIGCONT}) sigaddset(&set, sig);
  for (int sig : kFatalSignals) sigaddset(&set, sig);
  return set;
}

// Ctrl+Z, or a stop sent from outside: the terminal goes back to the shell, the program
// (with the group it was started in, as a shell expects) stops, and on fg it is redrawn.
void Stop(Console& c) {
  if (c.terminal) TerminalSuspend(c.terminal);
  std::fflush(nullptr);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  signal(SIGTSTP, SIG_DFL);
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  kill(0, SIGTSTP);
  sigprocmask(SIG_BLOCK, &tstp, nullptr);
  // The continue signal that woke the program is answered here: one redraw, not two.
  sigset_t cont;
  sigemptyset(&cont);
  sigaddset(&cont, SIGCONT);
  timespec none{0, 0};
  while (sigtimedwait(&cont, nullptr, &none) > 0) {
  }
  if (c.terminal) {
    TerminalResume(c.terminal);
    c.screen.changed = true;
  }
}

// Returns after a signal that ends the program has been taken care of; true for a resize.
bool TakeSignal(Console& c) {
  signalfd_siginfo info;
  ssize_t n = read(c.signalFd, &info, sizeof info);
  if (n != sizeof info) return false;
  const int sig = static_cast<int>(info.ssi_signo);
  if (sig == SIGWINCH || sig == SIGCONT) {
    // A new size, or back from a stop the program could not see (SIGSTOP): draw anew.
    if (c.terminal) {
      TerminalResized(c.terminal);
      c.screen.changed = true;
    }
    return true;
  }
  if (sig == SIGTSTP) {
    Stop(c);
    return true;
  }
  for (int fatal : kFatalSignals) {
    if (sig != fatal) continue;
    // The terminal first, then the end the signal means.
    ConsoleClose(c);
    std::fflush(nullptr);
    signal(sig, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, sig);
    sigprocmask(SIG_UNBLOCK, &one, nullptr);
    raise(sig);
    std::_Exit(128 + sig);
  }
  // SIGTERM, SIGHUP (and SIGINT, SIGQUIT sent from outside): end as Ctrl+C does.
  EndProgram(c, 0);
}

void Snapshot(Console& c) {
  // Only a run that draws nowhere prints it; a terminal shows the screen itself.
  if (c.terminal) return;
  if (c.keys.kind == KeySourceKind::Test) c.awaitedScreen = std::make_shared<Screen>(c.screen);
  c.awaited = c.screen.text;
  c.awaitedValid = true;
}

}  // namespace

bool ParseKeyScript(std::string_view s, std::vector<std::string>& keys, std::string& error) {
  keys.clear();
  for (size_t i = 0; i < s.size();) {
    if (s[i] == '\r' || s[i] == '\n') {
      ++i;
      continue;
    }
    if (s[i] == '{') {
      if (i + 1 < s.size() && s[i + 1] == '{') {
        keys.emplace_back("{");
        i += 2;
        continue;
      }
      size_t close = s.find('}', i + 1);
      if (close == std::string_view::npos) {
        error = "unclosed { in key file";
        return false;
      }
      std::string_view name = s.substr(i + 1, close - i - 1);
      const KeyTableEntry* key = KeyOfName(name);
      if (!key) {
        error = "unknown key {" + std::string(name) + "} in key file";
        return false;
      }
      keys.push_back(RawKey(key->key));
      i = close + 1;
      continue;
    }
    size_t start = i;
    char32_t cp = NextCodePoint(s, i);
    std::string raw;
    if (!CodePointToSjis(cp, raw)) {
      error = "key file character '" + std::string(s.substr(start, i - start)) +
              "' has no Shift-JIS form";
      return false;
    }
    keys.push_back(raw);
  }
  return true;
}

void UnblockSignals() {
  sigset_t set = HandledSignals();
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void BlockSignals() {
  sigset_t set = HandledSignals();
  sigprocmask(SIG_BLOCK, &set, nullptr);
}

bool ConsoleOpen(Console& c, const ConsoleOptions& options, std::string& error) {
  if (!options.keyFile.empty()) {
    std::string text;
    // The key file's name comes from the command line: it is already the system's name.
    FILE* f = std::fopen(options.keyFile.c_str(), "rb");
    if (!f) {
      error = "cannot read key file " + options.keyFile + ": " + std::strerror(errno);
      return false;
    }
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
    if (!ParseKeyScript(text, c.keys.keys, error)) return false;
    c.keys.kind = KeySourceKind::Script;
    c.keys.path = options.keyFile;
    c.keys.next = std::min(options.keysFrom, c.keys.keys.size());
  } else {
    c.keys.kind = KeySourceKind::Terminal;
  }
  SetPace(c.pace, false);
  // A write past a file-size limit or into a pipe whose reader has gone fails with an
  // error that the error handler reports, instead of killing the program unseen.
  signal(SIGXFSZ, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
  BlockSignals();
  sigset_t set = HandledSignals();
  c.signalFd = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
  if (!options.headless) {
    c.terminal = TerminalOpen(error);
    if (!c.terminal) return false;
  }
  return true;
}

void ConsoleOpenTest(Console& c, std::vector<std::string> keys) {
  c.keys.kind = KeySourceKind::Test;
  c.keys.keys = std::move(keys);
  c.keys.next = 0;
  SetPace(c.pace, true);
}

void ConsoleOpenJob(Console& c, std::string file) {
  c.keys.kind = KeySourceKind::Job;
  c.keys.keys.clear();
  c.keys.next = 0;
  c.jobFile = std::move(file);
  SetPace(c.pace, false);
}

void ConsoleClose(Console& c) {
  if (c.terminal) {
    TerminalClose(c.terminal);
    c.terminal = nullptr;
  }
  if (c.signalFd >= 0) {
    close(c.signalFd);
    c.signalFd = -1;
  }
}

std::string AwaitedRowText(const Console& c, int row) {
  std::string bytes;
  bytes.reserve(kCols);
  for (const Cell& cell : c.awaited[static_cast<size_t>(row - 1)])
    bytes.push_back(static_cast<char>(cell.byte));
  return SjisToUtf8(bytes);
}

void EndProgram(Console& c, int status) {
  bool headless = c.terminal == nullptr && c.keys.kind == KeySourceKind::Script;
  ConsoleClose(c);
  if (c.keys.kind == KeySourceKind::Test) {
    // A test's program ends inside a death test: the screen goes to stderr, where the
    // test can match it.
    for (int r = 1; r < kRows; ++r) {
      std::string line = ScreenRowText(c.screen, r);
      while (!line.empty() && line.back() == ' ') line.pop_back();
      std::fprintf(stderr, "%s\n", line.c_str());
    }
  }
  if (headless) {
    if (!c.awaitedValid) Snapshot(c);
    std::string out;
    // Row 25 is never written; the screen a user sees is rows 1-24.
    for (int r = 0; r < kRows - 1; ++r) {
      std::string line = AwaitedRowText(c, r + 1);
      while (!line.empty() && line.back() == ' ') line.pop_back();
      out += line;
      out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
  }
  std::fflush(stdout);
  std::exit(status);
}

void ConsoleFlush(Console& c) {
  if (c.terminal && (c.screen.changed || c.redraw)) {
    if (c.redraw) TerminalRedrawAll(c.terminal);
    c.redraw = false;
    TerminalPresent(c.terminal, c.screen);
    c.screen.changed = false;
  }
  c.lastFlushNs = MonotonicNs();
}

namespace {

// Takes the signals that have come, without waiting for one.
void TakeWaitingSignals(Console& c) {
  if (c.signalFd < 0) return;
  pollfd p{c.signalFd, POLLIN, 0};
  while (poll(&p, 1, 0) > 0) TakeSignal(c);
}

// A command-line job that comes to a question: nobody is there to answer, so the question,
// whose row the cursor is on, is the message it ends with.
[[noreturn]] void EndUnanswered(Console& c) {
  std::string text = AwaitedRowText(c, c.screen.row);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  size_t from = text.find_first_not_of(' ');
  std::fprintf(stderr, "%s: %s: %s\n", c.program, c.jobFile.c_str(), from == std::string::npos ? "" : text.c_str() + from);
  EndProgram(c, 1);
}

// The next key of a key file or a test; the end of the keys ends the program.
std::string NextScriptedKey(Console& c) {
  if (c.terminal) ConsoleFlush(c);
  TakeWaitingSignals(c);
  if (c.keys.next >= c.keys.keys.size()) EndProgram(c, 3);
  return c.keys.keys[c.keys.next++];
}

// Whether a key read from the terminal goes to the screen; the keys of the terminal itself
// (Ctrl+L, Ctrl+Z) and any key on a terminal too small to show the screen do not.
bool KeyForTheScreen(Console& c, const std::string& raw) {
  if (IsKey(raw, Key::CtrlC) || IsKey(raw, Key::CtrlE)) return true;  // the way out works on any screen
  if (TerminalTooSmall(c.terminal)) {
    // The user cannot see the screen the key would act on.
    Beep(c);
    return false;
  }
  if (IsKey(raw, Key::CtrlL)) {  // Ctrl+L: the terminal is drawn anew
    c.redraw = true;
    ConsoleFlush(c);
    return false;
  }
  if (IsKey(raw, Key::CtrlZ)) {  // Ctrl+Z
    Stop(c);
    return false;
  }
  return true;
}

// Shows the screen and waits for the terminal's input or a signal; a terminal that has
// gone away ends the program.
void WaitForInput(Console& c) {
  ConsoleFlush(c);
  pollfd p[2] = {{TerminalInputFd(c.terminal), POLLIN, 0}, {c.signalFd, POLLIN, 0}};
  int n = poll(p, c.signalFd >= 0 ? 2 : 1, TerminalWaitMs(c.terminal));
  if (n < 0 && errno != EINTR) EndProgram(c, 1);
  if (n > 0 && (p[1].revents & POLLIN)) TakeSignal(c);
  if (n > 0 && (p[0].revents & (POLLHUP | POLLERR)) && !(p[0].revents & POLLIN)) EndProgram(c, 0);
}

}  // namespace

std::string AwaitKey(Console& c) {
  Snapshot(c);
  if (c.keys.kind == KeySourceKind::Job) EndUnanswered(c);
  if (c.keys.kind != KeySourceKind::Terminal) return NextScriptedKey(c);
  for (;;) {
    std::string raw;
    if (TerminalReadKey(c.terminal, raw)) {
      if (KeyForTheScreen(c, raw)) return raw;
      continue;
    }
    WaitForInput(c);
  }
}

bool TakeWaitingKey(Console& c, std::string& raw) {
  raw.clear();
  TakeWaitingSignals(c);
  switch (c.keys.kind) {
    case KeySourceKind::Terminal:
      return TerminalReadKey(c.terminal, raw);
    case KeySourceKind::Test:
      if (c.keys.waiting.empty()) return false;
      raw = std::move(c.keys.waiting.front());
      c.keys.waiting.pop_front();
      return true;
    case KeySourceKind::Script:
    case KeySourceKind::Job:
      break;
  }
  return false;
}

void Beep(Console& c) {
  ++c.beeps;
  if (c.terminal) TerminalBeep(c.terminal);
}

void ConsoleSuspend(Console& c) {
  if (c.terminal) TerminalSuspend(c.terminal);
}

void ConsoleResume(Console& c) {
  if (c.terminal) {
    TerminalResume(c.terminal);
    c.screen.changed = true;
  }
}

void ConsoleHandOver(Console& c) {
  if (c.terminal) TerminalHandOver(c.terminal);
  if (c.lockFd >= 0) {
    // The descriptor stays open across the exec, and with it the lock.
    int flags = fcntl(c.lockFd, F_GETFD);
    if (flags >= 0) fcntl(c.lockFd, F_SETFD, flags & ~FD_CLOEXEC);
    setenv(kLockFdVariable, std::to_string(c.lockFd).c_str(), 1);
  }
}

void ConsoleTakeBack(Console& c) {
  if (c.lockFd >= 0) {
    int flags = fcntl(c.lockFd, F_GETFD);
    if (flags >= 0) fcntl(c.lockFd, F_SETFD, flags | FD_CLOEXEC);
    unsetenv(kLockFdVariable);
  }
  if (c.terminal) {
    TerminalTakeBack(c.terminal);
    c.screen.changed = true;
  }
}

void ConsoleAfterCommand(Console& c) {
  if (!c.terminal || c.keys.kind != KeySourceKind::Terminal) return;
  // What the command printed stays readable until the user has seen it.
  static const char kPrompt[] = "\r\n何かキーを押してください";
  std::fflush(nullptr);
  TerminalWaitAnyKey(c.terminal, kPrompt);
}

int InheritedLockFd(const std::string& name) {
  const char* value = std::getenv(kLockFdVariable);
  if (!value) return -1;
  std::string text = value;
  unsetenv(kLockFdVariable);  // never handed further by accident (a co-process)
  char* end = nullptr;
  long fd = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || fd < 3 || fd > 1 << 20) return -1;
  // Only the catalogue of this directory, open for reading and writing, is taken.
  struct stat held, here;
  int flags = fcntl(static_cast<int>(fd), F_GETFL);
  if (flags < 0 || (flags & O_ACCMODE) != O_RDWR || FileOs().fstat(static_cast<int>(fd), &held) != 0 ||
      FileOs().fstatat(AT_FDCWD, OsName(name).c_str(), &here, 0) != 0 || held.st_dev != here.st_dev || held.st_ino != here.st_ino)
    return -1;
  fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
  return static_cast<int>(fd);
}

std::vector<std::string> HandOverArguments(const Console& c) {
  std::vector<std::string> args;
  if (c.keys.kind == KeySourceKind::Script) {
    args = {"--keys", c.keys.path, "--keys-from", std::to_string(c.keys.next)};
    if (!c.terminal) args.push_back("--headless");
  }
  return args;
}
