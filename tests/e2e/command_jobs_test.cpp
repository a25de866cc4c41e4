// The forms for scripts, run as a script runs them: through the shell, with no terminal and
// no standard input, in a directory of the sample cards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/files.h"
#include "store/catalogue.h"
#include "store/pending_conversion.h"
#include "support/pty_run.h"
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
  // UTF-8 to a file starts with a byte-order mark for the spreadsheets; to standard output
  // it does not, for the programs that read it.
  r = Shell("TOMOSU_CSV_ENCODING=UTF-8 TOMOSU_CSV_HEADER=1 tomosu --export 蔵書 - | head -2");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.out, "\"書名\",\"著者1\",\"著者2\",\"出版年\"\r\n\"吾輩は猫である\",\"夏目漱石\",\"\",1905\r\n");
  r = Shell("TOMOSU_CSV_ENCODING=UTF-8 tomosu --export 蔵書 U.CSV && head -c 3 U.CSV");
  EXPECT_EQ(r.out, "\xEF\xBB\xBF");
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

// A slot of two digits is a slot number, not a card's name.
TEST_F(CommandJobsTest, ASlotOfTwoDigitsIsFound) {
  // Card 12 reads the stock card's records under the name 写し.
  std::string catalogue = ReadBytes("TOMOSU.FMR");
  const std::string stock = catalogue.substr(1024, 1024);
  catalogue.resize(11 * 1024, ' ');
  WriteBytes("TOMOSU.FMR", catalogue + stock);
  std::string table = ReadBytes("TOMOSU.TBL");
  size_t at = 0;
  for (int line = 0; line < 23; ++line) at = table.find("\r\n", at) + 2;
  ASSERT_EQ(table.substr(at, 2), "\r\n");
  WriteBytes("TOMOSU.TBL", table.insert(at, SJ("写し")));
  for (const char* card : {"12", "写し"}) {
    Outcome r = Shell("tomosu --export " + std::string(card) + " -");
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.out, Expected("CTBL2.CSV"));
  }
  Outcome r = Shell("tomosu --list | tail -1");
  EXPECT_EQ(r.out, "  12  写し  ZAIKO/STOCK-2026.DAT      2       2\n");
}

// --mode chooses the list mode of one job; - sends the printout to standard output, the
// same bytes the printer or the list file gets (UTF-8 with --encoding utf-8).
TEST_F(CommandJobsTest, PrintInAnyModeToStandardOutput) {
  const std::string table = ReadBytes("TOMOSU.TBL");
  for (int mode = 1; mode <= 7; ++mode) {
    SCOPED_TRACE(mode);
    const std::string m = std::to_string(mode);
    const char* file = mode >= 4 && mode <= 6 ? "CTBL1.TXT" : "out.prn";
    Outcome r = Shell("TOMOSU_PRINTER=out.prn tomosu --print 蔵書 --mode " + m);
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.errors, "tomosu: 3 records put out to " + std::string(file) + " (list mode " + m + ")\n");
    const std::string printed = ReadBytes(file);
    std::filesystem::remove(file);
    r = Shell("TOMOSU_PRINTER=out.prn tomosu --print 蔵書 - --mode=" + m);
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.errors, "tomosu: 3 records put out to standard output (list mode " + m + ")\n");
    EXPECT_EQ(r.out, printed);
    EXPECT_FALSE(std::filesystem::exists(file));
    r = Shell("tomosu --print 蔵書 - --mode " + m + " --encoding utf-8");
    EXPECT_EQ(SJ(r.out), printed);
    if (mode == 6) {
      EXPECT_EQ(printed.substr(0, Expected("LIST-MODE6.TXT").size()), Expected("LIST-MODE6.TXT"));
    }
    // Mode 5: every value as stored, one a line, as the list file takes them.
    if (mode == 5) {
      const std::string record = ReadBytes("CTBL1.DAT").substr(0, 82);
      EXPECT_EQ(printed.substr(0, 82), record.substr(0, 30) + "\r\n" + record.substr(30, 20) + "\r\n" +
                                           record.substr(50, 20) + "\r\n" + record.substr(70, 4) + "\r\n");
    }
  }
  EXPECT_EQ(ReadBytes("TOMOSU.TBL"), table);
  // A reader that stops early ends the job as it ends any program in a pipeline.
  Outcome r = Shell("tomosu --print 蔵書 - --mode 4 | head -1");
  EXPECT_EQ(r.out, SJ("書名         :吾輩は猫である\r\n"));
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
      // A pipe is read ahead into the temporary folder, which may fail of its own.
      {"echo '\"A\"' | TMPDIR=NO/SUCH tomosu --import 蔵書 -", 1,
       "tomosu: standard input: cannot be read ahead into the temporary folder NO/SUCH (file not found)\n"},
      {"TOMOSU_PRINTER=ctbl1.dat tomosu --print 蔵書", 1,
       "tomosu: 蔵書: the card's definition or data file cannot be used\n"},
      {"tomosu --export 蔵書 X.xlsx --replace", 2, "tomosu: --replace goes with --import (see tomosu --help)\n"},
      {"tomosu --export 蔵書", 2, "tomosu: --export needs a card and a file (see tomosu --help)\n"},
      {"tomosu --print 蔵書 --headless", 2, "tomosu: --headless does not go with --print (see tomosu --help)\n"},
      {"tomosu --print 蔵書 --export 蔵書 X", 2, "tomosu: only one of --export, --import, --print, --list and --fields at a time (see tomosu --help)\n"},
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

// The forms scripts read: numbers without their blanks, UTF-8 without a mark on standard
// output, tab-separated values, JSON Lines that jq and Python read with numbers as numbers.
TEST_F(CommandJobsTest, FormsForScripts) {
  struct Case {
    const char* line;
    std::string out;
  } cases[] = {
      {"tomosu --export 在庫 -", Expected("CTBL2.CSV")},
      {"tomosu --export 在庫 - --trim", SJ("\"A-001\",12,\"echo 在庫確認\"\r\n\"B-002\",0,\"\"\r\n")},
      {"tomosu --export 在庫 - --encoding utf-8 --trim", "\"A-001\",12,\"echo 在庫確認\"\r\n\"B-002\",0,\"\"\r\n"},
      {"tomosu --export 在庫 - --encoding=utf-8 --bom --header",
       "\xEF\xBB\xBF\"品番\",\"数量\",\"コプロセス\"\r\n\"A-001\",   12,\"echo 在庫確認\"\r\n\"B-002\",    0,\"\"\r\n"},
      {"TOMOSU_CSV_ENCODING=UTF-8 tomosu --export 在庫 - --encoding shift-jis", Expected("CTBL2.CSV")},
      {"tomosu --export 在庫 - --format tsv --encoding utf-8 --header --trim",
       "品番\t数量\tコプロセス\nA-001\t12\techo 在庫確認\nB-002\t0\t\n"},
      {"tomosu --export 蔵書 - --format=jsonl",
       "{\"書名\":\"吾輩は猫である\",\"著者1\":\"夏目漱石\",\"著者2\":\"\",\"出版年\":1905}\n"
       "{\"書名\":\"Tale, \\\"of\\\" Two\",\"著者1\":\"Dickens\",\"著者2\":\"\",\"出版年\":1859}\n"
       "{\"書名\":\"ｶﾀｶﾅ ﾀｲﾄﾙ\",\"著者1\":\"著者A\",\"著者2\":\"著者B\",\"出版年\":\"\"}\n"},
      // The form by the file's name, as for a workbook.
      {"tomosu --export 在庫 stock.tsv --encoding utf-8 && cat stock.tsv",
       "\xEF\xBB\xBF" "A-001\t   12\techo 在庫確認\nB-002\t    0\t\n"},
      {"tomosu --export 在庫 stock.jsonl && cat stock.jsonl",
       "{\"品番\":\"A-001\",\"数量\":12,\"コプロセス\":\"echo 在庫確認\"}\n"
       "{\"品番\":\"B-002\",\"数量\":0,\"コプロセス\":\"\"}\n"},
      {"tomosu --export 在庫 stock.jsonl --format csv && cat stock.jsonl", Expected("CTBL2.CSV")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Outcome r = Shell(c.line);
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.out, c.out);
  }
  if (std::system("python3 -c 'import json' >/dev/null 2>&1") == 0) {
    Outcome r = Shell("tomosu --export 蔵書 - --format jsonl | python3 -c 'import json,sys; print([json.loads(l)[\"出版年\"] for l in sys.stdin])'");
    EXPECT_EQ(r.out, "[1905, 1859, '']\n") << r.errors;
  }
  struct Refused {
    const char* line;
    const char* message;
  } refused[] = {
      {"tomosu --export 在庫 - --format json", "--format needs csv, tsv, jsonl or xlsx"},
      {"tomosu --export 在庫 - --encoding latin1", "--encoding needs shift-jis or utf-8"},
      {"tomosu --export 在庫 x.jsonl --bom", "--bom does not go with JSON Lines"},
      {"tomosu --export 在庫 x.jsonl --encoding shift-jis", "--encoding does not go with JSON Lines"},
      {"tomosu --export 在庫 x.xlsx --header", "--header does not go with a workbook"},
      {"tomosu --export 在庫 - --bom --encoding sjis", "--bom goes with UTF-8"},
      {"tomosu --export 在庫 - --format xlsx", "a workbook goes to a file, not to standard output"},
      {"tomosu --import 在庫 x.csv --trim", "--trim goes with --export"},
  };
  for (const Refused& c : refused) {
    SCOPED_TRACE(c.line);
    Outcome r = Shell(c.line);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.errors, "tomosu: " + std::string(c.message) + " (see tomosu --help)\n");
  }
  EXPECT_FALSE(std::filesystem::exists("x.jsonl"));
}

// Every demo card as JSON Lines, read by Python's json with numbers as numbers, and
// imported back to the card's bytes.
TEST(CommandJobsDemo, EveryDemoCardReadsAsJsonLines) {
  if (std::system("python3 -c 'import json' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  DemoDir demo;
  Outcome r = Shell("python3 " + std::string(TOMOSU_TEST_DATA) + "/../support/check_jsonl.py " + TOMOSU_BIN_DIR +
                    "/tomosu");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.out, "蔵書 12 12\n住所録 4 0\n在庫 4 8\n読書記録 4 4\n蔵書の写し 0 0\n蔵書の更新 3 3\n") << r.errors;
}

// The examples of the README's "Scripting", as a shell runs them in the demo directory.
TEST(CommandJobsDemo, TheExamplesOfTheReadme) {
  DemoDir demo;
  std::filesystem::create_directory("backup");
  Outcome r = Shell("tomosu --wait 600 --export 蔵書 \"backup/蔵書-$(date +%F).xlsx\" && head -c 2 backup/*.xlsx");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.out, "PK");
  r = Shell("PS1='[蔵書 $(tomosu --list --live | awk '\\''$2 == \"蔵書\" { print $NF }'\\'')] \\$ '; echo \"${PS1@P}\"");
  EXPECT_EQ(r.out, getuid() == 0 ? "[蔵書 12] # \n" : "[蔵書 12] $ \n") << r.errors;
  r = Shell("tomosu --export 蔵書 books.csv --trim &&\n"
            "  awk -F, -v OFS=, '$4 < 1900 { print $1, $2, $4, $5, \"\\\"\\\"\" }' books.csv >old.csv &&\n"
            "  tomosu --import 蔵書の写し old.csv && tomosu --export 蔵書の写し - --encoding utf-8");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.out, "\"舞姫\",\"森鴎外\",1890,\"小説\",\"\"\r\n");
  if (std::system("jq --version >/dev/null 2>&1") == 0) {
    r = Shell("tomosu --export 在庫 - --format jsonl | jq -r 'select(.[\"数量\"] < 100) | [.[\"品番\"], .[\"数量\"]] | @tsv'");
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.out, "A-101\t45\nC-310\t12\n");
  }
}

// A card directory the user may only read (an archive unpacked as another user, a folder
// with its write bit off): every job that only reads works there, a card without a data
// file reads as one without records, and no file is made, removed or touched. A job that
// has to write says why it cannot.
TEST(CommandJobsDemo, AReadOnlyDirectoryIsReadAndLeftAsItWas) {
  namespace fs = std::filesystem;
  DemoDir demo;
  fs::create_directory("ro");
  for (const auto& entry : fs::directory_iterator("."))
    if (entry.path().filename() != "ro") fs::rename(entry.path(), "ro" / entry.path().filename());
  fs::remove("ro/CTBL6.DAT");  // 蔵書の写し, a card without records
  WriteBytes("IN.CSV", "\"x\",\"y\",\"\",1\r\n");
  auto listing = [] {
    std::string text;
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator("ro")) names.push_back(entry.path());
    std::sort(names.begin(), names.end());
    for (const fs::path& name : names) {
      struct stat st;
      EXPECT_EQ(lstat(name.c_str(), &st), 0);
      text += name.string() + " " + std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
              std::to_string(st.st_mtim.tv_nsec) + " " + std::to_string(st.st_mode) + "\n";
    }
    return text;
  };
  AsUnprivileged([&] {
    for (const auto& entry : fs::directory_iterator("ro")) fs::permissions(entry.path(), fs::perms(0444));
    fs::permissions("ro", fs::perms(0555));
    const std::string before = listing();
    struct Case {
      const char* job;
      const char* out;  // what standard output starts with
    } cases[] = {
        {"--list", "slot  name"},
        {"--list --live --json", "["},
        {"--fields 蔵書", "no  name"},
        {"--export 蔵書 -", "\"\x8c\xe1\x94\x79\x82\xcd"},
        {"--export 蔵書 ../books.xlsx", ""},
        {"--export 蔵書の写し -", ""},
        {"--print 蔵書 - --mode 1", "\x8f\x91\x96\xbc"},
        {"--print 蔵書の写し - --mode 3", ""},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.job);
      Outcome r = Shell(std::string("cd ro && tomosu ") + c.job);
      EXPECT_EQ(r.status, 0) << r.errors;
      EXPECT_TRUE(r.out.starts_with(c.out)) << r.out;
    }
    EXPECT_TRUE(fs::is_regular_file("books.xlsx"));
    Outcome r = Shell("cd ro && tomosu --import 蔵書 ../IN.CSV");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.errors, "tomosu: cannot open or create TOMOSU.FMR in this directory (access denied, or not a file)\n");
    EXPECT_EQ(listing(), before);
    // A conversion cut short is to be finished first, which needs the directory written.
    fs::permissions("ro", fs::perms(0755));
    WriteBytes("ro/TOMOSU.CNV", "TOMOSU-CNV\n1\nCTBL1");
    fs::permissions("ro/TOMOSU.CNV", fs::perms(0444));
    fs::permissions("ro", fs::perms(0555));
    r = Shell("cd ro && tomosu --export 蔵書 -");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.errors,
              "tomosu: TOMOSU.CNV: a design conversion cut short is to be finished first, but cannot open or create "
              "TOMOSU.FMR in this directory (access denied, or not a file); nothing was changed\n");
    EXPECT_EQ(r.out, "");
  });
  std::error_code ec;
  fs::permissions("ro", fs::perms(0755), ec);  // for the clean-up, also after a failure
}

// JSON Lines read back with the counts and refusals of any import: keys in any order,
// keys left out, values of every JSON type, a line that is no object.
TEST_F(CommandJobsTest, JsonLinesImport) {
  const std::string data = ReadBytes("CTBL1.DAT");
  struct Case {
    const char* lines;
    const char* options;
    int status;
    const char* errors;   // after "tomosu: in.jsonl: ", a line each
    const char* stored;   // the card's records after the import, as CSV in UTF-8
  } cases[] = {
      {"{\"出版年\":1999,\"書名\":\"A\"}\n\n{\"著者2\":\"X\",\"書名\":true,\"zz\":null,\"出版年\":\"007\"}\r\n"
       "{\"書名\":[1,\"b\"],\"著者1\":2.5,\"出版年\":null}",
       "", 0, "", "\"A\",\"\",\"\",1999\r\n\"true\",\"\",\"X\", 007\r\n\"[1,\"\"b\"\"]\",\"2.5\",\"\",\r\n"},
      {"{\"書名\":\"改\\n行\",\"出版年\":\"MCM\"}\n{\"書名\":\"B\",\"備考\":\"x\"}\n", "", 4,
       "1 value that is no number in a number field, stored as * (出版年 1)\n"
       "1 line break inside a value, stored as a blank (書名 1)\n"
       "1 value in a column the card has no place for, dropped\n",
       "\"改 行\",\"\",\"\",****\r\n\"B\",\"\",\"\",\r\n"},
      {"{\"書名\":\"A\",\"備考\":\"x\"}\n", "", 1,
       "no field of the card has the title 備考; nothing was changed (--drop-extra drops such columns)\n", ""},
      {"{\"書名\":\"A\",\"備考\":\"x\"}\n", "--drop-extra", 4,
       "1 value in a column the card has no place for, dropped\n", "\"A\",\"\",\"\",\r\n"},
      {"{\"書名\":\"A\"}\n[1]\n", "", 1, "the file is damaged: line 2 is no JSON object; nothing was changed\n", ""},
      {"{\"書名\":\"A\"} {}\n", "--format=jsonl", 1,
       "the file is damaged: line 1 is no JSON object; nothing was changed\n", ""},
      {"{\"書名\":\"\xff\"}\n", "", 1, "the file is damaged: line 1 is no JSON object; nothing was changed\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    WriteBytes("CTBL1.DAT", data);
    WriteBytes("in.jsonl", c.lines);
    Outcome r = Shell("tomosu --import 蔵書 in.jsonl --replace " + std::string(c.options));
    EXPECT_EQ(r.status, c.status) << r.errors;
    std::string expected;
    for (std::string_view rest = c.errors; !rest.empty();) {
      const size_t end = rest.find('\n') + 1;
      expected += "tomosu: in.jsonl: " + std::string(rest.substr(0, end));
      rest.remove_prefix(end);
    }
    const size_t counts = r.errors.find("tomosu: in.jsonl:");
    EXPECT_EQ(counts == std::string::npos ? "" : r.errors.substr(counts), expected) << r.errors;
    r = Shell("tomosu --export 蔵書 - --encoding utf-8");
    if (c.status == 1) EXPECT_EQ(ReadBytes("CTBL1.DAT"), data);
    else EXPECT_EQ(r.out, c.stored);
  }
  // Tab-separated values read back as they went out, the card's live records.
  Outcome t = Shell("tomosu --export 蔵書 - --format tsv --header | tomosu --import 蔵書 - --format tsv --replace && "
                    "tomosu --export 蔵書 -");
  EXPECT_EQ(t.status, 0) << t.errors;
  EXPECT_EQ(t.out, Expected("CTBL1.CSV"));
  WriteBytes("CTBL1.DAT", data);
  // Through a pipeline from one card into another, in one directory.
  Outcome r = Shell("tomosu --export 蔵書 - --format jsonl | jq -c 'select(.[\"出版年\"] != \"\")' | tomosu --import 蔵書 -");
  if (std::system("jq --version >/dev/null 2>&1") == 0) {
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(ReadBytes("CTBL1.DAT").size(), data.size() + 2 * 82);
  }
}

// Readers side by side: two exports in one pipeline, and every job that only reads while
// another reader holds the directory. A writer waits for the readers only when asked to.
TEST_F(CommandJobsTest, ReadersRunSideBySide) {
  std::string csv;
  for (int i = 0; i < 40000; ++i) csv += "\"T" + std::to_string(100000 + i) + "\",\"A\",\"\",1900\r\n";
  WriteBytes("BIG.CSV", csv);
  ASSERT_EQ(Shell("tomosu --import 蔵書 BIG.CSV --replace").status, 0);
  // The first export fills the pipe and waits, holding the directory, while the second runs.
  Outcome r = Shell("tomosu --export 蔵書 - | { sleep 0.3; tomosu --export 在庫 -; wc -l; }");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.out, Expected("CTBL2.CSV") + "40000\n");
  // From one card into another in one pipeline: the import gathers what comes through the
  // pipe before it takes the directory, which the export holds until it has written all.
  const std::string big = ReadBytes("CTBL1.DAT");
  r = Shell("tomosu --export 蔵書 - | tomosu --import 蔵書 - --replace");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(ReadBytes("CTBL1.DAT"), big);
  r = Shell("tomosu --import 蔵書 <(tomosu --export 蔵書 -)");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(ReadBytes("CTBL1.DAT"), big + big);
  WriteBytes("CTBL1.DAT", big);
  // A FIFO by its plain name is a pipe too, whichever job opens it first; the messages name
  // it as typed.
  for (const char* line : {"{ tomosu --export 蔵書 - >'a pipe' & } ; tomosu --import 蔵書 'a pipe' --replace",
                           "{ sleep 0.2; tomosu --export 蔵書 - >'a pipe'; } & tomosu --import 蔵書 'a pipe' --replace"}) {
    SCOPED_TRACE(line);
    // A writer still waiting for a reader (the import failed) is ended, not waited for.
    r = Shell("mkfifo 'a pipe' || exit 9; " + std::string(line) + "; s=$?; kill %1 2>/dev/null; wait; rm -f 'a pipe'; exit $s");
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_NE(r.errors.find("40000 records read from a pipe\n"), std::string::npos) << r.errors;
    EXPECT_EQ(r.errors.find("is using this directory"), std::string::npos) << r.errors;
    EXPECT_EQ(ReadBytes("CTBL1.DAT"), big);
  }
  int fd = open("TOMOSU.FMR", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_SH | LOCK_NB), 0);
  for (const char* line : {"tomosu --export 在庫 OUT.CSV", "TOMOSU_PRINTER=out.prn tomosu --print 在庫",
                           "tomosu --list >/dev/null", "tomosu --fields 在庫 >/dev/null"}) {
    SCOPED_TRACE(line);
    r = Shell(line);
    EXPECT_EQ(r.status, 0) << r.errors;
  }
  WriteBytes("IN.CSV", Expected("CTBL1.CSV"));
  const std::string busy = "tomosu: another TOMOSU program or job is using this directory\n";
  r = Shell("tomosu --import 蔵書 IN.CSV --replace");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.errors, busy);
  r = Shell("tomosu --wait 0.2 --import 蔵書 IN.CSV --replace");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.errors, busy);
  close(fd);
  EXPECT_EQ(ReadBytes("CTBL1.DAT").size(), 40000u * 82);
  // A reader goes while the writer waits: the writer then has the directory.
  r = Shell("flock -s TOMOSU.FMR sleep 0.3 & sleep 0.1; tomosu --import 蔵書 IN.CSV --replace --wait=5; s=$?; wait; exit $s");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(ReadBytes("CTBL1.DAT").size(), 3u * 82);
}

// Printouts of jobs that share the directory reach the printer's file or the list file
// whole, one after the other: while the file is held (here by the shell), both wait.
TEST_F(CommandJobsTest, TwoPrintoutsAtOnceReachTheFileWhole) {
  struct Case {
    const char* mode;
    const char* file;
  } cases[] = {{"1", "out.prn"}, {"7", "out.prn"}, {"4", "CTBL1.TXT"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const std::string job = "TOMOSU_PRINTER=out.prn tomosu --print 蔵書 --mode " + std::string(c.mode);
    Outcome r = Shell(job);
    ASSERT_EQ(r.status, 0) << r.errors;
    const std::string one = ReadBytes(c.file);
    ASSERT_FALSE(one.empty());
    std::filesystem::remove(c.file);
    const std::string file = c.file;
    r = Shell("exec 9>>" + file + " && flock 9 || exit 9; " + job + " 9>&- 2>/dev/null & a=$!; " + job +
              " 9>&- 2>/dev/null & b=$!; sleep 0.3; wc -c <" + file + "; exec 9>&-; wait $a && wait $b");
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.out, "0\n");
    EXPECT_EQ(ReadBytes(c.file), one + one);
    std::filesystem::remove(c.file);
  }
}

// Options as people type them: the value after = or as the next word, a flag anywhere on
// the line, an unknown option named, -h.
TEST_F(CommandJobsTest, OptionsAsPeopleTypeThem) {
  WriteBytes("CTBL1.CSV.expected", Expected("CTBL1.CSV"));
  Outcome r = Shell("tomosu --export=蔵書 - | cmp - CTBL1.CSV.expected");
  EXPECT_EQ(r.status, 0) << r.errors << r.out;
  WriteBytes("o.csv", Expected("CTBL1.CSV"));
  r = Shell("tomosu --import 蔵書 --replace o.csv");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(ReadBytes("CTBL1.DAT").size(), 3u * 82);
  r = Shell("tomosu -h");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("Usage: tomosu", 0), 0u) << r.out;
  for (const char* program : {"tomosu", "tomosovl"}) {
    r = Shell("\"" + std::string(TOMOSU_BIN_DIR) + "/" + program + "\" --jsn");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.errors, std::string(program) + ": unknown option --jsn (see " + program + " --help)\n");
  }
}

// What a cron loop asks before it guesses slot numbers: the cards and their fields.
TEST_F(CommandJobsTest, TheCatalogueFromTheShell) {
  Outcome r = Shell("tomosu --list");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.out,
            "slot  name  data file             slots  fields\n"
            "   1  蔵書  CTBL1.DAT                 5       4\n"
            "   2  在庫  ZAIKO/STOCK-2026.DAT      2       2\n");
  EXPECT_EQ(r.errors, "");
  // Five records in the file, one of them deleted and one blank: three live ones.
  r = Shell("tomosu --list --live | awk '$2 == \"蔵書\" { print $NF }'");
  EXPECT_EQ(r.out, "3\n");
  r = Shell("tomosu --fields 在庫");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.out,
            "no  name  type    length  repeat  page\n"
            " 1  品番  text         8       1     1\n"
            " 2  数量  number       5       1     1\n");
  // As JSON, read by a program: numbers as numbers, names as UTF-8.
  if (std::system("python3 -c 'import json' >/dev/null 2>&1") == 0) {
    r = Shell("tomosu --list --live --json | python3 -c 'import json,sys; print([(c[\"name\"], c[\"live\"]) for c in json.load(sys.stdin)])'");
    EXPECT_EQ(r.out, "[('蔵書', 3), ('在庫', 2)]\n") << r.errors;
    r = Shell("tomosu --fields=1 --json | python3 -c 'import json,sys; print([(f[\"name\"], f[\"repeat\"]) for f in json.load(sys.stdin)])'");
    EXPECT_EQ(r.out, "[('書名', 1), ('著者', 2), ('出版年', 1), ('ﾒﾓ', 1)]\n") << r.errors;
  }
  // A card without records yet counts none, and gets no data file from being listed.
  std::filesystem::rename("ZAIKO/STOCK-2026.DAT", "STOCK.KEEP");
  r = Shell("tomosu --list --live --json | grep 在庫");
  EXPECT_NE(r.out.find("\"record_slots\":0,\"fields\":2,\"live\":0"), std::string::npos) << r.out;
  EXPECT_FALSE(std::filesystem::exists("ZAIKO/STOCK-2026.DAT"));
  std::filesystem::rename("STOCK.KEEP", "ZAIKO/STOCK-2026.DAT");
  r = Shell("tomosu --fields 辞書");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errors, "tomosu: 辞書: no such card in this directory\n");
  EXPECT_EQ(r.out, "");
  // A card that cannot be used is listed without its counts, the others as ever: its data
  // file a folder, or behind a link out of the directory.
  const std::string outside = dir.path.string() + "-outside";
  std::filesystem::create_directory(outside);
  std::filesystem::rename("CTBL1.DAT", outside + "/CTBL1.DAT");
  for (const char* how : {"folder", "link out"}) {
    SCOPED_TRACE(how);
    std::filesystem::remove_all("CTBL1.DAT");
    if (how[0] == 'f') std::filesystem::create_directory("CTBL1.DAT");
    else std::filesystem::create_symlink(outside + "/CTBL1.DAT", "CTBL1.DAT");
    r = Shell("tomosu --list --live");
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.out,
              "slot  name  data file             slots  fields  live\n"
              "   1  蔵書  CTBL1.DAT                 -       4     -\n"
              "   2  在庫  ZAIKO/STOCK-2026.DAT      2       2     2\n");
    r = Shell("tomosu --list --json | head -2 | tail -1");
    EXPECT_EQ(r.out, "{\"slot\":1,\"name\":\"蔵書\",\"data_file\":\"CTBL1.DAT\",\"record_slots\":null,\"fields\":4},\n");
  }
  std::filesystem::remove_all(outside);
}

// Bash completion offers the options, and the directory's card names where a card goes.
TEST_F(CommandJobsTest, CompletionOffersOptionsAndCardNames) {
  const std::string script = std::string(TOMOSU_TEST_DATA) + "/../../completion/tomosu.bash";
  struct Case {
    const char* words;  // the words typed, the last one being completed
    const char* offered;
  } cases[] = {
      {"tomosu --exp", "--export"},
      {"tomosu --export 蔵", "蔵書"},
      {"tomosu --export = 在", "在庫"},
      {"tomosu --fields ''", "蔵書 在庫"},
      {"tomosu --export 蔵書 CTBL1.D", "CTBL1.DAT"},
      {"tomosovl --h", "--headless --help"},
      {"tomosu --export 蔵書 - --format j", "jsonl"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    const std::string line = "source '" + script + "'; COMP_WORDS=(" + c.words +
                             "); COMP_WORDS[0]=\"" + TOMOSU_BIN_DIR + "/${COMP_WORDS[0]}\"; "
                             "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _tomosu; echo \"${COMPREPLY[*]}\"";
    Outcome r = Shell(line);
    EXPECT_EQ(r.out, std::string(c.offered) + "\n") << r.errors;
  }
}

// On a terminal too an unknown option is an error, before the screen is touched.
TEST_F(CommandJobsTest, AnUnknownOptionOnATerminalStartsNothing) {
  for (const char* program : {"tomosu", "tomosovl"}) {
    SCOPED_TRACE(program);
    PtyRun run(25, 80, "xterm", "unicode", {program, "--jsn"});
    int status = 0;
    ASSERT_TRUE(run.WaitFor(status, 5000));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    run.ReadUntil("never", 100);
    EXPECT_NE(run.out.find("unknown option --jsn"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("\x1b["), std::string::npos) << run.out;
  }
}

// A conversion journal that cannot be followed stops both programs on a terminal, and the
// jobs, before the screen or any file is touched: nobody can tell which design the records
// are in.
TEST_F(CommandJobsTest, AJournalThatCannotBeFollowedStopsEveryStart) {
  WriteBytes("TOMOSU.CNV", "TOMOSU-CNV\n1\nCTBL1");
  const std::string catalogue = ReadBytes("TOMOSU.FMR"), data = ReadBytes("CTBL1.DAT");
  const std::string why =
      "TOMOSU.CNV: the journal of a design conversion cut short is damaged; no card is opened while it stands";
  for (const char* program : {"tomosu", "tomosovl"}) {
    SCOPED_TRACE(program);
    PtyRun run(25, 80, "xterm", "unicode", {program});
    int status = 0;
    ASSERT_TRUE(run.WaitFor(status, 5000));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    run.ReadUntil("never", 100);
    EXPECT_NE(run.out.find(std::string(program) + ": " + why), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("\x1b["), std::string::npos) << run.out;
  }
  for (const char* job : {"--export 1 -", "--import 1 CTBL1.CSV"}) {
    Outcome r = Shell(std::string("tomosu ") + job);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.errors, "tomosu: " + why + "\n");
  }
  EXPECT_EQ(ReadBytes("TOMOSU.FMR"), catalogue);
  EXPECT_EQ(ReadBytes("CTBL1.DAT"), data);
  EXPECT_EQ(ReadBytes("TOMOSU.CNV"), "TOMOSU-CNV\n1\nCTBL1");
}

// A failure the start cannot let pass while it finishes a conversion (here no file may be
// written at all) ends the program with the journal named, in the program's own name.
TEST_F(CommandJobsTest, AFatalErrorFinishingAConversionNamesTheProgram) {
  const std::string catalogue = ReadBytes("TOMOSU.FMR");
  PendingConversion p;
  p.card = 1;
  p.dataFile = "CTBL1.DAT";
  p.image = catalogue.substr(0, kCatalogueRecord);
  WriteBytes("CTBL1.DAT.CNV", ReadBytes("CTBL1.DAT"));
  ASSERT_EQ(WriteConversionJournal(p), kOk);
  for (const char* line : {"tomosu", "tomosovl", "tomosu --export 1 -"}) {
    SCOPED_TRACE(line);
    // Standard error through a pipe, which the limit on file sizes does not bind.
    Outcome r = Shell(std::string("(ulimit -f 0; trap '' XFSZ; exec ") + TOMOSU_BIN_DIR + "/" + line + ") 2>&1 | cat");
    EXPECT_EQ(r.status, 1);
    const std::string program = std::string(line).substr(0, std::string(line).find(' '));
    EXPECT_EQ(r.out, program + ": TOMOSU.CNV: disk full (error 61)\n");
  }
  EXPECT_TRUE(std::filesystem::exists("TOMOSU.CNV"));
  EXPECT_EQ(ReadBytes("TOMOSU.FMR"), catalogue);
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
  // Appending, the records that fitted stay, whole: the old ones and 7 new ones. The
  // failure is the card's file's, and what is stored is said, so that a script does not
  // import those 7 again.
  Outcome r = Shell("ulimit -f 1; tomosu --import 蔵書 IN.CSV");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errors,
            "tomosu: CTBL1.DAT: disk full (error 61)\n"
            "tomosu: 7 records read from IN.CSV are stored; the rest of the file is not\n");
  const std::string appended = ReadBytes("CTBL1.DAT");
  ASSERT_EQ(appended.size(), data.size() + 7u * 82);
  EXPECT_EQ(appended.substr(0, data.size()), data);
  // Replacing, nothing changes, and the message names the card's file too.
  WriteBytes("BIG.CSV", lines + lines + lines + lines + lines);
  r = Shell("ulimit -f 1; tomosu --import 蔵書 BIG.CSV --replace");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errors, "tomosu: CTBL1.DAT: disk full (error 61)\n");
  EXPECT_EQ(ReadBytes("CTBL1.DAT"), appended);
  // A printer's file that takes nothing more is the printer error, and why.
  WriteBytes("out.prn", std::string(1024, 'x'));
  r = Shell("ulimit -f 1; TOMOSU_PRINTER=out.prn tomosu --print 蔵書 --mode 1");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errors, "tomosu: out.prn: the printer does not answer (error 24)\ntomosu: out.prn: disk full (error 61)\n");
  r = Shell("ulimit -f 1; tomosu --import 蔵書 IN.CSV --replace");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(ReadBytes("CTBL1.DAT").size(), 12u * 82);
  EXPECT_EQ(appended.substr(data.size()), ReadBytes("CTBL1.DAT").substr(0, 7u * 82));
  // Standard output on a full disk is told in the words of every other job.
  for (const char* line : {"tomosu --export 蔵書 -", "tomosu --list", "tomosu --list --live --json", "tomosu --fields 蔵書"}) {
    SCOPED_TRACE(line);
    r = Shell(std::string(line) + " >/dev/full");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.errors, "tomosu: standard output: disk full (error 61)\n");
  }
}

TEST_F(CommandJobsTest, AFailedRebuildOfTheIndexesIsToldForTheIndexWithWhatIsDone) {
  // Files of at most 3072 bytes: the records fit, an index block of 4096 bytes does not.
  ASSERT_EQ(Shell("tomosu --export 在庫 IN.CSV").status, 0);
  Outcome r = Shell("ulimit -f 3; tomosu --import 在庫 IN.CSV --replace");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errors,
            "tomosu: IX2X1.INX: disk full (error 61)\n"
            "tomosu: 2 records read from IN.CSV are stored; the card's indexes are built again at its next search\n");
  EXPECT_EQ(ReadBytes("ZAIKO/STOCK-2026.DAT"), ReadBytes(std::string(TOMOSU_TEST_DATA) + "/cards/ZAIKO/STOCK-2026.DAT"));
  for (const auto& entry : std::filesystem::directory_iterator("."))
    EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

TEST_F(CommandJobsTest, AKillLeavesTheOldRecordsOrTheNewOnes) {
  // A replacing import and a workbook export killed at moments through their run: the card
  // holds its old records or all the new ones, the old workbook stays or a whole new one
  // stands, and the next start clears what the killed run left.
  std::string csv;
  constexpr int kRecords = 40000;
  for (int i = 0; i < kRecords; ++i) csv += "\"T" + std::to_string(100000 + i) + "\",\"A\",\"\",1900\r\n";
  WriteBytes("BIG.CSV", csv);
  std::string lines;
  for (int i = 0; i < kRecords; ++i) lines += "{\"書名\":\"T" + std::to_string(100000 + i) + "\",\"出版年\":1900}\n";
  WriteBytes("BIG.jsonl", lines);
  const std::string old = ReadBytes("CTBL1.DAT");
  WriteBytes("OLD.xlsx", "the old workbook");
  const std::string program = std::string(TOMOSU_BIN_DIR) + "/tomosu";
  for (int delayUs : {0, 1000, 3000, 8000, 15000, 25000, 60000, 150000, 250000}) {
    for (const char* file : {"BIG.CSV", "BIG.jsonl", "OLD.xlsx"}) {
      SCOPED_TRACE(std::string(file) + " killed after " + std::to_string(delayUs) + " us");
      const bool import = std::string(file) != "OLD.xlsx";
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
// would be written into the catalogue or a card. A job whose input or output is the closed
// one fails, as GNU tools do, rather than report records that went nowhere.
TEST_F(CommandJobsTest, AClosedStandardDescriptorIsNoFileOfTheCards) {
  const std::string catalogue = ReadBytes("TOMOSU.FMR");
  const std::string data = ReadBytes("CTBL1.DAT");
  const std::string table = ReadBytes("TOMOSU.TBL");
  WriteBytes("IN.CSV", Expected("CTBL1.CSV"));
  const std::string out = "tomosu: standard output is closed; nothing was done\n";
  const std::string in = "tomosu: standard input is closed; nothing was done\n";
  struct Case {
    const char* line;
    int status;
    std::string errors = "";
  } cases[] = {
      {"tomosu --export 蔵書 - >&-", 1, out},
      {"tomosu --export 蔵書 - <&- >&- 2>&-", 1},
      {"tomosu --print 蔵書 - >&-", 1, out},
      {"tomosu --list >&-", 1, out},
      {"tomosu --fields 蔵書 >&-", 1, out},
      {"tomosu --import 蔵書 - --replace <&-", 1, in},
      {"tomosu --import 蔵書 /dev/stdin --replace <&-", 1, in},
      {"tomosu --export 蔵書 OUT.CSV >&- <&-", 0},
      {"tomosu --import 蔵書 IN.CSV --check <&- >&-", 0},
      {"tomosu --export 辞書 X.CSV 2>&-", 1},
      {"tomosu --export 蔵書 CTBL1.DAT >&- 2>&-", 1},
      {"tomosu --print 蔵書 >&- 2>&-", 0},
      {"tomosu --help >&-", 1, "tomosu: standard output is closed\n"},
      {"\"$TOMOSU_BIN/tomosovl\" --version >&-", 1, "tomosovl: standard output is closed\n"},
      {"tomosu --help >/dev/full", 1, "tomosu: standard output: disk full (error 61)\n"},
      {"tomosu --version", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const Outcome r = Shell(std::string("TOMOSU_BIN=" TOMOSU_BIN_DIR "; TOMOSU_PRINTER=out.prn ") + c.line);
    EXPECT_EQ(r.status, c.status);
    if (!c.errors.empty()) {
      EXPECT_EQ(r.errors, c.errors);
    }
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
    EXPECT_EQ(r.errors, "tomosu: another TOMOSU program or job is using this directory\n");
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

// A design conversion cut short (its journal written, the catalogue at the old design or
// already at the new one) is finished before a job reads or writes the card: an export
// gives the records, not shifted bytes, and an import's records are not lost to a
// conversion finished after it.
TEST_F(CommandJobsTest, AConversionCutShortIsFinishedBeforeAJob) {
  const std::string records = ReadBytes("CTBL1.DAT"), catalogue = ReadBytes("TOMOSU.FMR");
  // The new design: 書名 two bytes longer, the fields after it two bytes further on.
  const std::string oldImage = catalogue.substr(0, kCatalogueRecord);
  CardDef card;
  std::string name;
  RecordToCard(oldImage, card, name);
  ASSERT_EQ(card.recordLength, 82);
  const int end = card.field[1].position - 1 + card.field[1].length;
  card.field[1].length += 2;
  for (int i = 2; i <= card.fieldCount; ++i) card.field[i].position += 2;
  card.recordLength += 2;
  PendingConversion p;
  p.card = 1;
  p.dataFile = "CTBL1.DAT";
  p.image = CardToRecord(card, name);
  ASSERT_EQ(p.image.size(), static_cast<size_t>(kCatalogueRecord));
  std::string converted;
  for (size_t at = 0; at < records.size(); at += 82)
    converted += records.substr(at, static_cast<size_t>(end)) + "  " + records.substr(at + end, 82 - end);
  WriteBytes("IN.CSV", Expected("CTBL1.CSV"));
  for (bool catalogueConverted : {false, true}) {
    for (const char* job : {"--export 1 -", "--import 1 IN.CSV"}) {
      SCOPED_TRACE(std::string(job) + (catalogueConverted ? ", the catalogue converted" : ""));
      WriteBytes("TOMOSU.FMR", catalogueConverted ? p.image + catalogue.substr(kCatalogueRecord) : catalogue);
      WriteBytes("CTBL1.DAT", records);
      WriteBytes("CTBL1.DAT.CNV", converted);
      ASSERT_EQ(WriteConversionJournal(p), kOk);
      Outcome r = Shell(std::string("tomosu ") + job);
      EXPECT_EQ(r.status, 0) << r.errors;
      EXPECT_FALSE(std::filesystem::exists(kConversionJournal));
      EXPECT_FALSE(std::filesystem::exists("CTBL1.DAT.CNV"));
      const bool imported = std::string(job).find("--import") != std::string::npos;
      EXPECT_EQ(ReadBytes("CTBL1.DAT").size(), converted.size() + (imported ? 3u * 84 : 0));
      EXPECT_EQ(r.out, imported ? "" : Expected("CTBL1.CSV"));
      // What the next program finds: the same records.
      r = Shell("tomosu --export 1 -");
      EXPECT_EQ(r.out, imported ? Expected("CTBL1.CSV") + Expected("CTBL1.CSV") : Expected("CTBL1.CSV"));
    }
  }
}

// The card directory's own files are never followed out of it through a link, as an
// archive unpacked there may carry one: a card whose data file lies behind a link out is
// refused, and a link inside is written through, the link kept.
TEST_F(CommandJobsTest, ACardsFilesStayInsideItsDirectory) {
  namespace fs = std::filesystem;
  const std::string catalogue = ReadBytes("TOMOSU.FMR");
  auto dataFile = [&](const std::string& name) {
    CardDef card;
    std::string title;
    RecordToCard(catalogue.substr(0, kCatalogueRecord), card, title);
    card.dataFile = name;
    WriteBytes("TOMOSU.FMR", CardToRecord(card, title) + catalogue.substr(kCatalogueRecord));
  };
  WriteBytes("IN.CSV", "\"PATH=/evil\",\"x\",\"\",1\r\n");
  fs::create_directories("cards");
  for (const auto& entry : fs::directory_iterator("."))
    if (entry.path().filename() != "cards") fs::rename(entry.path(), "cards" / entry.path().filename());
  fs::create_directory("outside");
  WriteBytes("outside/.profile", "the user's profile");
  fs::current_path("cards");
  fs::create_symlink("../outside", "h");
  fs::create_symlink(fs::absolute("../outside"), "H2");
  fs::create_symlink("../outside/.profile", "OUT.DAT");
  for (const char* name : {"h/.profile", "H2/.profile", "OUT.DAT"}) {
    dataFile(name);
    for (const char* job : {"--import 1 IN.CSV --replace", "--import 1 IN.CSV", "--export 1 -"}) {
      SCOPED_TRACE(std::string(name) + ": " + job);
      Outcome r = Shell(std::string("tomosu ") + job);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.errors, "tomosu: 1: the card's definition or data file cannot be used\n");
      EXPECT_EQ(r.out, "");
    }
  }
  EXPECT_EQ(ReadBytes("../outside/.profile"), "the user's profile");
  EXPECT_EQ(fs::directory_iterator("../outside")->path().filename(), ".profile");

  // A link inside: the records are replaced in its target.
  fs::create_directory("DATA");
  fs::rename("CTBL1.DAT", "DATA/BOOKS.DAT");
  fs::create_symlink("DATA/BOOKS.DAT", "CTBL1.DAT");
  WriteBytes("TOMOSU.FMR", catalogue);
  WriteBytes("IN.CSV", Expected("CTBL1.CSV"));
  Outcome r = Shell("tomosu --import 1 IN.CSV --replace && tomosu --export 1 -");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.out, Expected("CTBL1.CSV"));
  EXPECT_TRUE(fs::is_symlink("CTBL1.DAT"));
  EXPECT_EQ(fs::file_size("DATA/BOOKS.DAT"), 3u * 82);
}

// In a folder shared by a group, a rewrite of a card by one member keeps the file the
// group's, with its rights: the other members still use the card. Where the group cannot
// be kept, the rewrite is refused and the old file stays.
TEST_F(CommandJobsTest, ARewriteInASharedFolderKeepsTheFileTheGroups) {
  namespace fs = std::filesystem;
  if (geteuid() != 0) GTEST_SKIP() << "needs the superuser to make a folder shared by a group";
  constexpr uid_t kOwner = 4101, kMember = 4102, kStranger = 4103;
  constexpr gid_t kGroup = 4100;
  auto share = [](mode_t mode) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator("."))
      ASSERT_EQ(lchown(entry.path().c_str(), kOwner, kGroup), 0);
    ASSERT_EQ(chown(".", kOwner, kGroup), 0);
    for (const auto& entry : std::filesystem::recursive_directory_iterator("."))
      ASSERT_EQ(chmod(entry.path().c_str(), entry.is_directory() ? 0777 : mode), 0);
    ASSERT_EQ(chmod(".", 0777), 0);
  };
  auto ownership = [] {
    struct stat st;
    EXPECT_EQ(stat("CTBL1.DAT", &st), 0);
    return std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid) + " " + std::to_string(st.st_mode & 0777);
  };
  auto as = [](uid_t uid, mode_t mode) {
    return std::to_string(uid) + ":" + std::to_string(kGroup) + " " + std::to_string(mode);
  };
  WriteBytes("IN.CSV", Expected("CTBL1.CSV"));
  WriteBytes("purge.txt", "{F6}2{RET}{ESC}{ESC}{RET}");
  share(0664);
  // A member's purge keeps the group; the owner then still writes the card.
  AsUser(kMember, {kGroup}, [] {
    Outcome m = Shell("tomosu --keys purge.txt --headless 蔵書 >/dev/null");
    EXPECT_EQ(m.status, 0) << m.errors;
  });
  EXPECT_EQ(fs::file_size("CTBL1.DAT"), 3u * 82);
  EXPECT_EQ(ownership(), as(kMember, 0664));
  AsUser(kOwner, {kGroup}, [] {
    Outcome o = Shell("tomosu --import 1 IN.CSV && tomosu --export 1 -");
    EXPECT_EQ(o.status, 0) << o.errors;
    EXPECT_EQ(o.out, Expected("CTBL1.CSV") + Expected("CTBL1.CSV"));
  });
  // The superuser keeps the owner too.
  Outcome r = Shell("tomosu --import 1 IN.CSV --replace");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(ownership(), as(kMember, 0664));
  // One who may write the file but not give it the group is refused.
  share(0666);
  const std::string data = ReadBytes("CTBL1.DAT");
  AsUser(kStranger, {}, [] {
    Outcome s = Shell("tomosu --import 1 IN.CSV --replace");
    EXPECT_EQ(s.status, 1);
    // The card's file is refused, not the one read.
    EXPECT_EQ(s.errors, "tomosu: CTBL1.DAT: path or file access error\n");
  });
  EXPECT_EQ(ReadBytes("CTBL1.DAT"), data);
  EXPECT_EQ(ownership(), as(kOwner, 0666));
}

}  // namespace
