// The forms for scripts, run as a script runs them: through the shell, with no terminal and
// no standard input, in a directory of the sample cards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/shell_run.h"
#include "support/test_ui.h"

namespace {

std::string Expected(const std::string& name) { return ReadBytes(std::string(TOMOSU_TEST_DATA) + "/expected/" + name); }

class CommandJobsTest : public ::testing::Test {
 protected:
  TempDir dir;
  void SetUp() override {
    CopyTestData("cards/TOMOSU.TBL");
    CopyTestData("cards/TOMOSU.FMR");
    CopyTestData("cards/CTBL1.DAT");
    CopyTestData("cards/ZAIKO/STOCK-2026.DAT", "ZAIKO/STOCK-2026.DAT");
  }
};

TEST_F(CommandJobsTest, ExportToAFileAWorkbookAndAPipeline) {
  Outcome r = Shell("tomosu --export 蔵書 OUT.CSV");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.errors, "tomosu: 3 records written to OUT.CSV\n");
  EXPECT_TRUE(r.out.empty());
  EXPECT_EQ(ReadBytes("OUT.CSV"), Expected("CTBL1.CSV"));
  // By slot number, to standard output, through a pipe; with the spreadsheet settings.
  r = Shell("tomosu --export 2 - | cat");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.out, Expected("CTBL2.CSV"));
  EXPECT_EQ(r.errors, "tomosu: 2 records written to standard output\n");
  r = Shell("TOMOSU_CSV_ENCODING=UTF-8 TOMOSU_CSV_HEADER=1 tomosu --export 蔵書 - | head -2");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.out, "\xEF\xBB\xBF\"書名\",\"著者1\",\"著者2\",\"出版年\"\r\n\"吾輩は猫である\",\"夏目漱石\",\"\",1905\r\n");
  // A workbook, named in UTF-8 on the command line.
  r = Shell("tomosu --export 在庫 在庫.xlsx");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.errors, "tomosu: 2 records written to 在庫.xlsx\n");
  if (std::system("python3 -c 'import zipfile' >/dev/null 2>&1") == 0) {
    r = Shell("python3 " + std::string(TOMOSU_TEST_DATA) + "/../support/read_xlsx.py 在庫.xlsx");
    EXPECT_EQ(r.out, "sheet 在庫\ns:品番\ts:数量\ts:コプロセス\ns:A-001\tn:12\ts:echo 在庫確認\ns:B-002\tn:0\n");
  }
  // A card without a data file yet: no records, and still no data file.
  std::filesystem::rename("ZAIKO/STOCK-2026.DAT", "STOCK.KEEP");
  r = Shell("tomosu --export 在庫 - && TOMOSU_PRINTER=empty.prn tomosu --print 在庫");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_NE(r.errors.find("0 records written to standard output"), std::string::npos) << r.errors;
  EXPECT_FALSE(std::filesystem::exists("ZAIKO/STOCK-2026.DAT"));
  std::filesystem::rename("STOCK.KEEP", "ZAIKO/STOCK-2026.DAT");
  // Nothing else was written: no table, no list file, no temporaries.
  EXPECT_EQ(ReadBytes("TOMOSU.TBL"), ReadBytes(std::string(TOMOSU_TEST_DATA) + "/cards/TOMOSU.TBL"));
  for (const auto& entry : std::filesystem::directory_iterator("."))
    EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

TEST_F(CommandJobsTest, ImportAppendsOrReplacesAndSaysWhat) {
  const std::string before = ReadBytes("CTBL1.DAT");
  WriteBytes("IN.CSV", Expected("CTBL1.CSV"));
  Outcome r = Shell("tomosu --import 蔵書 IN.CSV");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.errors, "tomosu: 3 records read from IN.CSV\n");
  EXPECT_EQ(ReadBytes("CTBL1.DAT").size(), before.size() + 3u * 82);
  // Replacing: the card is the file's records; an export gives the file again.
  r = Shell("tomosu --import 蔵書 IN.CSV --replace && tomosu --export 蔵書 - >AGAIN.CSV");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(ReadBytes("CTBL1.DAT").size(), 3u * 82);
  EXPECT_EQ(ReadBytes("AGAIN.CSV"), Expected("CTBL1.CSV"));
  EXPECT_FALSE(std::filesystem::exists("HOMURA.TMP"));
  // What did not go in whole is counted, and the status says so; the records are in and
  // the index of 品番 is rebuilt.
  WriteBytes("U.CSV", "\xEF\xBB\xBF\"한국\",1\r\n\"C-003\",3\r\n");
  r = Shell("tomosu --import 在庫 U.CSV");
  EXPECT_EQ(r.status, 4) << r.errors;
  EXPECT_EQ(r.errors,
            "tomosu: 2 records read from U.CSV\n"
            "tomosu: U.CSV: 2 characters without a Shift-JIS form, stored as 〓 (品番 2)\n"
            "tomosu: U.CSV: 2 lines with fewer columns than the card, the rest left blank\n");
  EXPECT_NE(ReadBytes("IX2X1.INX").find("C-003"), std::string::npos);
}

TEST_F(CommandJobsTest, PrintGivesWhatTheBulkOutputGives) {
  // The list mode of the table: 4 puts out to the card's list file, 1 to the printer. The
  // extended menu's bulk output, by keys, gives the same bytes.
  const std::string table = ReadBytes("TOMOSU.TBL");
  const std::string modeLines = " 2 \r\n 4 \r\n 0 \r\n";
  ASSERT_NE(table.find(modeLines), std::string::npos);
  struct Case {
    int mode;
    const char* output;
  } cases[] = {{4, "CTBL1.TXT"}, {1, "out.prn"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    std::string withMode = table;
    withMode.replace(withMode.find(modeLines), modeLines.size(), " 2 \r\n " + std::to_string(c.mode) + " \r\n 0 \r\n");
    WriteBytes("TOMOSU.TBL", withMode);
    Outcome r = Shell("TOMOSU_PRINTER=out.prn tomosu --print 蔵書");
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.errors, "tomosu: 3 records put out to " + std::string(c.output) + " (list mode " +
                            std::to_string(c.mode) + ")\n");
    const std::string job = ReadBytes(c.output);
    EXPECT_NE(job.find(SJ("吾輩は猫である")), std::string::npos);
    std::filesystem::remove(c.output);
    WriteBytes("keys.txt", "{F6}1{RET}{ESC}{ESC}{RET}");
    r = Shell("TOMOSU_PRINTER=out.prn tomosu --keys keys.txt --headless 蔵書 >/dev/null");
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(ReadBytes(c.output), job);
    std::filesystem::remove(c.output);
  }
}

#define TAKEN "a card's data or a file the system lives on; nothing was written"
#define TAKEN_FOR_READING "a card's data or a file the system lives on; nothing was read"

TEST_F(CommandJobsTest, ErrorsNameTheFileAndChangeNothing) {
  const std::string data = ReadBytes("CTBL1.DAT");
  std::filesystem::create_directory("DIR.CSV");
  struct Case {
    const char* line;
    int status;
    const char* message;
  } cases[] = {
      {"tomosu --export 辞書 X.CSV", 1, "tomosu: 辞書: no such card in this directory\n"},
      {"tomosu --export 45 X.CSV", 1, "tomosu: 45: no such card in this directory\n"},
      {"tomosu --import 蔵書 NONE.CSV", 1, "tomosu: NONE.CSV: file not found\n"},
      {"tomosu --import 蔵書 DIR.CSV --replace", 1, "tomosu: DIR.CSV: path or file access error\n"},
      {"tomosu --export 蔵書 NO/SUCH/X.CSV", 1, "tomosu: NO/SUCH/X.CSV: file not found\n"},
      {"tomosu --export 蔵書 CTBL1.DAT", 1, "tomosu: CTBL1.DAT: " TAKEN "\n"},
      {"tomosu --export 蔵書 ./tomosu.fmr", 1, "tomosu: ./tomosu.fmr: " TAKEN "\n"},
      // Read as CSV lines, a card's records would replace themselves with their own bytes.
      {"tomosu --import 蔵書 CTBL1.DAT --replace", 1, "tomosu: CTBL1.DAT: " TAKEN_FOR_READING "\n"},
      {"tomosu --import 蔵書 TOMOSU.FMR", 1, "tomosu: TOMOSU.FMR: " TAKEN_FOR_READING "\n"},
      {"TOMOSU_PRINTER=ctbl1.dat tomosu --print 蔵書", 1,
       "tomosu: 蔵書: the card's definition or data file cannot be used\n"},
      {"tomosu --export 蔵書 X.xlsx --replace", 2, "tomosu: --replace goes with --import (see tomosu --help)\n"},
      {"tomosu --export 蔵書", 2, "tomosu: --export needs a card and a file (see tomosu --help)\n"},
      {"tomosu --print 蔵書 --headless", 2, "tomosu: unexpected --headless: a command-line job takes no other argument (see tomosu --help)\n"},
      {"tomosu --print 蔵書 --export 蔵書 X", 2, "tomosu: only one of --export, --import and --print at a time (see tomosu --help)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Outcome r = Shell(c.line);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.errors, c.message);
    EXPECT_TRUE(r.out.empty());
  }
  EXPECT_EQ(ReadBytes("CTBL1.DAT"), data);
  EXPECT_FALSE(std::filesystem::exists("X.CSV"));
  EXPECT_FALSE(std::filesystem::exists("X.xlsx"));
}

// A printer's file or a PDF that is a file the system lives on is refused before anything
// is put out, and the message says why.
TEST_F(CommandJobsTest, APrintoutOverASystemFileIsRefused) {
  std::string table = ReadBytes("TOMOSU.TBL");
  const std::string modeLines = " 2 \r\n 4 \r\n 0 \r\n";
  ASSERT_NE(table.find(modeLines), std::string::npos);
  table.replace(table.find(modeLines), modeLines.size(), " 2 \r\n 1 \r\n 0 \r\n");
  WriteBytes("TOMOSU.TBL", table);
  ASSERT_EQ(symlink("TOMOSU.FMR", "catalogue.pdf"), 0);
  const std::string catalogue = ReadBytes("TOMOSU.FMR");
  for (const char* target : {"tomosu.tbl", "catalogue.pdf"}) {
    SCOPED_TRACE(target);
    Outcome r = Shell("TOMOSU_PRINTER=" + std::string(target) + " tomosu --print 蔵書");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.errors, "tomosu: " + std::string(target) + ": " TAKEN "\n");
  }
  EXPECT_EQ(ReadBytes("TOMOSU.TBL"), table);
  EXPECT_EQ(ReadBytes("TOMOSU.FMR"), catalogue);
}

TEST_F(CommandJobsTest, AFullDiskIsReportedAndTheCardHoldsWholeRecords) {
  // Files of at most 1024 bytes: the card's 410 bytes have room for 7 of the 12 records.
  const std::string data = ReadBytes("CTBL1.DAT");
  const std::string lines = Expected("CTBL1.CSV");
  WriteBytes("IN.CSV", lines + lines + lines + lines);
  // Appending, the records that fitted stay, whole: the old ones and 7 new ones.
  Outcome r = Shell("ulimit -f 1; tomosu --import 蔵書 IN.CSV");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errors, "tomosu: IN.CSV: disk full (error 61)\n");
  const std::string appended = ReadBytes("CTBL1.DAT");
  ASSERT_EQ(appended.size(), data.size() + 7u * 82);
  EXPECT_EQ(appended.substr(0, data.size()), data);
  r = Shell("ulimit -f 1; tomosu --import 蔵書 IN.CSV --replace");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(ReadBytes("CTBL1.DAT").size(), 12u * 82);
  EXPECT_EQ(appended.substr(data.size()), ReadBytes("CTBL1.DAT").substr(0, 7u * 82));
}

TEST_F(CommandJobsTest, AKillLeavesTheOldRecordsOrTheNewOnes) {
  // A replacing import and a workbook export killed at moments through their run: the card
  // holds its old records or all the new ones, the old workbook stays or a whole new one
  // stands, and the next start clears what the killed run left.
  std::string csv;
  constexpr int kRecords = 40000;
  for (int i = 0; i < kRecords; ++i) csv += "\"T" + std::to_string(100000 + i) + "\",\"A\",\"\",1900\r\n";
  WriteBytes("BIG.CSV", csv);
  const std::string old = ReadBytes("CTBL1.DAT");
  WriteBytes("OLD.xlsx", "the old workbook");
  const std::string program = std::string(TOMOSU_BIN_DIR) + "/tomosu";
  for (int delayUs : {0, 1000, 3000, 8000, 15000, 25000, 60000, 150000, 250000}) {
    for (const char* file : {"BIG.CSV", "OLD.xlsx"}) {
      SCOPED_TRACE(std::string(file) + " killed after " + std::to_string(delayUs) + " us");
      const bool import = std::string(file) == "BIG.CSV";
      pid_t pid = fork();
      if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        if (import) execl(program.c_str(), "tomosu", "--import", "1", file, "--replace", static_cast<char*>(nullptr));
        else execl(program.c_str(), "tomosu", "--export", "1", file, static_cast<char*>(nullptr));
        _exit(127);
      }
      usleep(static_cast<useconds_t>(delayUs));
      kill(pid, SIGKILL);
      int status = 0;
      while (waitpid(pid, &status, 0) < 0) {
      }
      if (import) {
        const std::string now = ReadBytes("CTBL1.DAT");
        EXPECT_TRUE(now == old || now.size() == static_cast<size_t>(kRecords) * 82) << now.size();
        WriteBytes("CTBL1.DAT", old);
      } else {
        const std::string now = ReadBytes("OLD.xlsx");
        EXPECT_TRUE(now == "the old workbook" || now.substr(0, 2) == "PK") << now.substr(0, 16);
      }
    }
  }
  WriteBytes("keys.txt", "{ESC}{RET}");
  Outcome r = Shell("tomosu --keys keys.txt --headless >/dev/null");
  EXPECT_EQ(r.status, 0) << r.errors;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name.find(".tmp-") == std::string::npos && name != "HOMURA.TMP") << name;
  }
}

// A script started with a standard descriptor closed (by cron, a daemon, `>&-`): the
// files the program opens must not take its number, or the export and the messages
// would be written into the catalogue or a card.
TEST_F(CommandJobsTest, AClosedStandardDescriptorIsNoFileOfTheCards) {
  const std::string catalogue = ReadBytes("TOMOSU.FMR");
  const std::string data = ReadBytes("CTBL1.DAT");
  const std::string table = ReadBytes("TOMOSU.TBL");
  struct Case {
    const char* line;
    int status;
  } cases[] = {
      {"tomosu --export 蔵書 - >&-", 0},
      {"tomosu --export 蔵書 - <&- >&- 2>&-", 0},
      {"tomosu --export 辞書 X.CSV 2>&-", 1},
      {"tomosu --export 蔵書 CTBL1.DAT >&- 2>&-", 1},
      {"tomosu --print 蔵書 >&- 2>&-", 0},
      {"tomosu --help >&-", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Shell(c.line).status, c.status);
    EXPECT_EQ(ReadBytes("TOMOSU.FMR"), catalogue);
    EXPECT_EQ(ReadBytes("CTBL1.DAT"), data);
    EXPECT_EQ(ReadBytes("TOMOSU.TBL"), table);
  }
}

TEST_F(CommandJobsTest, ADirectoryInUseOrWithoutCardsIsLeftAlone) {
  const std::string catalogue = ReadBytes("TOMOSU.FMR");
  const std::string data = ReadBytes("CTBL1.DAT");
  WriteBytes("IN.CSV", Expected("CTBL1.CSV"));
  int fd = open("TOMOSU.FMR", O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  for (const char* line : {"tomosu --import 蔵書 IN.CSV --replace", "tomosu --export 蔵書 OUT.CSV", "tomosu --print 蔵書"}) {
    SCOPED_TRACE(line);
    Outcome r = Shell(line);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.errors, "tomosu: TOMOSU or TOMOSOVL is already running in this directory\n");
  }
  close(fd);
  EXPECT_EQ(ReadBytes("TOMOSU.FMR"), catalogue);
  EXPECT_EQ(ReadBytes("CTBL1.DAT"), data);
  EXPECT_FALSE(std::filesystem::exists("OUT.CSV"));
  EXPECT_FALSE(std::filesystem::exists("TOMOSU.PRN"));
  // A directory without a catalogue does not get one.
  std::filesystem::create_directory("empty");
  Outcome r = Shell("cd empty && tomosu --export 1 -");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.errors.find("no card catalogue"), std::string::npos) << r.errors;
  EXPECT_TRUE(std::filesystem::is_empty("empty"));
}

}  // namespace
