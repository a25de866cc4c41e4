// A table that exists but cannot be read stops either program before it touches anything:
// starting without it would write an empty table over every card name.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/test_ui.h"

namespace {

namespace fs = std::filesystem;

// Runs a program in the current directory; its exit status, stderr in `errors`.
int StartProgram(const std::string& program, std::string& errors) {
  WriteBytes("keys.txt", "{ESC}{RETURN}");
  const std::string command = "'" + std::string(TOMOSU_BIN_DIR) + "/" + program +
                              "' --keys keys.txt --headless </dev/null >/dev/null 2>errors.out";
  const int status = std::system(command.c_str());
  errors = ReadBytes("errors.out");
  fs::remove("errors.out");
  fs::remove("keys.txt");
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(UnreadableTable, StopsTheStartWithAMessageAndWritesNothing) {
  for (const char* program : {"tomosu", "tomosovl"}) {
    SCOPED_TRACE(program);
    TempDir dir;
    fs::create_directory("TOMOSU.TBL");
    std::string errors;
    EXPECT_EQ(StartProgram(program, errors), 2);
    EXPECT_NE(errors.find("TOMOSU.TBL"), std::string::npos) << errors;
    EXPECT_FALSE(fs::exists("TOMOSU.FMR"));
    EXPECT_TRUE(fs::is_directory("TOMOSU.TBL"));
  }
  TempDir dir;
  AsUnprivileged([] {
    CopyTestData("cards/TOMOSU.TBL");
    CopyTestData("cards/TOMOSU.FMR");
    const std::string catalogue = ReadBytes("TOMOSU.FMR");
    fs::permissions("TOMOSU.TBL", fs::perms::none);
    std::string errors;
    EXPECT_EQ(StartProgram("tomosu", errors), 2);
    fs::permissions("TOMOSU.TBL", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadBytes("TOMOSU.FMR"), catalogue);
    CopyTestData("cards/TOMOSU.TBL", "want.tbl");
    EXPECT_EQ(ReadBytes("TOMOSU.TBL"), ReadBytes("want.tbl"));
  });
}

}  // namespace
