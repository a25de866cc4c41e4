// The printer sink: appended to a file, or piped to a command one job at a time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/printer.h"
#include "support/test_ui.h"

namespace {

// Every test names its own printer; none leaves the setting behind.
struct PrinterSetting {
  explicit PrinterSetting(const char* value) {
    if (value) setenv("TOMOSU_PRINTER", value, 1);
    else unsetenv("TOMOSU_PRINTER");
  }
  ~PrinterSetting() { unsetenv("TOMOSU_PRINTER"); }
};

TEST(Printer, AppendsLinesWithCrLfAndFormFeedsToAFile) {
  TempDir dir;
  PrinterSetting setting("list.prn");
  WriteBytes("list.prn", "earlier\r\n\f");
  Printer p;
  const std::string name = SJ("日本語の行");
  EXPECT_EQ(PrinterWriteLine(p, "ABC"), 0);
  EXPECT_EQ(PrinterWriteLine(p, name), 0);
  EXPECT_EQ(PrinterWriteLine(p, ""), 0);
  EXPECT_EQ(PrinterFormFeed(p), 0);
  EXPECT_EQ(ReadBytes("list.prn"), "earlier\r\n\fABC\r\n" + name + "\r\n\r\n\f");
  EXPECT_EQ(PrinterWriteLine(p, "next"), 0);
  EXPECT_EQ(PrinterClose(p), 0);
  EXPECT_EQ(ReadBytes("list.prn"), "earlier\r\n\fABC\r\n" + name + "\r\n\r\n\fnext\r\n");
}

TEST(Printer, UnsetGoesToTomosuPrnInTheCurrentFolder) {
  TempDir dir;
  PrinterSetting setting(nullptr);
  Printer p;
  EXPECT_EQ(PrinterWriteLine(p, "x"), 0);
  EXPECT_EQ(PrinterFormFeed(p), 0);
  EXPECT_EQ(PrinterClose(p), 0);
  EXPECT_EQ(ReadBytes("TOMOSU.PRN"), "x\r\n\f");
}

TEST(Printer, AFileThatCannotBeOpenedReportsItsError) {
  TempDir dir;
  PrinterSetting setting("no/such/folder/out.prn");
  Printer p;
  PrinterWriteLine(p, "x");
  EXPECT_EQ(PrinterFormFeed(p), 53);
  EXPECT_EQ(PrinterClose(p), 0);
}

TEST(Printer, ACommandGetsOneJobFromItsFirstLineToTheFormFeed) {
  TempDir dir;
  PrinterSetting setting("|cat >> piped.txt; echo job >> jobs.txt");
  Printer p;
  EXPECT_EQ(PrinterWriteLine(p, SJ("一行目")), 0);
  EXPECT_EQ(PrinterWriteLine(p, "two"), 0);
  EXPECT_EQ(PrinterFormFeed(p), 0);
  EXPECT_EQ(ReadBytes("piped.txt"), SJ("一行目") + "\r\ntwo\r\n\f");
  EXPECT_EQ(PrinterWriteLine(p, "second job"), 0);
  EXPECT_EQ(PrinterClose(p), 0);  // ends the open job without a form feed of its own
  EXPECT_EQ(ReadBytes("piped.txt"), SJ("一行目") + "\r\ntwo\r\n\fsecond job\r\n");
  EXPECT_EQ(ReadBytes("jobs.txt"), "job\njob\n");
}

TEST(Printer, ACommandThatFailsIsAPrinterTimeout) {
  const char* commands[] = {"|exit 3", "|no-such-printer-command-here"};
  for (const char* command : commands) {
    TempDir dir;
    PrinterSetting setting(command);
    Printer p;
    PrinterWriteLine(p, "x");
    EXPECT_EQ(PrinterFormFeed(p), 24) << command;
  }
}

TEST(Printer, ACommandThatStopsReadingDoesNotEndTheProgram) {
  TempDir dir;
  PrinterSetting setting("|head -c 1 > first.txt");
  Printer p;
  // Far more than a pipe holds, so writes go on after the command has gone.
  const std::string line(200, 'x');
  int rc = 0;
  for (int i = 0; i < 5000 && rc == 0; ++i) rc = PrinterWriteLine(p, line);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(PrinterFormFeed(p), 0);
  EXPECT_EQ(ReadBytes("first.txt"), "x");
}

}  // namespace
