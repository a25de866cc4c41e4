// The programs as a session on a real terminal (a pseudo-terminal here): keys while the
// terminal is too small, the way out on a fatal signal, the lock handed on at the
// hand-over, the failures that signals used to hide, --help and --version.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/programs.h"
#include "support/pty_run.h"
#include "support/test_ui.h"

namespace {

const std::string kBin = TOMOSU_BIN_DIR;

TEST(Session, KeysWhileTheTerminalIsTooSmallAreDroppedWithABeep) {
  DemoDir demo;
  PtyRun run(10, 40);
  ASSERT_TRUE(run.ReadUntil("needs 80x24")) << run.out;
  // RETURN would open card 1 on the hidden main menu.
  run.out.clear();
  run.Send("\r");
  ASSERT_TRUE(run.ReadUntil("\a")) << run.out;
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  ioctl(run.master, TIOCSWINSZ, &ws);
  ASSERT_TRUE(run.ReadUntil("V2.21")) << run.out;
  run.ReadUntil("never comes", 300);
  EXPECT_EQ(run.out.find("検索文字"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("処理選択"), std::string::npos) << run.out;
  // Ctrl+C ends the program on any screen, also while too small.
  ws.ws_row = 10;
  ioctl(run.master, TIOCSWINSZ, &ws);
  ASSERT_TRUE(run.ReadUntil("needs 80x24")) << run.out;
  run.Send("\x03");
  int status = run.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(Session, AFatalSignalRestoresTheTerminalFirst) {
  for (int sig : {SIGUSR1, SIGALRM, SIGXCPU, SIGVTALRM}) {
    DemoDir demo;
    PtyRun run(25, 80);
    ASSERT_TRUE(run.ReadUntil("V2.21")) << run.out;
    termios modes{};
    ASSERT_EQ(tcgetattr(run.master, &modes), 0);
    EXPECT_FALSE(modes.c_lflag & ICANON);  // raw while it runs
    kill(run.pid, sig);
    int status = run.Wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << sig << " " << status;
    ASSERT_EQ(tcgetattr(run.master, &modes), 0);
    EXPECT_TRUE(modes.c_lflag & ICANON) << sig;
    EXPECT_TRUE(modes.c_lflag & ECHO) << sig;
    run.ReadUntil("\033[?1049l", 1000);
    EXPECT_NE(run.out.find("\033[?1049l"), std::string::npos) << sig;  // back to the shell's screen
  }
}

TEST(Session, CtrlLRedrawsTheWholeScreen) {
  DemoDir demo;
  PtyRun run(25, 80);
  ASSERT_TRUE(run.ReadUntil("V2.21")) << run.out;
  run.ReadUntil("never comes", 200);
  run.out.clear();
  run.Send("\x0c");
  EXPECT_TRUE(run.ReadUntil("カード一覧")) << run.out;
  // The clear goes before the text, so it has mostly arrived with it already.
  EXPECT_TRUE(run.out.find("\033[H\033[2J") != std::string::npos || run.ReadUntil("\033[H\033[2J")) << run.out;
  run.Send("\x03");
  run.Wait();
}

// The program started at a hand-over takes the lock the session holds on the catalogue
// descriptor it inherits: no other program can slip in between. A descriptor of another
// file is not taken.
TEST(Session, TheLockIsHandedOnAcrossTheExec) {
  TempDir dir;
  WriteBytes("keys.txt", "{ESC}{RET}");
  WriteBytes("OTHER", "x");
  struct Case {
    const char* file;
    int status;
  };
  const Case cases[] = {{"TOMOSU.FMR", 0}, {"OTHER", 2}};
  for (const Case& c : cases) {
    int held = open("TOMOSU.FMR", O_RDWR | O_CREAT, 0644);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    int passed = std::string(c.file) == "TOMOSU.FMR" ? held : open(c.file, O_RDWR);
    pid_t pid = fork();
    if (pid == 0) {
      setenv("TOMOSU_LOCK_FD", std::to_string(passed).c_str(), 1);
      int out = open("/dev/null", O_WRONLY);
      dup2(out, 1);
      dup2(out, 2);
      std::string program = kBin + "/tomosu";
      execl(program.c_str(), "tomosu", "--keys", "keys.txt", "--headless", static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status) << c.file << " " << status;
    if (passed != held) close(passed);
    close(held);
  }
}

// Run in a child: what the body returns is the exit status; a signal shows as one.
int InChild(int (*body)()) {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

TEST(Session, WritesPastAFileSizeLimitOrIntoAClosedPipeFailWithAnError) {
  TempDir dir;
  WriteBytes("keys.txt", "{ESC}");
  int status = InChild([] {
    Console c;
    ConsoleOptions options;
    options.keyFile = "keys.txt";
    options.headless = true;
    std::string error;
    if (!ConsoleOpen(c, options, error)) return 10;
    rlimit limit{100, 100};
    setrlimit(RLIMIT_FSIZE, &limit);
    File f;
    if (FileOpen(f, "BIG.DAT", OpenMode::Create) != kOk) return 11;
    std::string bytes(1000, 'x');
    if (FileWriteAt(f, 0, bytes.data(), bytes.size()) != kDiskFull) return 12;
    int fds[2];
    if (pipe(fds) != 0) return 13;
    close(fds[0]);
    File pipeEnd;
    pipeEnd.fd = fds[1];
    if (FileWriteAt(pipeEnd, 0, bytes.data(), 10) == kOk) return 14;
    return 0;
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

TEST(Session, ACommandsOutputGoesToStandardErrorWhenHeadless) {
  TempDir dir;
  int status = InChild([] {
    if (!freopen("out.txt", "w", stdout) || !freopen("err.txt", "w", stderr)) return 10;
    Console c;
    ConsoleOpenTest(c, {});
    int exitStatus = -1;
    return RunShellCommand(c, "echo seen", exitStatus) == 0 && exitStatus == 0 ? 0 : 11;
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(ReadBytes("out.txt"), "");
  EXPECT_EQ(ReadBytes("err.txt"), "seen\n");
}

TEST(Session, HelpAndVersionTouchNothing) {
  TempDir dir;
  struct Case {
    const char* program;
    const char* option;
    const char* expect;
  };
  const Case cases[] = {
      {"tomosu", "--help", "Usage: tomosu"},   {"tomosu", "--version", "tomosu (TOMOSU for Linux) 2.21"},
      {"tomosovl", "--help", "Usage: tomosovl"}, {"tomosovl", "--version", "tomosovl (TOMOSU for Linux) 2.21"},
  };
  for (const Case& c : cases) {
    // No terminal: standard input and output are files.
    std::string command = kBin + "/" + c.program + " " + c.option + " </dev/null >answer.txt 2>&1";
    int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.program << c.option;
    std::string answer = ReadBytes("answer.txt");
    EXPECT_EQ(answer.rfind(c.expect, 0), 0u) << answer;
    std::filesystem::remove("answer.txt");
    EXPECT_TRUE(std::filesystem::is_empty(".")) << c.program << " " << c.option << " made a file";
  }
  std::string help = [] {
    std::system((kBin + "/tomosu --help >help.txt").c_str());
    return ReadBytes("help.txt");
  }();
  for (const char* part : {"--keys", "--headless", "TOMOSU_PRINTER", "pdf|command", "TOMOSU_PAPER", "TOMOSU_FRAMES",
                           "Exit status", "End = HELP"})
    EXPECT_NE(help.find(part), std::string::npos) << part;
}

}  // namespace

namespace {

// An installation (cmake --install into a prefix of its own): the programs find each other
// and the help file there, whatever the current directory holds.
TEST(Session, InstalledProgramsFindEachOtherAndTheHelpFile) {
  TempDir dir;
  const std::string prefix = (dir.path / "prefix").string();
  const std::string build = std::filesystem::path(kBin).parent_path().string();
  ASSERT_EQ(std::system(("cmake --install '" + build + "' --prefix '" + prefix + "' >/dev/null").c_str()), 0);
  for (const char* installed : {"bin/tomosu", "bin/tomosovl", "share/tomosu/TOMOSU.HLP", "share/man/man1/tomosu.1",
                               "share/bash-completion/completions/tomosu", "share/bash-completion/completions/tomosovl"})
    EXPECT_TRUE(std::filesystem::exists(prefix + "/" + installed)) << installed;
  std::filesystem::create_directory("cards");
  std::filesystem::current_path("cards");
  struct Case {
    const char* keys;
    const char* shown;
  };
  const Case cases[] = {{"{HELP}", "メインメニュー"}, {"{F2}", "環境セット"}};
  for (const Case& c : cases) {
    WriteBytes("keys.txt", c.keys);
    std::string command = "env PATH=/usr/bin:/bin " + prefix + "/bin/tomosu --keys keys.txt --headless >screen.txt 2>&1";
    int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << c.keys << " " << status;
    std::string screen = ReadBytes("screen.txt");
    EXPECT_NE(screen.find(c.shown), std::string::npos) << c.keys << "\n" << screen;
  }
}

}  // namespace

namespace {

// The hand-over to the designer and back leaves the terminal as it is: the shell's screen
// never comes back in between (no switch out of the alternate screen), and each program
// draws its screen once.
TEST(Session, TheHandOverDoesNotTearTheScreenDown) {
  DemoDir demo;
  PtyRun run(25, 80);
  ASSERT_TRUE(run.ReadUntil("V2.21")) << run.out;
  run.ReadUntil("never comes", 200);
  run.out.clear();
  run.Send("\033OQ");  // F2: the environment settings in the designer
  ASSERT_TRUE(run.ReadUntil("環境セット")) << run.out;
  run.ReadUntil("never comes", 200);
  run.Send("\033");  // ESC: back to the main menu
  ASSERT_TRUE(run.ReadUntil("V2.21")) << run.out;
  run.ReadUntil("never comes", 200);
  EXPECT_EQ(run.out.find("\033[?1049l"), std::string::npos) << "back to the shell's screen";
  EXPECT_EQ(run.out.find("\033[?1049h"), std::string::npos) << "into the alternate screen again";
  size_t clears = 0;
  for (size_t at = run.out.find("\033[2J"); at != std::string::npos; at = run.out.find("\033[2J", at + 1)) ++clears;
  EXPECT_EQ(clears, 0u) << "the next program draws over the picture, never clearing it first";
  run.Send("\x03");
  run.Wait();
}

}  // namespace

namespace {

// At start the program prints a box glyph and asks where the cursor went: a terminal that
// answers "column 3" draws it two cells wide, and the frames become ASCII. The test plays
// the terminal.
TEST(Session, WideBoxGlyphsAreMeasuredAtStartAndFramesBecomeAscii) {
  struct Case {
    const char* answer;
    const char* corner;
    const char* notShown;
  };
  const Case cases[] = {{"\033[1;3R", "+-----", "┌"}, {"\033[1;2R", "┌─────", "+-----"}};
  for (const Case& c : cases) {
    DemoDir demo;
    PtyRun run(25, 80, "xterm", "");
    ASSERT_TRUE(run.ReadUntil("\033[6n")) << run.out;
    run.Send(c.answer);
    ASSERT_TRUE(run.ReadUntil("V2.21")) << run.out;
    run.ReadUntil("never comes", 200);
    EXPECT_NE(run.out.find(c.corner), std::string::npos) << c.answer << "\n" << run.out;
    EXPECT_EQ(run.out.find(c.notShown), std::string::npos) << c.answer;
    run.Send("\x03");
    run.Wait();
  }
}

// Without colours the highlight bar of the chosen slot is reverse video, and the panels
// are not.
TEST(Session, WithoutColoursTheBarIsReverseVideoAndThePanelIsNot) {
  DemoDir demo;
  PtyRun run(25, 80, "vt100");
  ASSERT_TRUE(run.ReadUntil("V2.21")) << run.out;
  run.ReadUntil("never comes", 200);
  const size_t on = run.out.find("\033[7m");
  ASSERT_NE(on, std::string::npos) << run.out;
  const size_t off = run.out.find("\033[m", on);
  const std::string reversed = run.out.substr(on, off - on);
  EXPECT_NE(reversed.find("蔵書"), std::string::npos) << reversed;
  EXPECT_EQ(reversed.find("カード一覧"), std::string::npos) << reversed;
  EXPECT_EQ(run.out.find("\033[7m", off), std::string::npos) << "one reversed bar only";
  run.Send("\x03");
  run.Wait();
}

}  // namespace

namespace {

// Keys typed ahead of a hand-over belong to the next program: F2 and 2 typed at once open
// the environment settings and choose its setting 2.
TEST(Session, KeysTypedAheadOfTheHandOverReachTheNextProgram) {
  DemoDir demo;
  PtyRun run(25, 80);
  ASSERT_TRUE(run.ReadUntil("V2.21")) << run.out;
  run.ReadUntil("never comes", 200);
  run.Send("\033OQ2");
  EXPECT_TRUE(run.ReadUntil("スクロールバー形状")) << run.out;
  run.Send("\x03");
  run.Wait();
}

}  // namespace
