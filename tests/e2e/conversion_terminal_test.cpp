// A design conversion on a real terminal, as a person stops it: ESC while the records are
// converted goes back to the layout confirmation, Ctrl+C ends the program; either way the
// card's records and design stay as they were and nothing of the converted file is left.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "store/catalogue.h"
#include "support/pty_run.h"

namespace {

namespace fs = std::filesystem;

std::string Head(const std::string& file, size_t n) { return ReadBytes(file).substr(0, n); }

TEST(ConversionOnTheTerminal, EscGoesBackAndCtrlCEndsAndNothingIsLeft) {
  DemoDir demo;
  // 在庫 grown to forty million records (a sparse file: nothing on disk), so that its
  // conversion takes far longer than any test may wait.
  const auto size = fs::file_size("CTBL3.DAT");
  fs::resize_file("CTBL3.DAT", size * 400'000);
  const std::string records = Head("CTBL3.DAT", size), catalogue = ReadBytes("TOMOSU.FMR");

  // The terminal gets only what changed on the screen, so the test waits for short pieces
  // of the texts.
  PtyRun run(25, 80);
  ASSERT_TRUE(run.ReadUntil("V2.21")) << run.out;
  // Card 3, f1: its design; 単価 (row 4) from 7 to 5 bytes, the table left, the layout
  // confirmed.
  run.Send("3\033OP");
  ASSERT_TRUE(run.ReadUntil("実カード設定")) << run.out;
  run.Send("\r\r\033[B\033[B\033[B\r\r\033[3~\033[3~5\r\r\033OP\r\r");
  ASSERT_TRUE(run.ReadUntil("確認")) << run.out;
  run.Send("\r");
  ASSERT_TRUE(run.ReadUntil("変換中")) << run.out;
  run.Send("\x1b");
  ASSERT_TRUE(run.ReadUntil("確認")) << run.out;
  // Stopped while converting: the mapping of a finished conversion never came.
  EXPECT_EQ(run.out.find("旧項目"), std::string::npos);

  run.Send("\r");
  ASSERT_TRUE(run.ReadUntil("変換中")) << run.out;
  run.Send("\x03");
  int status = 0;
  ASSERT_TRUE(run.WaitFor(status, 3000)) << "still converting after Ctrl+C";
  EXPECT_TRUE(WIFEXITED(status)) << status;

  EXPECT_EQ(fs::file_size("CTBL3.DAT"), size * 400'000);
  EXPECT_EQ(Head("CTBL3.DAT", size), records);
  EXPECT_EQ(ReadBytes("TOMOSU.FMR"), catalogue);
  for (const auto& entry : fs::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    EXPECT_EQ(name.find(".CNV"), std::string::npos) << name;
    EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
  }
}

}  // namespace
