// Long work on a real terminal: the keys typed while a job runs reach it through the same
// looks as everywhere, so ESC stops the job and Ctrl+C ends the program, also when the
// keys come from the terminal and not from a test's keyboard.
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <map>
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

// Ctrl+C ends the program at once, with status 0 and the terminal as the shell had it.
void ExpectCtrlCEnds(PtyRun& run, const char* what) {
  run.Send("\x03");
  int status = 0;
  ASSERT_TRUE(run.WaitFor(status, 3000)) << "still " << what << " after Ctrl+C";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  termios modes{};
  ASSERT_EQ(tcgetattr(run.master, &modes), 0);
  EXPECT_TRUE(modes.c_lflag & ICANON);
  EXPECT_TRUE(modes.c_lflag & ECHO);
  EXPECT_NE(run.out.find("\033[?1049l"), std::string::npos);  // back on the shell's screen
}

// The names in the current directory with their sizes, but for the environment table (written
// at every end).
std::map<std::string, uintmax_t> Files() {
  std::map<std::string, uintmax_t> files;
  for (const auto& e : std::filesystem::directory_iterator(".")) files[e.path().filename().string()] = e.file_size();
  files.erase("TOMOSU.TBL");
  return files;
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
  ExpectCtrlCEnds(run, "exporting");
  // An export cut off is no export: nothing that looks like a whole one is left.
  EXPECT_FALSE(std::filesystem::exists("CTBL1.CSV"));
}

// The projection of card 1 into card 6 (蔵書の写し) in the order of its first field, typed
// ahead (the screen draws only what changes, so the prompts need not show whole): source,
// target, no erase, no constraint, sort key 1, ascending; up to the reading of the keys.
void StartSortedProjection(PtyRun& run) {
  ASSERT_TRUE(run.ReadUntil("V2.21")) << run.out;
  run.Send("\033OR" "1\r" "6\r" "\r" "\r" "1\r" "0\r");
  ASSERT_TRUE(run.ReadUntil("ソートキー読み込み中")) << run.out;
}

TEST(LongWorkOnTheTerminal, EscStopsTheSortOfAProjectionAndCtrlCEndsIt) {
  DemoDir demo;
  GrowCardOne();
  const auto before = Files();
  {
    PtyRun run(25, 80);
    StartSortedProjection(run);
    run.Send("\x1b");
    // The slots read so far are sorted and copied, and the main menu comes back long
    // before the rest of the card could have been read.
    ASSERT_TRUE(run.ReadUntil("カード一覧", 20000)) << run.out;
    const std::string copy = ReadBytes("CTBL6.DAT");
    ASSERT_FALSE(copy.empty());
    EXPECT_LT(copy.size(), before.at("CTBL1.DAT") / 100);
    run.Send("\x03");
    int status = 0;
    ASSERT_TRUE(run.WaitFor(status, 3000));
  }
  std::filesystem::resize_file("CTBL6.DAT", 0);
  PtyRun run(25, 80);
  StartSortedProjection(run);
  ExpectCtrlCEnds(run, "sorting");
  // Nothing written, nothing of the sort's runs left behind.
  EXPECT_EQ(Files(), before);
}

TEST(LongWorkOnTheTerminal, CtrlCEndsAJoinWhileItsKeysAreRead) {
  DemoDir demo;
  GrowCardOne();
  const auto before = Files();
  PtyRun run(25, 80);
  ASSERT_TRUE(run.ReadUntil("V2.21")) << run.out;
  // F4: 蔵書 into 蔵書の写し by their first fields, no appending; typed ahead.
  run.Send("\033OS" "1\r" "6\r" "1\r" "1\r");
  ASSERT_TRUE(run.ReadUntil("一致しないカード")) << run.out;
  run.Send("\r");
  usleep(200 * 1000);  // the keys of millions of records are being read
  ExpectCtrlCEnds(run, "joining");
  // Nothing written, nothing of the sorts left behind.
  EXPECT_EQ(Files(), before);
}

}  // namespace
