// tomosu --import as scripts run it, with what spreadsheets and other programs write: every
// value goes in whole or is counted, a file that is no CSV changes nothing, and the input
// may come through a pipe. Card 蔵書: 書名 (text 30), 著者1 and 著者2 (text 20), 出版年
// (number 4), ﾒﾓ (hidden 8); records of 82 bytes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/shell_run.h"
#include "support/test_ui.h"

namespace {

constexpr size_t kLength = 82;

class ImportJobsTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string before;
  void SetUp() override {
    CopyTestData("cards/TOMOSU.TBL");
    CopyTestData("cards/TOMOSU.FMR");
    CopyTestData("cards/CTBL1.DAT");
    CopyTestData("cards/ZAIKO/STOCK-2026.DAT", "ZAIKO/STOCK-2026.DAT");
    before = ReadBytes("CTBL1.DAT");
  }
};

// A record of 蔵書 as the import stores it (UTF-8 in, Shift-JIS out).
std::string Book(const std::string& title, const std::string& author1, const std::string& author2,
                 const std::string& year) {
  auto pad = [](std::string s, size_t n) {
    s.resize(n, ' ');
    return s;
  };
  return pad(SJ(title), 30) + pad(SJ(author1), 20) + pad(SJ(author2), 20) + std::string(4 - year.size(), ' ') + year +
         std::string(8, ' ');
}

std::vector<std::string> Records() {
  const std::string file = ReadBytes("CTBL1.DAT");
  std::vector<std::string> out;
  for (size_t at = 0; at < file.size(); at += kLength) out.push_back(file.substr(at, kLength));
  return out;
}

TEST_F(ImportJobsTest, ANumberIsNeverStoredAsAnotherNumber) {
  // Too long for its 4 digits, or no number at all: filled with "*" and counted; the
  // records and their other values are in, and the status tells a script.
  WriteBytes("IN.CSV", SJ("\"A\",\"x\",\"\",123456789012\r\n\"B\",\"y\",\"\",abc\r\n\"C\",\"z\",\"\",0001999\r\n"));
  const Outcome r = Shell("tomosu --import 蔵書 IN.CSV --replace");
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.errors,
            "tomosu: 3 records read from IN.CSV\n"
            "tomosu: IN.CSV: 1 number too long for its field, stored as * (出版年 1)\n"
            "tomosu: IN.CSV: 1 value that is no number in a number field, stored as * (出版年 1)\n");
  EXPECT_EQ(Records(), (std::vector<std::string>{Book("A", "x", "", "****"), Book("B", "y", "", "****"),
                                                 Book("C", "z", "", "1999")}));
}

TEST_F(ImportJobsTest, AQuotedLineBreakStaysInItsRecord) {
  // As a spreadsheet writes a cell typed with Alt+Enter.
  WriteBytes("IN.CSV", "\"Two\r\nlines\",\"A\",\"\",1900\r\n\"B\",\"\",\"\",1901\r\n");
  const Outcome r = Shell("tomosu --import 蔵書 IN.CSV --replace");
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.errors,
            "tomosu: 2 records read from IN.CSV\n"
            "tomosu: IN.CSV: 1 line break inside a value, stored as a blank (書名 1)\n");
  EXPECT_EQ(Records(), (std::vector<std::string>{Book("Two lines", "A", "", "1900"), Book("B", "", "", "1901")}));
}

TEST_F(ImportJobsTest, ColumnsGoByTheirTitles) {
  // Reordered in a spreadsheet, one left out: each column to the field of its title.
  WriteBytes("R.CSV", "出版年,書名,著者2,著者1\r\n1905,\"猫\",\"B\",\"A\"\r\n");
  Outcome r = Shell("tomosu --import 蔵書 R.CSV --replace");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.errors, "tomosu: 1 records read from R.CSV (columns by their titles)\n");
  EXPECT_EQ(Records(), std::vector<std::string>{Book("猫", "A", "B", "1905")});
  // A title that names no field refuses the file, naming it, unless such columns are to go.
  WriteBytes("CTBL1.DAT", before);
  WriteBytes("N.CSV", "書名,発行,備考\r\n\"猫\",1905,\"x\"\r\n");
  r = Shell("tomosu --import 蔵書 N.CSV --replace");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errors,
            "tomosu: N.CSV: no field of the card has the title 発行, 備考; nothing was changed "
            "(--drop-extra drops such columns)\n");
  EXPECT_EQ(ReadBytes("CTBL1.DAT"), before);
  r = Shell("tomosu --import 蔵書 N.CSV --drop-extra");
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.errors,
            "tomosu: 1 records read from N.CSV (columns by their titles)\n"
            "tomosu: N.CSV: 2 values in columns the card has no place for, dropped\n");
  EXPECT_EQ(ReadBytes("CTBL1.DAT"), before + Book("猫", "", "", ""));
  // The same title twice is refused too.
  WriteBytes("D.CSV", "書名,書名\r\n\"a\",\"b\"\r\n");
  r = Shell("tomosu --import 蔵書 D.CSV --replace --drop-extra");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errors, "tomosu: D.CSV: the title 書名 stands over two columns; nothing was changed\n");
}

TEST_F(ImportJobsTest, ALongLineKeepsItsLaterColumnsAndADosEndIsNoRecord) {
  WriteBytes("IN.CSV", "\"" + std::string(70000, 'x') + "\",\"A\",\"B\",1999\r\n\x1A");
  const Outcome r = Shell("tomosu --import 蔵書 IN.CSV --replace");
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.errors,
            "tomosu: 1 records read from IN.CSV\n"
            "tomosu: IN.CSV: 1 text cut to the length of its field (書名 1)\n");
  EXPECT_EQ(Records(), std::vector<std::string>{Book(std::string(30, 'x'), "A", "B", "1999")});
}

TEST_F(ImportJobsTest, StandardInputAndPipes) {
  WriteBytes("IN.CSV", "\"A\",\"a\",\"\",1\r\n\"B\",\"b\",\"\",2\r\n");
  const std::vector<std::string> want = {Book("A", "a", "", "1"), Book("B", "b", "", "2")};
  struct Case {
    const char* line;
    const char* from;
  } cases[] = {
      {"cat IN.CSV | tomosu --import 蔵書 - --replace", "standard input"},
      {"cat IN.CSV | tomosu --import 蔵書 /dev/stdin --replace", "/dev/stdin"},
      {"tomosu --import 蔵書 <(cat IN.CSV) --replace", nullptr},
      {"tomosu --import 蔵書 - --replace <IN.CSV", "standard input"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    WriteBytes("CTBL1.DAT", before);
    const Outcome r = Shell(c.line);
    EXPECT_EQ(r.status, 0) << r.errors;
    if (c.from) {
      EXPECT_EQ(r.errors, "tomosu: 2 records read from " + std::string(c.from) + "\n");
    }
    EXPECT_EQ(Records(), want);
  }
  // A card's data file is never read as CSV, whatever names it.
  const Outcome r = Shell("tomosu --import 蔵書 - --replace <CTBL1.DAT");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errors, "tomosu: standard input: a card's data or a file the system lives on; nothing was read\n");
}

TEST_F(ImportJobsTest, AnInputWithoutRecordsNeverEmptiesTheCard) {
  // A producer that failed and wrote nothing, or only a byte-order mark or the titles:
  // replacing with that refuses, with the card as it was; appending it is a harmless no-op.
  WriteBytes("EMPTY.CSV", "");
  WriteBytes("MARK.CSV", "\xEF\xBB\xBF");
  WriteBytes("TITLES.CSV", "\xEF\xBB\xBF書名,著者1,著者2,出版年\r\n\r\n");
  const std::string refused = ": holds no records; nothing was changed (--replace would have emptied the card)\n";
  struct Case {
    const char* line;
    int status;
    std::string errors;
  } cases[] = {
      {"tomosu --import 蔵書 EMPTY.CSV --replace", 1, "tomosu: EMPTY.CSV" + refused},
      {"tomosu --import 蔵書 MARK.CSV --replace", 1, "tomosu: MARK.CSV" + refused},
      {"tomosu --import 蔵書 TITLES.CSV --replace", 1, "tomosu: TITLES.CSV" + refused},
      {"printf '' | tomosu --import 蔵書 - --replace", 1, "tomosu: standard input" + refused},
      {"tomosu --import 蔵書 EMPTY.CSV --replace --strict", 1, "tomosu: EMPTY.CSV" + refused},
      {"tomosu --import 蔵書 EMPTY.CSV --replace --check", 1, "tomosu: EMPTY.CSV" + refused},
      {"tomosu --import 蔵書 EMPTY.CSV", 0, "tomosu: 0 records read from EMPTY.CSV\n"},
      {"tomosu --import 蔵書 TITLES.CSV", 0, "tomosu: 0 records read from TITLES.CSV (columns by their titles)\n"},
      {"tomosu --import 蔵書 MARK.CSV --check", 0,
       "tomosu: 0 records would be read from MARK.CSV; nothing was changed (--check)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const Outcome r = Shell(c.line);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.errors, c.errors);
    EXPECT_EQ(ReadBytes("CTBL1.DAT"), before);
  }
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
  }
}

TEST_F(ImportJobsTest, AWorkbookTheExportWroteGivesTheCardBackFromAFileOrAPipe) {
  // The live records, as the CSV export and import give them back; the hidden field is no
  // column of either.
  Outcome r = Shell("tomosu --export 蔵書 b.xlsx && tomosu --export 蔵書 b.csv && mkfifo fifo");
  ASSERT_EQ(r.status, 0) << r.errors;
  r = Shell("tomosu --import 蔵書 b.csv --replace");
  ASSERT_EQ(r.status, 0) << r.errors;
  const std::string records = ReadBytes("CTBL1.DAT");
  for (const char* line : {"tomosu --import 蔵書 b.xlsx --replace", "cat b.xlsx | tomosu --import 蔵書 - --replace",
                           "tomosu --import 蔵書 <(cat b.xlsx) --replace",
                           "{ cat b.xlsx >fifo & } ; tomosu --import 蔵書 fifo --replace"}) {
    SCOPED_TRACE(line);
    WriteBytes("CTBL1.DAT", before);
    r = Shell(line);
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_NE(r.errors.find("3 records read from"), std::string::npos) << r.errors;
    EXPECT_EQ(ReadBytes("CTBL1.DAT"), records);
  }
}

TEST_F(ImportJobsTest, AFormulaSavedWithoutItsValueIsCountedNotTakenForABlank) {
  // openpyxl saves a formula without computing it: the sheet holds no value for it until a
  // spreadsheet opens and saves the workbook again.
  if (std::system("/usr/bin/python3 -c 'import openpyxl' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no openpyxl";
  const Outcome made = Shell(
      "/usr/bin/python3 - <<'EOF'\n"
      "import openpyxl\n"
      "book = openpyxl.Workbook()\n"
      "sheet = book.active\n"
      "sheet.title = '蔵書'\n"
      "sheet.append(['書名', '著者1', '著者2', '出版年'])\n"
      "sheet.append(['猫', '=\"漱\"&\"石\"', None, '=1900+5'])\n"
      "sheet.append(['B', 'b', None, 1906])\n"
      "book.save('F.xlsx')\n"
      "EOF");
  ASSERT_EQ(made.status, 0) << made.errors;
  // Counted, so that the job ends with status 4 and --strict refuses.
  struct Case {
    const char* line;
    std::string errors;
    std::string records;
  } cases[] = {
      {"tomosu --import 蔵書 F.xlsx --strict",
       "tomosu: F.xlsx: values would be lost; nothing was changed (--strict)\n"
       "tomosu: F.xlsx: 2 cells hold a formula without its computed value, would be stored blank (著者 1, 出版年 1)\n",
       before},
      {"tomosu --import 蔵書 F.xlsx --replace",
       "tomosu: 2 records read from F.xlsx (columns by their titles)\n"
       "tomosu: F.xlsx: 2 cells hold a formula without its computed value, stored blank (著者 1, 出版年 1)\n",
       Book("猫", "", "", "") + Book("B", "b", "", "1906")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const Outcome r = Shell(c.line);
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.errors, c.errors);
    EXPECT_EQ(ReadBytes("CTBL1.DAT"), c.records);
  }
}

TEST_F(ImportJobsTest, AKillDuringAWorkbookImportLeavesTheOldRecordsOrTheNewOnes) {
  std::string csv;
  constexpr int kRecords = 40000;
  for (int i = 0; i < kRecords; ++i) csv += "\"T" + std::to_string(100000 + i) + "\",\"A\",\"\",1900\r\n";
  WriteBytes("BIG.CSV", csv);
  const Outcome made = Shell("tomosu --import 蔵書 BIG.CSV --replace && tomosu --export 蔵書 BIG.xlsx");
  ASSERT_EQ(made.status, 0) << made.errors;
  const std::string all = ReadBytes("CTBL1.DAT");
  const std::string program = std::string(TOMOSU_BIN_DIR) + "/tomosu";
  for (int delayUs : {0, 2000, 8000, 20000, 50000, 120000, 250000}) {
    SCOPED_TRACE(delayUs);
    WriteBytes("CTBL1.DAT", before);
    const pid_t pid = fork();
    if (pid == 0) {
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      execl(program.c_str(), "tomosu", "--import", "1", "BIG.xlsx", "--replace", static_cast<char*>(nullptr));
      _exit(127);
    }
    usleep(static_cast<useconds_t>(delayUs));
    kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    const std::string now = ReadBytes("CTBL1.DAT");
    EXPECT_TRUE(now == before || now == all) << now.size();
  }
  // The next start clears what a killed import left.
  WriteBytes("keys.txt", "{ESC}{RET}");
  EXPECT_EQ(Shell("tomosu --keys keys.txt --headless >/dev/null").status, 0);
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
  }
}

TEST_F(ImportJobsTest, WhatIsNoCsvFileChangesNothing) {
  // The bytes of a zip file, a PDF, an image or a binary file would become records: each is
  // refused before the card is touched, replacing or not, from a file or through a pipe.
  WriteBytes("ZIP.CSV", std::string("PK\x03\x04\x14\x00\x00\x00", 8) + "not a workbook");
  WriteBytes("DOC.CSV", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n");
  WriteBytes("IMG.CSV", "\xFF\xD8\xFF\xE0JFIF");
  WriteBytes("BIN.CSV", std::string("\"A\",\"b\",\"\",1\r\n\0\0\x01", 17));
  for (const char* line : {"tomosu --import 蔵書 ZIP.CSV --replace", "tomosu --import 蔵書 DOC.CSV",
                           "tomosu --import 蔵書 IMG.CSV --replace", "tomosu --import 蔵書 BIN.CSV",
                           "cat DOC.CSV | tomosu --import 蔵書 - --replace"}) {
    SCOPED_TRACE(line);
    const Outcome r = Shell(line);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.errors.find(": not a CSV file or workbook; nothing was changed\n"), std::string::npos) << r.errors;
    EXPECT_EQ(ReadBytes("CTBL1.DAT"), before);
  }
}

TEST_F(ImportJobsTest, AFormatAskedForIsWhatARefusalSaysTheFileIsNot) {
  // A CSV file is a CSV file: read as a workbook because --format says so, it is refused as
  // no workbook, not as "no CSV file".
  Outcome r = Shell("tomosu --export 蔵書 b.xlsx && tomosu --export 蔵書 b.csv");
  ASSERT_EQ(r.status, 0) << r.errors;
  struct Case {
    const char* line;
    const char* error;
  } cases[] = {
      {"tomosu --import 蔵書 b.csv --format xlsx", "tomosu: b.csv: not a workbook; nothing was changed (--format xlsx)\n"},
      {"tomosu --import 蔵書 b.xlsx --format csv", "tomosu: b.xlsx: not a CSV file; nothing was changed (--format csv)\n"},
      {"tomosu --import 蔵書 b.xlsx --format tsv", "tomosu: b.xlsx: not a TSV file; nothing was changed (--format tsv)\n"},
      {"tomosu --import 蔵書 b.xlsx --format jsonl",
       "tomosu: b.xlsx: not JSON Lines; nothing was changed (--format jsonl)\n"},
      {"tomosu --import 蔵書 CTBL1.xlsx", "tomosu: CTBL1.xlsx: not a CSV file or workbook; nothing was changed\n"},
  };
  WriteBytes("CTBL1.xlsx", "%PDF-1.4\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    r = Shell(c.line);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.errors, c.error);
    EXPECT_EQ(ReadBytes("CTBL1.DAT"), before);
  }
}

TEST_F(ImportJobsTest, CheckAndStrictChangeNothingWhenValuesWouldBeLost) {
  WriteBytes("LOSES.CSV", "\"A\",\"a\",\"\",12345\r\n\"B\",\"b\",\"\",2\r\n");
  WriteBytes("WHOLE.CSV", "\"A\",\"a\",\"\",1\r\n");
  struct Case {
    const char* line;
    int status;
    const char* first;  // the first line on standard error
    bool changed;
  } cases[] = {
      {"tomosu --import 蔵書 LOSES.CSV --check --replace", 4,
       "tomosu: 2 records would be read from LOSES.CSV; nothing was changed (--check)", false},
      {"tomosu --import 蔵書 WHOLE.CSV --check", 0,
       "tomosu: 1 records would be read from WHOLE.CSV; nothing was changed (--check)", false},
      {"tomosu --import 蔵書 LOSES.CSV --strict --replace", 4,
       "tomosu: LOSES.CSV: values would be lost; nothing was changed (--strict)", false},
      {"tomosu --import 蔵書 LOSES.CSV --strict", 4,
       "tomosu: LOSES.CSV: values would be lost; nothing was changed (--strict)", false},
      {"tomosu --import 蔵書 WHOLE.CSV --strict", 0, "tomosu: 1 records read from WHOLE.CSV", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    WriteBytes("CTBL1.DAT", before);
    const Outcome r = Shell(c.line);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.errors.substr(0, r.errors.find('\n')), c.first);
    if (c.status == 4) {
      EXPECT_NE(r.errors.find("1 number too long for its field, would be stored as * (出版年 1)"), std::string::npos)
          << r.errors;
    }
    EXPECT_EQ(ReadBytes("CTBL1.DAT") != before, c.changed);
  }
  // Every kind of loss is told as what would happen, for nothing was stored.
  WriteBytes("CTBL1.DAT", before);
  WriteBytes("ALL.CSV", "\"" + std::string(40, 'x') + "\",\"a\",\"\",1\r\n\"B\",\"b\",\"\",12345\r\n"
                        "\"C\",\"c\",\"\",abc\r\n\"D\nE\",\"d\",\"\",2\r\n\"アéア\",\"f\",\"\",3,\"extra\"\r\n"
                        "\"G\",\"g\"\r\n");
  for (const char* option : {"--check", "--strict"}) {
    SCOPED_TRACE(option);
    const Outcome r = Shell(std::string("tomosu --import 蔵書 ALL.CSV ") + option);
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.errors.substr(r.errors.find('\n') + 1),
              "tomosu: ALL.CSV: 1 text that would be cut to the length of its field (書名 1)\n"
              "tomosu: ALL.CSV: 1 number too long for its field, would be stored as * (出版年 1)\n"
              "tomosu: ALL.CSV: 1 value that is no number in a number field, would be stored as * (出版年 1)\n"
              "tomosu: ALL.CSV: 1 line break inside a value, would be stored as a blank (書名 1)\n"
              "tomosu: ALL.CSV: 1 character without a Shift-JIS form, would be stored as 〓 (書名 1)\n"
              "tomosu: ALL.CSV: 1 value in a column the card has no place for, would be dropped\n"
              "tomosu: ALL.CSV: 1 line with fewer columns than the card, the rest would be left blank\n");
    EXPECT_EQ(ReadBytes("CTBL1.DAT"), before);
  }
}

}  // namespace
