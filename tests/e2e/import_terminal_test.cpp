// A long import with Y on a real terminal, as a person stops it: ESC while the records are
// read leaves the card as it was, Ctrl+C ends the program and leaves it so too, and so does
// Ctrl+C at the question that comes when values would be lost, and ESC at the one that comes
// when the file holds no records; nothing of the new data file is left behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/pty_run.h"

namespace {

namespace fs = std::filesystem;

// Card 1's command screen, then f3, Y and the default name.
void ImportIntoCardOne(PtyRun& run) {
  ASSERT_TRUE(run.ReadUntil("V2.21")) << run.out;
  run.Send("1\r");
  ASSERT_TRUE(run.ReadUntil("検索文字")) << run.out;
  run.Send("\033ORy\r");
}

TEST(ImportOnTheTerminal, EscAndCtrlCDuringALongImportOrAtItsQuestionLeaveTheCard) {
  DemoDir demo;
  const std::string records = ReadBytes("CTBL1.DAT");
  // Two million lines: far more than the test waits for.
  {
    std::string line = "\"T\",\"A\",\"\",1999,\"x\",\"y\"\r\n", csv;
    for (int i = 0; i < 2'000'000; ++i) csv += line;
    WriteBytes("CTBL1.CSV", csv);
  }
  PtyRun run(25, 80);
  ImportIntoCardOne(run);
  ASSERT_TRUE(run.ReadUntil("入力中")) << run.out;
  run.Send("\x1b");
  // Stopped: back at the command screen, the card's records as they were.
  ASSERT_TRUE(run.ReadUntil("検索文字")) << run.out;
  EXPECT_EQ(ReadBytes("CTBL1.DAT"), records);

  run.Send("\033ORy\r");
  ASSERT_TRUE(run.ReadUntil("入力中")) << run.out;
  run.Send("\x03");
  int status = 0;
  ASSERT_TRUE(run.WaitFor(status, 3000)) << "still importing after Ctrl+C";
  EXPECT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(ReadBytes("CTBL1.DAT"), records);

  // 出版年 holds four digits: the records read wait for the answer, and Ctrl+C gives none.
  WriteBytes("CTBL1.CSV", "\"T\",\"A\",\"\",123456789,\"x\",\"y\"\r\n");
  PtyRun again(25, 80);
  ImportIntoCardOne(again);
  ASSERT_TRUE(again.ReadUntil("これで現在")) << again.out;
  EXPECT_EQ(ReadBytes("CTBL1.DAT"), records);
  again.Send("\x03");
  ASSERT_TRUE(again.WaitFor(status, 3000)) << "still asking after Ctrl+C";
  EXPECT_EQ(ReadBytes("CTBL1.DAT"), records);

  // A file without records would empty the card: asked about too, and ESC keeps it.
  WriteBytes("CTBL1.CSV", "");
  PtyRun empty(25, 80);
  ImportIntoCardOne(empty);
  ASSERT_TRUE(empty.ReadUntil("これで現在")) << empty.out;
  EXPECT_NE(empty.out.find("ファイルにレコードがありません"), std::string::npos);
  empty.Send("\x1b");
  ASSERT_TRUE(empty.ReadUntil("検索文字")) << empty.out;
  EXPECT_EQ(ReadBytes("CTBL1.DAT"), records);
  for (const auto& entry : fs::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
  }
}

}  // namespace
