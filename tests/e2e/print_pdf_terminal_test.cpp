// A long printout to PDF on a real terminal, as a person stops it: ESC in the bulk output
// ends the printout where it stood and the document holds the labels printed so far, whole;
// Ctrl+C ends the program and leaves the document of before as it was, with nothing beside
// it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/pdf_text.h"
#include "support/pty_run.h"

namespace {

namespace fs = std::filesystem;

// The printer setting of the program started next; gone at the end of the test.
struct PrinterSetting {
  explicit PrinterSetting(const char* value) { setenv("TOMOSU_PRINTER", value, 1); }
  ~PrinterSetting() { unsetenv("TOMOSU_PRINTER"); }
};

// 住所録 (slot 2), list mode 7 with its label format, and the bulk output of the extended
// menu under way.
void StartBulkLabels(PtyRun& run) {
  ASSERT_TRUE(run.ReadUntil("V2.21")) << run.out;
  run.Send("2\r");
  ASSERT_TRUE(run.ReadUntil("検索文字")) << run.out;
  run.Send("\r");
  ASSERT_TRUE(run.ReadUntil("検索続行")) << run.out;
  run.Send("\033[15~");
  ASSERT_TRUE(run.ReadUntil("書式選択")) << run.out;
  run.Send("7");
  ASSERT_TRUE(run.ReadUntil("決定")) << run.out;
  run.Send("\033OP");
  ASSERT_TRUE(run.ReadUntil("検索続行")) << run.out;
  run.Send("\x1b");
  ASSERT_TRUE(run.ReadUntil("検索文字")) << run.out;
  run.Send("\033[17~");
  ASSERT_TRUE(run.ReadUntil("拡張メニュー")) << run.out;
  run.Send("1");
  ASSERT_TRUE(run.ReadUntil("1")) << run.out;
  run.Send("\r");
  ASSERT_TRUE(run.ReadUntil("出力中")) << run.out;
}

TEST(PrintPdfOnTheTerminal, EscEndsThePrintoutWholeAndCtrlCLeavesNothing) {
  if (!HavePoppler()) FAIL() << "poppler-utils (pdftotext, pdfinfo) is needed: test.sh installs it";
  DemoDir demo;
  unsetenv("TOMOSU_PAPER");
  // The four addresses over and over: far more labels than the test waits for.
  const std::string four = ReadBytes("CTBL2.DAT");
  std::string many;
  for (int i = 0; i < 50'000; ++i) many += four;
  WriteBytes("CTBL2.DAT", many);
  PrinterSetting printer("labels.pdf");

  {
    PtyRun run(25, 80);
    StartBulkLabels(run);
    run.Send("\x1b");
    ASSERT_TRUE(run.ReadUntil("検索文字")) << run.out;
    run.Send("\x1b");
    ASSERT_TRUE(run.ReadUntil("V2.21")) << run.out;
    run.Send("\x1b\r");
    int status = 0;
    ASSERT_TRUE(run.WaitFor(status, 10000)) << run.out;
  }
  const int pages = PageCount("labels.pdf");
  EXPECT_GE(pages, 1);
  EXPECT_LT(pages, 200'000 / 12) << "the output did not stop at ESC";
  const Pages text = GridText("labels.pdf", GridFor(80));
  ASSERT_FALSE(text.empty());
  ASSERT_GE(text[0].size(), 4u);
  EXPECT_EQ(text[0][1], "住所録  宛名ラベル");
  EXPECT_EQ(text[0][3], " 100-0001                  530-0001                  460-0001");
  const std::string before = ReadBytes("labels.pdf");

  {
    PtyRun run(25, 80);
    StartBulkLabels(run);
    run.Send("\x03");
    int status = 0;
    ASSERT_TRUE(run.WaitFor(status, 5000)) << "still printing after Ctrl+C";
    EXPECT_TRUE(WIFEXITED(status)) << status;
  }
  EXPECT_EQ(ReadBytes("labels.pdf"), before);
  for (const auto& entry : fs::directory_iterator("."))
    EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

}  // namespace
