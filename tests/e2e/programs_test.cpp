// The built programs run as a user's automation runs them: --keys FILE --headless, in a
// directory of their own, across the hand-over between TOMOSU and TOMOSOVL.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_ui.h"

namespace {

struct Result {
  int status = -1;  // exit status, or -1 when the program did not exit normally
  std::string screen;  // what --headless printed
  std::string errors;  // stderr
};

// Runs tomosu with the keys (key file notation) and the arguments, stdin closed, in the
// current directory or in `workdir` below it.
Result RunTomosu(const std::string& keys, const std::vector<std::string>& args = {},
                 const std::string& workdir = ".") {
  WriteBytes("keys.txt", keys);
  std::string program = std::string(TOMOSU_BIN_DIR) + "/tomosu";
  std::string keyFile = (std::filesystem::current_path() / "keys.txt").string();
  std::vector<std::string> words = {program, "--keys", keyFile, "--headless"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    int out = open("screen.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open("errors.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (chdir(workdir.c_str()) != 0) _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }
  Result r;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
  r.screen = ReadBytes("screen.out");
  r.errors = ReadBytes("errors.out");
  std::filesystem::remove("screen.out");
  std::filesystem::remove("errors.out");
  return r;
}

// Line n (1-based) of the printed screen.
std::string Line(const std::string& screen, int n) {
  size_t start = 0;
  for (int i = 1; i < n && start != std::string::npos; ++i) {
    start = screen.find('\n', start);
    if (start != std::string::npos) ++start;
  }
  if (start == std::string::npos) return {};
  return screen.substr(start, screen.find('\n', start) - start);
}

class ProgramsTest : public ::testing::Test {
 protected:
  TempDir dir;
};

TEST_F(ProgramsTest, StartMoveHelpAndEnd) {
  CopyTestData("cards/TOMOSU.TBL");
  CopyTestData("cards/TOMOSU.FMR");
  Result r = RunTomosu("{↓}{↓}{HELP}x{ESC}{RETURN}");
  EXPECT_EQ(r.status, 0) << r.errors;
  // The screen as the end prompt waited: the title, slot 4 (2 from the table, then two
  // down), the card names and the prompt.
  EXPECT_NE(Line(r.screen, 1).find("ＴＯＭＯＳＵ"), std::string::npos) << r.screen;
  EXPECT_EQ(Line(r.screen, 1).substr(0, 4), " 4  ");
  EXPECT_NE(Line(r.screen, 6).find("在庫"), std::string::npos) << r.screen;
  EXPECT_NE(Line(r.screen, 24).find("終了(CR) 中止(ESC):"), std::string::npos) << r.screen;
  EXPECT_TRUE(r.errors.empty()) << r.errors;
}

TEST_F(ProgramsTest, HelpFileBesideTheProgramIsFound) {
  Result r = RunTomosu("{HELP}");
  EXPECT_EQ(r.status, 3);  // the keys ran out while the help page waited
  EXPECT_NE(r.screen.find("メインメニュー"), std::string::npos) << r.screen;
  EXPECT_NE(r.screen.find("カード一覧"), std::string::npos) << r.screen;
}

TEST_F(ProgramsTest, KeysRunningOutEndWithStatusThree) {
  Result r = RunTomosu("{↓}");
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(Line(r.screen, 1).substr(0, 4), " 2  ");
  // A fresh directory: the catalogue was created, the table was not written.
  EXPECT_TRUE(std::filesystem::exists("TOMOSU.FMR"));
  EXPECT_FALSE(std::filesystem::exists("TOMOSU.TBL"));
}

TEST_F(ProgramsTest, SecondProgramInTheSameDirectoryTouchesNothing) {
  CopyTestData("cards/TOMOSU.FMR");
  std::string before = ReadBytes("TOMOSU.FMR");
  int fd = open("TOMOSU.FMR", O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  Result r = RunTomosu("{ESC}{RETURN}");
  close(fd);
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.errors.find("already running"), std::string::npos) << r.errors;
  EXPECT_TRUE(r.screen.empty()) << r.screen;
  EXPECT_EQ(ReadBytes("TOMOSU.FMR"), before);
  EXPECT_FALSE(std::filesystem::exists("TOMOSU.TBL"));
}

TEST_F(ProgramsTest, CatalogueThatCannotBeOpenedIsReported) {
  std::filesystem::create_directory("TOMOSU.FMR");
  Result r = RunTomosu("{ESC}{RETURN}");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.errors.find("TOMOSU.FMR"), std::string::npos) << r.errors;
  EXPECT_TRUE(r.screen.empty()) << r.screen;
}

TEST_F(ProgramsTest, CatalogueInADirectoryWithoutWriteAccess) {
  AsUnprivileged([&] {
    std::filesystem::create_directory("locked");
    std::filesystem::permissions("locked", std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
    Result r = RunTomosu("{ESC}{RETURN}", {}, "locked");
    std::filesystem::permissions("locked", std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    EXPECT_FALSE(std::filesystem::exists("locked/TOMOSU.FMR"));
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.errors.find("cannot open or create TOMOSU.FMR"), std::string::npos) << r.errors;
  });
}

TEST_F(ProgramsTest, TableThatCannotBeWrittenDoesNotStopTheWork) {
  AsUnprivileged([&] {
    std::filesystem::create_directory("locked");
    CopyTestData("cards/TOMOSU.TBL", "locked/TOMOSU.TBL");
    CopyTestData("cards/TOMOSU.FMR", "locked/TOMOSU.FMR");
    std::string table = ReadBytes("locked/TOMOSU.TBL");
    std::filesystem::permissions("locked", std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
    // F1 cannot store the hand-over; the designer finds the old table, has nothing to do and
    // hands back, and the menu goes on to its end.
    Result r = RunTomosu("{↓}{F1}{ESC}{RETURN}", {}, "locked");
    std::filesystem::permissions("locked", std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_NE(Line(r.screen, 1).find("ＴＯＭＯＳＵ"), std::string::npos) << r.screen;
    EXPECT_EQ(ReadBytes("locked/TOMOSU.TBL"), table);
  });
}

TEST_F(ProgramsTest, CardNamedOnTheCommandLineOpensAtOnce) {
  CopyTestData("cards/TOMOSU.TBL");
  CopyTestData("cards/TOMOSU.FMR");
  CopyTestData("cards/ZAIKO/STOCK-2026.DAT", "ZAIKO/STOCK-2026.DAT");
  Result r = RunTomosu("", {"在庫"});
  EXPECT_EQ(r.status, 3);
  // The card browser of card 2 waits; the title screen has not been drawn yet.
  EXPECT_NE(r.screen.find("在庫"), std::string::npos) << r.screen;
  EXPECT_EQ(r.screen.find("ＴＯＭＯＳＵ"), std::string::npos) << r.screen;
}

TEST_F(ProgramsTest, DesignerHandOverAndBack) {
  CopyTestData("cards/TOMOSU.TBL");
  CopyTestData("cards/TOMOSU.FMR");
  // F1 on slot 2: TOMOSOVL takes over and waits in its design menu.
  Result r = RunTomosu("{F1}");
  EXPECT_EQ(r.status, 3) << r.errors;
  EXPECT_NE(r.screen.find("実カード設定"), std::string::npos) << r.screen;

  // ESC leaves the design run; TOMOSU starts afresh on the slot it handed over, and the
  // key file goes on there.
  r = RunTomosu("{F1}{ESC}{ESC}{RETURN}");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_NE(Line(r.screen, 1).find("ＴＯＭＯＳＵ"), std::string::npos) << r.screen;
  EXPECT_EQ(Line(r.screen, 1).substr(0, 4), " 2  ");
  EXPECT_NE(Line(r.screen, 5).find("蔵書"), std::string::npos) << r.screen;
}

}  // namespace
