// The console: the screen model together with where it is shown (a terminal, or nowhere)
// and where keys come from (the terminal, a key file, or a test's list). Each program owns
// one for its whole run.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/pace.h"
#include "platform/screen.h"

struct Terminal;  // the ncurses presenter and keyboard (terminal.cpp)

// Job: a command-line job (an export, an import, a printout from a script), with no keys
// at all: whatever would wait for one ends the program instead.
enum class KeySourceKind { Terminal, Script, Test, Job };

struct KeySource {
  KeySourceKind kind = KeySourceKind::Test;
  std::vector<std::string> keys;  // raw keys of a key file or a test, in order
  size_t next = 0;                // the next unread one
  std::string path;               // the key file, handed on to the next program
  // Test keyboard only: the keys that the looks of long work find, one per real look (ESC
  // stopping a scan). Key files never feed those looks.
  std::deque<std::string> waiting;
};

struct ConsoleOptions {
  std::string keyFile;   // --keys FILE
  size_t keysFrom = 0;   // --keys-from N: how many keys of the file an earlier program used
  bool headless = false; // --headless
};

struct Console {
  Screen screen;
  Terminal* terminal = nullptr;  // null when nothing is drawn (headless, tests)
  KeySource keys;
  int signalFd = -1;             // SIGTERM, SIGHUP, SIGWINCH arrive here
  int64_t lastFlushNs = 0;
  Pace pace;                     // of the long work running (platform/pace.h)
  int beeps = 0;                 // how often the program beeped (tests read it)
  bool redraw = false;           // the next flush draws every cell (Ctrl+L)
  std::string jobFile;           // a command-line job: the file its messages name
  const char* program = "tomosu";  // the program's own name, which those messages start with
  // Said on standard error with a failure that ends the program, after the terminal is
  // restored: what a job has done already, why a module could not be loaded.
  std::string failureNote;
  // The locked catalogue, handed on to the program started in this one's place, so that
  // the session keeps the directory across the hand-over (-1: none).
  int lockFd = -1;
  // The text cells as they stood when a key was last awaited: what --headless prints. Kept
  // as cells, a plain copy at every key; AwaitedRowText turns a row into text when asked.
  std::array<std::array<Cell, kCols>, kRows> awaited{};
  bool awaitedValid = false;
  // Tests only: the whole model as it stood when a key was last awaited, so that a test
  // can look at a prompt box that is gone once the prompt has returned.
  std::shared_ptr<Screen> awaitedScreen;
};

// Row r (1-25) of the screen as it stood when a key was last awaited, as UTF-8 text with
// its trailing blanks.
std::string AwaitedRowText(const Console& c, int row);

// The key file notation: UTF-8 text types characters (line ends are ignored, so a script
// may be laid out on lines); {NAME} is a key of the key table ({RETURN} {RET} {ESC} {F1}
// ... {F10} {↑} {↓} {←} {→} {UP} {DOWN} {HELP} {CLR} {INS} {DEL} {BS} {TAB} {CTRL-C}
// {CTRL-E}); {{ types a brace. Characters code page 932 cannot hold are an error.
bool ParseKeyScript(std::string_view utf8, std::vector<std::string>& keys, std::string& error);

// Starts the console: the terminal (or headless), the key source and the signal handling.
bool ConsoleOpen(Console& c, const ConsoleOptions& options, std::string& error);
// A console for tests: nothing drawn, keys from the list.
void ConsoleOpenTest(Console& c, std::vector<std::string> keys);
// A console for a command-line job on `file`: nothing drawn, no keys. A question the job
// would ask ends the program with status 1, its text on standard error after the file.
void ConsoleOpenJob(Console& c, std::string file);
// Restores the terminal. Safe to call more than once.
void ConsoleClose(Console& c);

// Ends the program: restores the terminal, prints the awaited screen when headless and
// exits with the status.
[[noreturn]] void EndProgram(Console& c, int status);

// Blocks until a raw key arrives (no CPU while waiting): nothing, one byte, 0 plus a code,
// or the two bytes of a double-byte character. The screen is shown first. When a key file
// runs out the program ends with status 3.
std::string AwaitKey(Console& c);
// Takes one waiting key without waiting, and the signals that have arrived: from the
// terminal what it has delivered, from the test keyboard the next of its waiting keys; a
// key file has none. False when there is none. Long work reads it through its pace.
bool TakeWaitingKey(Console& c, std::string& raw);

void Beep(Console& c);
// Shows the model now (long work with a visible step, e.g. progress).
void ConsoleFlush(Console& c);

// Around a program run on the terminal (co-process): the terminal is given back to the
// shell and taken again afterwards, redrawn whole.
void ConsoleSuspend(Console& c);
void ConsoleResume(Console& c);

// The hand-over: the program started in this one's place gets the terminal as it is (no
// flash of the shell's screen) and the locked catalogue. ConsoleTakeBack when it could not
// be started.
void ConsoleHandOver(Console& c);
void ConsoleTakeBack(Console& c);
// After a command ran on the suspended terminal: its output stays until a key is pressed
// (one line says so). Nothing to wait for when the keys come from a file.
void ConsoleAfterCommand(Console& c);
// The catalogue descriptor a program started at the hand-over got locked from the one
// before, taken only when it is that file (`name`, read and write); -1 when none.
int InheritedLockFd(const std::string& name);

// The console options for a program started in this one's place, so that a key file goes
// on with its next unread key and headless stays headless.
std::vector<std::string> HandOverArguments(const Console& c);

// Signals are blocked while the console runs and read through signalFd; a child process
// must start with them unblocked.
void UnblockSignals();
// Blocks them again, when a program that was to replace this one could not be started.
void BlockSignals();
