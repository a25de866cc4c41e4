// Other programs: the shell command of a record, and the program that takes this one's
// place. The test console has no terminal, so suspending and resuming it do nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/console.h"
#include "platform/programs.h"
#include "support/test_ui.h"

namespace {

TEST(Programs, AShellCommandReportsItsExitStatus) {
  TempDir dir;
  Console c;
  ConsoleOpenTest(c, {});
  struct Case {
    std::string command;
    int status;
  };
  const Case cases[] = {
      {"exit 3", 3},
      {"true", 0},
      {"no-such-command-anywhere-here", 127},  // not an error: just a status
      {SJ("printf 日本 > out.txt"), 0},         // Shift-JIS becomes UTF-8 for the shell
  };
  for (const Case& k : cases) {
    int status = -1;
    EXPECT_EQ(RunShellCommand(c, k.command, status), 0) << k.command;
    EXPECT_EQ(status, k.status) << k.command;
  }
  EXPECT_EQ(ReadBytes("out.txt"), "日本");
}

TEST(Programs, ProgramsAreFoundBesideThisOneThenOnPath) {
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::filesystem::path selfPath(self);
  EXPECT_EQ(ProgramDirectory(), selfPath.parent_path().string());
  EXPECT_EQ(FindProgram(selfPath.filename().string()), self);
  std::string sh = FindProgram("sh");
  EXPECT_FALSE(sh.empty());
  EXPECT_EQ(access(sh.c_str(), X_OK), 0);
  EXPECT_EQ(FindProgram("no-such-program-anywhere-here"), "");
}

TEST(Programs, AProgramThatCannotBeStartedComesBackAsAnError) {
  Console c;
  ConsoleOpenTest(c, {});
  EXPECT_EQ(RunInPlace(c, "no-such-program-anywhere-here", {}), 53);
}

TEST(ProgramsDeathTest, TheOtherProgramTakesThisOnesPlaceWithItsArguments) {
  Console c;
  ConsoleOpenTest(c, {});
  EXPECT_EXIT(RunInPlace(c, "sh", {"-c", "exit $0", "7"}), testing::ExitedWithCode(7), "");
}

}  // namespace
