// The directory each test works in: gone when the test ends, also the ones its death tests
// made in processes of their own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/test_ui.h"

namespace {

struct TempDirTest : ::testing::Test {
  TempDir dir;
  std::string style = ::testing::FLAGS_gtest_death_test_style;
  void TearDown() override { ::testing::FLAGS_gtest_death_test_style = style; }
};

TEST_F(TempDirTest, ADeathTestThatRunsTheTestAgainWorksInsideThisTestsDirectory) {
  // The new process runs this test again up to the death test, with a TempDir of its own,
  // and exits without removing it.
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_EXIT(
      {
        WriteBytes("LEFT-BY-THE-CHILD", "x");
        std::exit(3);
      },
      ::testing::ExitedWithCode(3), "");
  int found = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path))
    if (entry.path().filename() == "LEFT-BY-THE-CHILD") {
      ++found;
      EXPECT_NE(entry.path().parent_path(), dir.path);
    }
  EXPECT_EQ(found, 1) << "the child's directory is not inside " << dir.path;
}

TEST_F(TempDirTest, ASecondDirectoryIsMadeInsideTheFirstAndTheFirstIsWhereTheTestWas) {
  const std::filesystem::path first = std::filesystem::current_path();
  {
    TempDir second;
    EXPECT_EQ(second.path.parent_path(), first);
    EXPECT_EQ(std::filesystem::current_path(), second.path);
  }
  EXPECT_EQ(std::filesystem::current_path(), first);
  EXPECT_STREQ(std::getenv("TOMOSU_TEST_DIRECTORY"), first.c_str());
}

}  // namespace
