// The built programs run as a user's automation runs them: --keys FILE --headless, in a
// directory of their own, across the hand-over between TOMOSU and TOMOSOVL.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_ui.h"

namespace {

struct Result {
  int status = -1;  // exit status, or -1 when the program did not exit normally
  std::string screen;  // what --headless printed
  std::string errors;  // stderr
};

// Runs tomosu with the keys (key file notation) and the arguments, stdin closed, in the
// current directory or in `workdir` below it.
Result RunTomosu(const std::string& keys, const std::vector<std::string>& args = {},
                 const std::string& workdir = ".") {
  WriteBytes("keys.txt", keys);
  std::string program = std::string(TOMOSU_BIN_DIR) + "/tomosu";
  std::string keyFile = (std::filesystem::current_path() / "keys.txt").string();
  std::vector<std::string> words = {program, "--keys", keyFile, "--headless"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    int out = open("screen.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open("errors.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (chdir(workdir.c_str()) != 0) _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }
  Result r;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
  r.screen = ReadBytes("screen.out");
  r.errors = ReadBytes("errors.out");
  std::filesystem::remove("screen.out");
  std::filesystem::remove("errors.out");
  return r;
}

// Line n (1-based) of the printed screen.
std::string Line(const std::string& screen, int n) {
  size_t start = 0;
  for (int i = 1; i < n && start != std::string::npos; ++i) {
    start = screen.find('\n', start);
    if (start != std::string::npos) ++start;
  }
  if (start == std::string::npos) return {};
  return screen.substr(start, screen.find('\n', start) - start);
}

class ProgramsTest : public ::testing::Test {
 protected:
  TempDir dir;
};

TEST_F(ProgramsTest, StartMoveHelpAndEnd) {
  CopyTestData("cards/TOMOSU.TBL");
  CopyTestData("cards/TOMOSU.FMR");
  Result r = RunTomosu("{↓}{↓}{HELP}x{ESC}{RETURN}");
  EXPECT_EQ(r.status, 0) << r.errors;
  // The screen as the end prompt waited: the title, slot 4 (2 from the table, then two
  // down), the card names and the prompt.
  EXPECT_NE(Line(r.screen, 1).find("ＴＯＭＯＳＵ"), std::string::npos) << r.screen;
  EXPECT_EQ(Line(r.screen, 1).substr(0, 4), " 4  ");
  EXPECT_NE(Line(r.screen, 6).find("在庫"), std::string::npos) << r.screen;
  EXPECT_NE(Line(r.screen, 24).find("終了(CR) 中止(ESC):"), std::string::npos) << r.screen;
  EXPECT_TRUE(r.errors.empty()) << r.errors;
}

TEST_F(ProgramsTest, HelpFileBesideTheProgramIsFound) {
  Result r = RunTomosu("{HELP}");
  EXPECT_EQ(r.status, 3);  // the keys ran out while the help page waited
  EXPECT_NE(r.screen.find("メインメニュー"), std::string::npos) << r.screen;
  EXPECT_NE(r.screen.find("カード一覧"), std::string::npos) << r.screen;
}

TEST_F(ProgramsTest, KeysRunningOutEndWithStatusThree) {
  Result r = RunTomosu("{↓}");
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(Line(r.screen, 1).substr(0, 4), " 2  ");
  // A fresh directory: the catalogue was created, the table was not written.
  EXPECT_TRUE(std::filesystem::exists("TOMOSU.FMR"));
  EXPECT_FALSE(std::filesystem::exists("TOMOSU.TBL"));
}

TEST_F(ProgramsTest, SecondProgramInTheSameDirectoryTouchesNothing) {
  CopyTestData("cards/TOMOSU.FMR");
  std::string before = ReadBytes("TOMOSU.FMR");
  int fd = open("TOMOSU.FMR", O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  Result r = RunTomosu("{ESC}{RETURN}");
  close(fd);
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.errors.find("another TOMOSU program or job is using this directory"), std::string::npos) << r.errors;
  EXPECT_TRUE(r.screen.empty()) << r.screen;
  EXPECT_EQ(ReadBytes("TOMOSU.FMR"), before);
  EXPECT_FALSE(std::filesystem::exists("TOMOSU.TBL"));
}

// A start clears what killed programs of this system left, beside the cards' data files in
// subfolders too, and nothing of the user's that merely looks like it.
TEST_F(ProgramsTest, AStartSweepsOnlyTheSystemsOwnTemporaries) {
  CopyTestData("cards/TOMOSU.TBL");
  CopyTestData("cards/TOMOSU.FMR");
  CopyTestData("cards/ZAIKO/STOCK-2026.DAT", "ZAIKO/STOCK-2026.DAT");
  const pid_t dead = fork();
  if (dead == 0) _exit(0);
  waitpid(dead, nullptr, 0);
  const std::string left = ".tomosu.tmp-" + std::to_string(dead);
  for (const std::string& name : {"TOMOSU.TBL" + left, "ZAIKO/STOCK-2026.DAT" + left}) WriteBytes(name, "half");
  for (const char* name : {"budget.xls.tmp-2024", "ZAIKO/budget.xls.tmp-2024"}) WriteBytes(name, "the user's");
  Result r = RunTomosu("{ESC}{RETURN}");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_FALSE(std::filesystem::exists("TOMOSU.TBL" + left));
  EXPECT_FALSE(std::filesystem::exists("ZAIKO/STOCK-2026.DAT" + left));
  EXPECT_EQ(ReadBytes("budget.xls.tmp-2024"), "the user's");
  EXPECT_EQ(ReadBytes("ZAIKO/budget.xls.tmp-2024"), "the user's");
}

TEST_F(ProgramsTest, CatalogueThatCannotBeOpenedIsReported) {
  std::filesystem::create_directory("TOMOSU.FMR");
  Result r = RunTomosu("{ESC}{RETURN}");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.errors.find("TOMOSU.FMR"), std::string::npos) << r.errors;
  EXPECT_TRUE(r.screen.empty()) << r.screen;
}

TEST_F(ProgramsTest, CatalogueInADirectoryWithoutWriteAccess) {
  AsUnprivileged([&] {
    std::filesystem::create_directory("locked");
    std::filesystem::permissions("locked", std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
    Result r = RunTomosu("{ESC}{RETURN}", {}, "locked");
    std::filesystem::permissions("locked", std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    EXPECT_FALSE(std::filesystem::exists("locked/TOMOSU.FMR"));
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.errors.find("cannot open or create TOMOSU.FMR"), std::string::npos) << r.errors;
  });
}

TEST_F(ProgramsTest, TableThatCannotBeWrittenDoesNotStopTheWork) {
  AsUnprivileged([&] {
    std::filesystem::create_directory("locked");
    CopyTestData("cards/TOMOSU.TBL", "locked/TOMOSU.TBL");
    CopyTestData("cards/TOMOSU.FMR", "locked/TOMOSU.FMR");
    std::string table = ReadBytes("locked/TOMOSU.TBL");
    std::filesystem::permissions("locked", std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
    // F1 cannot store the hand-over: the menu says so (RETURN closes the message), starts no
    // designer on the old table's request, and goes on to its end.
    Result r = RunTomosu("{↓}{F1}{RET}{ESC}{RETURN}", {}, "locked");
    std::filesystem::permissions("locked", std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_NE(Line(r.screen, 1).find("ＴＯＭＯＳＵ"), std::string::npos) << r.screen;
    EXPECT_EQ(ReadBytes("locked/TOMOSU.TBL"), table);
  });
}

TEST_F(ProgramsTest, CardNamedOnTheCommandLineOpensAtOnce) {
  CopyTestData("cards/TOMOSU.TBL");
  CopyTestData("cards/TOMOSU.FMR");
  CopyTestData("cards/ZAIKO/STOCK-2026.DAT", "ZAIKO/STOCK-2026.DAT");
  Result r = RunTomosu("", {"在庫"});
  EXPECT_EQ(r.status, 3);
  // The card browser of card 2 waits; the title screen has not been drawn yet.
  EXPECT_NE(r.screen.find("在庫"), std::string::npos) << r.screen;
  EXPECT_EQ(r.screen.find("ＴＯＭＯＳＵ"), std::string::npos) << r.screen;
}

TEST_F(ProgramsTest, DesignerHandOverAndBack) {
  CopyTestData("cards/TOMOSU.TBL");
  CopyTestData("cards/TOMOSU.FMR");
  // F1 on slot 2: TOMOSOVL takes over and waits in its design menu.
  Result r = RunTomosu("{F1}");
  EXPECT_EQ(r.status, 3) << r.errors;
  EXPECT_NE(r.screen.find("実カード設定"), std::string::npos) << r.screen;

  // ESC leaves the design run; TOMOSU starts afresh on the slot it handed over, and the
  // key file goes on there.
  r = RunTomosu("{F1}{ESC}{ESC}{RETURN}");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_NE(Line(r.screen, 1).find("ＴＯＭＯＳＵ"), std::string::npos) << r.screen;
  EXPECT_EQ(Line(r.screen, 1).substr(0, 4), " 2  ");
  EXPECT_NE(Line(r.screen, 5).find("蔵書"), std::string::npos) << r.screen;
}

// The whole road of a new card: designed in TOMOSOVL, saved, handed back, a record
// registered in TOMOSU and found again; the catalogue record and the data file hold the
// bytes of their formats.
TEST_F(ProgramsTest, ACardDesignedSavedRegisteredAndFound) {
  const std::string design =
      "{F1}名簿{RET}{RET}"                 // empty slot 1: name, default data file name
      "氏名{RET}{RET}20{RET}{RET}"         // text of 20
      "年齢{RET}1{RET}3{RET}{RET}"         // number of 3
      "備考{RET}{RET}10{RET}2{RET}"        // text of 10, two values
      "{F1}{RET}{RET}"                     // end of the table, no co-process, no child card
      "{RET}";                             // the layout confirmed: saved, TOMOSU again
  const std::string work =
      "{RET}{F1}山田{RET}42{RET}a{RET}b{RET}{RET}{ESC}"  // one record registered
      "山田{RET}";                                         // and searched
  Result r = RunTomosu(design + work);
  EXPECT_EQ(r.status, 3) << r.errors;
  EXPECT_NE(Line(r.screen, 4).find("氏名:山田"), std::string::npos) << r.screen;
  EXPECT_NE(Line(r.screen, 4).find("年齢: 42"), std::string::npos) << r.screen;
  EXPECT_NE(r.screen.find("RET:検索続行"), std::string::npos) << r.screen;

  std::string record = ReadBytes("TOMOSU.FMR").substr(0, 1024);
  ASSERT_EQ(record.size(), 1024u);
  EXPECT_EQ(record.substr(1, 16), SJ("名簿") + std::string(12, ' '));
  EXPECT_EQ(record.substr(17, 12), "CTBL1.DAT   ");
  EXPECT_EQ(record.substr(29, 6), "43  3 ");            // record length, field count
  EXPECT_EQ(record.substr(41, 7), "378 0 1");           // window 37 x 8, no co-process, 1 page
  EXPECT_EQ(record.substr(464, 3), "010");              // types
  EXPECT_EQ(record.substr(544, 12), "1   21  24  ");    // positions
  EXPECT_EQ(record.substr(704, 6), "203 10");           // lengths
  EXPECT_EQ(record.substr(784, 6), "1 1 2 ");           // repeat counts as laid out
  EXPECT_EQ(record.substr(864, 6), "2 292 ");           // columns
  EXPECT_EQ(record.substr(944, 6), "4 4 6 ");           // rows
  EXPECT_EQ(ReadBytes("CTBL1.DAT"), SJ("山田") + std::string(16, ' ') + " 42" + "a" +
                                        std::string(9, ' ') + "b" + std::string(9, ' '));
  EXPECT_NE(ReadBytes("TOMOSU.TBL").find(SJ("名簿") + "\r\n"), std::string::npos);
}

TEST_F(ProgramsTest, ACardImportedPurgedExportedAndPrinted) {
  // Card 1 of the samples: its CSV export read back over its records (Y), the purge, the
  // export again, a record printed in list mode 1; the program ends normally.
  CopyTestData("cards/TOMOSU.TBL");
  CopyTestData("cards/TOMOSU.FMR");
  CopyTestData("cards/CTBL1.DAT");
  CopyTestData("expected/CTBL1.CSV");
  Result r = RunTomosu("{F3}y{RET}{F6}2{RET}{F2}{RET}{RET}{F5}1{F2}{ESC}{ESC}{ESC}{RET}", {"蔵書"});
  EXPECT_EQ(r.status, 0) << r.errors << r.screen;
  EXPECT_EQ(ReadBytes("CTBL1.CSV"), ReadBytes(std::string(TOMOSU_TEST_DATA) + "/expected/CTBL1.CSV"));
  EXPECT_EQ(ReadBytes("CTBL1.DAT").size(), 3u * 82);
  EXPECT_EQ(ReadBytes("TOMOSU.PRN").back(), '\f');
  EXPECT_FALSE(std::filesystem::exists("HOMURA.TMP"));
}

// A card designed for the books, 蔵書 projected into it in the order of 書名, and then its
// design changed with the records converted: across three hand-overs, by one key file.
TEST_F(ProgramsTest, ACardDesignedProjectedIntoAndItsRecordsConverted) {
  CopyTestData("cards/TOMOSU.TBL");
  CopyTestData("cards/TOMOSU.FMR");
  CopyTestData("cards/CTBL1.DAT");
  const std::string keys =
      "3{F1}一覧{RET}{RET}書名{RET}{RET}20{RET}{RET}著者{RET}{RET}10{RET}{RET}{F1}{RET}{RET}{RET}"  // slot 3
      "{F3}1{RET}3{RET}{RET}{RET}1{RET}0{RET}"                   // 蔵書 into it, by 書名
      "{F1}{RET}{RET}{RET}{RET}{DEL}{DEL}10{RET}{RET}{F1}{RET}{RET}{RET}Y"  // 書名 of 10, converted
      "{ESC}{RET}";
  Result r = RunTomosu(keys);
  EXPECT_EQ(r.status, 0) << r.errors << r.screen;
  EXPECT_EQ(Line(r.screen, 1).substr(0, 4), " 3  ");
  EXPECT_EQ(ReadBytes("CTBL3.DAT"), "Tale, \"of\"Dickens   " + SJ("吾輩は猫で夏目漱石  ") + SJ("ｶﾀｶﾅ ﾀｲﾄﾙ 著者A     "));
  EXPECT_EQ(ReadBytes("TOMOSU.FMR").substr(2048 + 29, 6), "20  2 ");  // record length, field count
}

// The demo cards, and a design change of one of them by its keys: each field keeps its own
// values in the new layout. `edit` maps an old record to what it must become.
struct DemoConversion {
  const char* what;
  const char* keys;
  const char* file;
  int oldLength, newLength;
  std::string (*edit)(const std::string& old);
};

TEST_F(ProgramsTest, DemoCardsKeepTheirValuesThroughADesignChange) {
  const DemoConversion cases[] = {
      // 在庫: 単価 (bytes 45-51) from 7 to 5 bytes: 110 stays 110, right-aligned.
      {"number shortened", "3{F1}{RET}{RET}{↓}{↓}{↓}{RET}{RET}{DEL}{DEL}5{RET}{RET}{RET}{F1}{RET}{RET}{RET}Y",
       "CTBL3.DAT", 111, 109, [](const std::string& old) { return old.substr(0, 44) + old.substr(46); }},
      // 在庫: メモ inserted before 数量 (bytes 39-44), which is renamed 在庫数: the counts stay counts.
      {"field renamed with one inserted before it",
       "3{F1}{RET}{RET}{↓}{↓}{F4}メモ{RET}{RET}4{RET}{RET}{DEL}{DEL}在庫数{RET}{RET}{RET}{RET}{F1}{RET}{RET}{RET}Y",
       "CTBL3.DAT", 111, 115, [](const std::string& old) { return old.substr(0, 38) + "    " + old.substr(38); }},
      // 蔵書: 著者 (bytes 41-80, two values of 20) given a third value: 宮沢賢治 / 菊池武雄（絵）
      // stay values 1 and 2, the third is blank.
      {"repeated field given a third value", "1{F1}{RET}{RET}{↓}{RET}{RET}{RET}{DEL}{DEL}3{RET}{F1}{RET}{RET}{RET}Y",
       "CTBL1.DAT", 134, 154,
       [](const std::string& old) { return old.substr(0, 80) + std::string(20, ' ') + old.substr(80); }},
  };
  int n = 0;
  for (const DemoConversion& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string demo = "demo" + std::to_string(++n), file = demo + "/" + c.file;
    ASSERT_EQ(std::system((std::string(TOMOSU_BIN_DIR) + "/mkdemo " + demo + " >/dev/null").c_str()), 0);
    const std::string before = ReadBytes(file);
    Result r = RunTomosu(std::string(c.keys) + "{ESC}{RET}", {}, demo);
    EXPECT_EQ(r.status, 0) << r.errors << r.screen;
    const std::string after = ReadBytes(file);
    const size_t records = before.size() / static_cast<size_t>(c.oldLength);
    ASSERT_EQ(after.size(), records * static_cast<size_t>(c.newLength));
    for (size_t k = 0; k < records; ++k)
      EXPECT_EQ(U8(after.substr(k * c.newLength, c.newLength)), U8(c.edit(before.substr(k * c.oldLength, c.oldLength))))
          << "record " << k + 1;
    EXPECT_FALSE(std::filesystem::exists(file + ".CNV"));
    EXPECT_FALSE(std::filesystem::exists(demo + "/TOMOSU.CNV"));
  }
}

}  // namespace
