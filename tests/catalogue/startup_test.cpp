/*
 * Runs the program's start in a temporary directory and checks what it makes of the settings
 * table, the catalogue and the command line. Tests of StartUp lay out the files they need, call
 * Start, then read the state in run, the recorded calls of the card browser or the files written
 * back. The tests of RunTomosu queue keys first and look at the exit status, because that call
 * ends the process.
 */
#include "catalogue/startup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "store/environment_table.h"
#include "types/environment.h"
#include "menu_support.h"
#include "platform/sjis.h"

namespace {

class StartUpTest : public ::testing::Test {
 protected:
  TempDir dir;
  MenuRun run;
  Ui& ui() { return run.ui(); }
  // No keys are queued, so StartUp has to finish without waiting for one.
  void Start(const std::string& argument = "") {
    run.Reset("");
    run.t->startArgument = argument;
    StartUp(*run.t, run.calls);
  }
  void WriteTable(const Environment& e) { WriteBytes("TOMOSU.TBL", EnvironmentText(e)); }
};

TEST_F(StartUpTest, StartArgument) {
  struct Case {
    std::vector<std::string> words;
    std::string sjis;
  };
  // Words are joined with one blank and leading blanks go, also the one an empty first word would
  // leave: "" and "b" give "B".
  const Case cases[] = {
      {{}, ""},
      {{"zaiko"}, "ZAIKO"},
      {{"  abc", "d"}, "ABC D"},
      {{"a "}, "A "},                         // trailing blanks stay
      {{"在庫"}, SJ("在庫")},
      {{"ナz"}, "\x83\x69Z"},                 // the second byte of ナ is 'i' and stays
      {{"ｶﾅ"}, SJ("ｶﾅ")},
      // What Shift-JIS cannot hold names no card: dropped, "😀在😀庫" would open 在庫.
      {{"\xF0\x9F\x98\x80x"}, ""},
      {{"\xF0\x9F\x98\x80在\xF0\x9F\x98\x80庫"}, ""},
      {{"", "b"}, "B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sjis);
    EXPECT_EQ(StartArgument(c.words), c.sjis);
  }
}

TEST_F(StartUpTest, CardNamesLostBeforeTheTableComeBackFromTheCatalogue) {
  // A design saved just before a kill: in the catalogue, not yet in the table; and no table
  // at all beside a good catalogue.
  for (bool table : {true, false}) {
    SCOPED_TRACE(table ? "slot 1 blank in the table" : "no table");
    // A directory for each round: the first round's start writes a table, which the "no table"
    // round must not find.
    TempDir here;
    CopyTestData("cards/TOMOSU.FMR");
    if (table) {
      CopyTestData("cards/TOMOSU.TBL");
      Ui u;
      ResetUi(u);
      ReadEnvironment(u);
      u.env.cardName[1].clear();
      WriteTable(u.env);
    }
    Start();
    EXPECT_EQ(U8(ui().env.cardName[1]), "蔵書");
    EXPECT_EQ(U8(ui().env.cardName[2]), "在庫");
    // A second Ui reads the table from disk, so the names are there only if StartUp wrote them
    // back.
    Ui back;
    ResetUi(back);
    ReadEnvironment(back);
    EXPECT_EQ(U8(back.env.cardName[1]), "蔵書");  // written once, at start
    EXPECT_EQ(U8(back.env.cardName[2]), "在庫");
  }
}

TEST_F(StartUpTest, ReadsTheSettingsAndOpensTheCatalogue) {
  CopyTestData("cards/TOMOSU.TBL");
  CopyTestData("cards/TOMOSU.FMR");
  Start();
  EXPECT_EQ(ui().env.currentCard, 2);
  EXPECT_EQ(ui().env.barShape, 1);
  EXPECT_EQ(ui().env.listMode, 4);
  EXPECT_EQ(U8(ui().env.cardName[1]), "蔵書");
  EXPECT_TRUE(FileIsOpen(run.t->catalogue.file));
  EXPECT_EQ(CatalogueRecordCount(ui(), run.t->catalogue), 2);
  for (int i = 1; i <= 20; ++i) EXPECT_EQ(run.t->output.labels.line[i], std::string(135, ' '));
  // The table's current card is 2, yet without a start argument the browser stays closed.
  EXPECT_TRUE(run.browsed.empty());
  EXPECT_TRUE(ui().errorFlag.empty());
}

TEST_F(StartUpTest, NoFilesYet) {
  Start();
  EXPECT_EQ(ui().env.currentCard, 1);
  EXPECT_EQ(ui().env.listMode, 1);
  EXPECT_EQ(ui().env.colour[1], 1);
  EXPECT_EQ(ui().env.colour[17], 0);
  // A printer width never set is 80: label lines are 79 blanks.
  EXPECT_EQ(run.t->output.labels.line[1], std::string(79, ' '));
  // The catalogue is created empty; the table is not written.
  EXPECT_EQ(std::filesystem::file_size("TOMOSU.FMR"), 0u);
  EXPECT_FALSE(std::filesystem::exists("TOMOSU.TBL"));
}

TEST_F(StartUpTest, CardNamedOnTheCommandLineOpensFirst) {
  Environment e;
  SetColourDefaults(e);
  e.cardName[5] = SJ("住所録");
  e.cardName[7] = SJ("住所録");  // only the first equal name counts
  e.cardName[9] = "abc";
  WriteTable(e);
  Start(StartArgument({"住所録"}));
  EXPECT_EQ(run.browsed, std::vector<int>{5});
  EXPECT_EQ(ui().env.currentCard, 5);

  // The argument is upper-cased, the names are not.
  Start(StartArgument({"abc"}));
  // Reset emptied the list, so this speaks for the latest start alone: "ABC" does not match the
  // "abc" of slot 9.
  EXPECT_TRUE(run.browsed.empty());
  Start(StartArgument({SjisToUtf8(SJ("住所録")) + " "}));  // the trailing blank counts
  EXPECT_TRUE(run.browsed.empty());
}

TEST_F(StartUpTest, SlotOutsideTheCardsFromTheTableIsSlotOne) {
  // 0 and 46 lie just outside the slots; the other two are far off.
  for (int bad : {0, 46, -5, 32767}) {
    SCOPED_TRACE(bad);
    Environment e;
    SetColourDefaults(e);
    e.currentCard = bad;
    WriteTable(e);
    Start();
    EXPECT_EQ(ui().env.currentCard, 1);
  }
}

TEST_F(StartUpTest, ListModeZeroIsOne) {
  Environment e;
  SetColourDefaults(e);
  e.listMode = 0;
  WriteTable(e);
  Start();
  EXPECT_EQ(ui().env.listMode, 1);
}

TEST_F(StartUpTest, DamagedFilesRunToTheEnd) {
  struct Case {
    const char* what;
    std::string table;
    std::string catalogue;
  };
  std::string lettersTable;
  // 73 is the full line count of a table, so it is the content that is bad and not the number of
  // lines.
  for (int i = 0; i < 73; ++i) lettersTable += "zz\r\n";
  std::string hugeTable;
  for (int i = 0; i < 73; ++i) hugeTable += " 123456789012345678901234567890 \r\n";
  const Case cases[] = {
      {"letters", lettersTable, std::string(1500, 'Q')},
      {"huge numbers", hugeTable, std::string(2048, '\xff')},
      {"no line ends", std::string(5000, '7'), std::string(1024, '\0')},
      {"long name", " 0 \r\n" + std::string(11, '\n') + std::string(200, '\x88') + "\r\n", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes("TOMOSU.TBL", c.table);
    WriteBytes("TOMOSU.FMR", c.catalogue);
    run.Reset("{↓}{→}{ESC}{RETURN}");
    // Reset does not touch the start argument.
    run.t->startArgument.clear();
    // The statement runs in a child process, so its exit leaves this loop going; files it changed
    // stay changed, hence the fresh writes in each round.
    EXPECT_EXIT(RunTomosu(*run.t, run.calls), ::testing::ExitedWithCode(0), "");
  }
}

TEST_F(StartUpTest, EscReturnEndsTheProgram) {
  CopyTestData("cards/TOMOSU.TBL");
  CopyTestData("cards/TOMOSU.FMR");
  run.Reset("{ESC}{RETURN}");
  EXPECT_EXIT(RunTomosu(*run.t, run.calls), ::testing::ExitedWithCode(0), "");
  // The keys run out before the menu is left: status 3, with the title in the error output.
  run.Reset("{↓}");
  EXPECT_EXIT(RunTomosu(*run.t, run.calls), ::testing::ExitedWithCode(3), "ＴＯＭＯＳＵ");
}

}  // namespace
