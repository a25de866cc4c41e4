// A long import with Y on a real terminal, as a person stops it: ESC while the records are
// read leaves the card as it was, Ctrl+C ends the program and leaves it so too, and nothing
// of the new data file is left behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/pty_run.h"

namespace {

namespace fs = std::filesystem;

TEST(ImportOnTheTerminal, EscAndCtrlCDuringALongImportLeaveTheCardAsItWas) {
  DemoDir demo;
  const std::string records = ReadBytes("CTBL1.DAT");
  // Two million lines: far more than the test waits for.
  {
    std::string line = "\"T\",\"A\",\"\",1999,\"x\",\"y\"\r\n", csv;
    for (int i = 0; i < 2'000'000; ++i) csv += line;
    WriteBytes("CTBL1.CSV", csv);
  }
  PtyRun run(25, 80);
  ASSERT_TRUE(run.ReadUntil("V2.21")) << run.out;
  // Card 1, f3, Y, the default name.
  run.Send("1\r");
  ASSERT_TRUE(run.ReadUntil("検索文字")) << run.out;
  run.Send("\033ORy\r");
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
  for (const auto& entry : fs::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
  }
}

}  // namespace
