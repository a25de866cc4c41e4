// Long work on a real terminal: the keys typed while a job runs reach it through the same
// looks as everywhere, so ESC stops the job and Ctrl+C ends the program, also when the
// keys come from the terminal and not from a test's keyboard.
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/pty_run.h"

namespace {

// Card 1 of the demo grown to millions of records (a sparse file: nothing on disk), so that
// a search through it, or an export of it, takes far longer than any test may wait.
void GrowCardOne() {
  const auto size = std::filesystem::file_size("CTBL1.DAT");
  ASSERT_GT(size, 0u);
  std::filesystem::resize_file("CTBL1.DAT", size * 40'000'000);
}

TEST(LongWorkOnTheTerminal, EscStopsAScanAndCtrlCEndsAnExport) {
  DemoDir demo;
  GrowCardOne();
  PtyRun run(25, 80);
  ASSERT_TRUE(run.ReadUntil("V2.21")) << run.out;
  run.Send("\r");  // card 1
  ASSERT_TRUE(run.ReadUntil("検索文字")) << run.out;
  run.Send("zz\r");  // found nowhere: the scan would pass over every record
  ASSERT_TRUE(run.ReadUntil("正方向")) << run.out;
  run.Send("\x1b");
  // Stopped where it was: the end of the card lies minutes away.
  ASSERT_TRUE(run.ReadUntil("終了")) << run.out;
  run.Send("\x1b");  // back to the search prompt
  ASSERT_TRUE(run.ReadUntil("検索文字")) << run.out;

  run.Send("\033OQ");  // F2: the export
  ASSERT_TRUE(run.ReadUntil("出力ファイル名")) << run.out;
  run.Send("\r");
  ASSERT_TRUE(run.ReadUntil("出力中")) << run.out;
  run.Send("\x03");
  int status = 0;
  ASSERT_TRUE(run.WaitFor(status, 3000)) << "still exporting after Ctrl+C";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  termios modes{};
  ASSERT_EQ(tcgetattr(run.master, &modes), 0);
  EXPECT_TRUE(modes.c_lflag & ICANON);
  EXPECT_TRUE(modes.c_lflag & ECHO);
  EXPECT_NE(run.out.find("\033[?1049l"), std::string::npos);  // back on the shell's screen
  // An export cut off is no export: nothing that looks like a whole one is left.
  EXPECT_FALSE(std::filesystem::exists("CTBL1.CSV"));
}

}  // namespace
