#include "catalogue/main_menu.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "store/environment_table.h"
#include "types/environment.h"
#include "menu_support.h"
#include "platform/screen_look.h"
#include "platform/sjis.h"
#include "toolkit/draw.h"

namespace {

class MainMenuTest : public ::testing::Test {
 protected:
  TempDir dir;
  MenuRun run;
  Ui& ui() { return run.ui(); }
  // The text rows as they stood while the last key was awaited.
  std::string Awaited(int row) {
    std::string s = AwaitedRowText(ui().console, row);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  int Pixel(int x, int y) { return ScreenPixel(ui().console.screen, x, y); }
};

TEST_F(MainMenuTest, DigitsAndCursorKeysPickTheSlot) {
  struct Case {
    int from;
    const char* keys;
    int to;
  };
  const Case cases[] = {
      {1, "12", 12},  {1, "46", 4},   {1, "07", 7},   {1, "3{↓}5", 35},   {40, "{→}", 10},
      {3, "{←}", 33}, {1, "{↑}", 45}, {45, "{↓}", 1}, {1, "{UP}", 45},   {45, "{DOWN}", 1},
      {20, "{→}", 35}, {31, "{→}", 1}, {16, "{←}", 1}, {15, "{←}", 45}, {9, "4", 4},
      {1, "45", 45},  {1, "99", 9},   {1, "x", 1},    {1, "2{UP}0", 20}, {1, "1{ESC}{ESC}2", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    run.Reset(c.keys);
    ui().env.currentCard = c.from;
    run.Passes();
    EXPECT_EQ(ui().env.currentCard, c.to);
    EXPECT_EQ(ui().console.beeps, std::string(c.keys).find("{ESC}") != std::string::npos ? 1 : 0);
  }
}

TEST_F(MainMenuTest, TitleScreenAndMenuRows) {
  run.Reset("1{↓}");
  ui().env.cardName[1] = SJ("蔵書");
  ui().env.cardName[45] = SJ("最後のカード");
  DrawCardList(ui());
  run.Passes();
  // While ↓ was awaited: the pending digit stood in the prompt.
  EXPECT_EQ(Awaited(1), " 1                              ＴＯＭＯＳＵ                              V2.21");
  EXPECT_EQ(Awaited(3).substr(0, 33), std::string(33, ' '));
  EXPECT_EQ(Trim(Awaited(3)), "カード一覧");
  EXPECT_EQ(RowPart(ui(), 3, 34, 10), "カード一覧");
  EXPECT_EQ(Awaited(5).substr(0, 10), "  1 蔵書");
  EXPECT_EQ(RowPart(ui(), 19, 56, 19), "45 最後のカード    ");
  EXPECT_EQ(Awaited(22), "RET.カード選択（登録・検索・印刷） f1.カード設計 f2.環境 f3.射影 f4.結合 F5.書式");
  EXPECT_EQ(Awaited(24).substr(64), "処理選択(ESC):1");
  // Afterwards the key-help line and the prompt are gone.
  EXPECT_EQ(Row(ui(), 22), "");
  EXPECT_EQ(Row(ui(), 24), "");
  EXPECT_EQ(ui().env.currentCard, 2);

  const Screen& s = ui().console.screen;
  EXPECT_EQ(LookAt(s, 1, 33).fg, Colour(ui(), kProgramName));
  EXPECT_EQ(LookAt(s, 1, 75).fg, Colour(ui(), kProgramName));
  EXPECT_EQ(LookAt(s, 3, 34).fg, Colour(ui(), kParentHeading));
  EXPECT_EQ(LookAt(s, 5, 5).fg, Colour(ui(), kFieldTitle));
  EXPECT_EQ(LookAt(s, 10, 40).bg, Colour(ui(), kParentBackground));
}

TEST_F(MainMenuTest, HighlightBarByShape) {
  // Slot 1: name at row 5, column 5, so the box runs from (30, 64) to (192, 80);
  // slot 45: row 19, column 59, box (462, 288) to (624, 304).
  struct Box {
    int slot, x1, y1, x2, y2;
  };
  for (Box b : {Box{1, 30, 64, 192, 80}, Box{16, 246, 64, 408, 80}, Box{45, 462, 288, 624, 304}}) {
    SCOPED_TRACE(b.slot);
    SlotBox got = SlotBarBox(b.slot);
    EXPECT_EQ(got.x1, b.x1);
    EXPECT_EQ(got.y1, b.y1);
    EXPECT_EQ(got.x2, b.x2);
    EXPECT_EQ(got.y2, b.y2);
  }
  const int mid = 100, inside = 70;
  struct Case {
    int shape;
    bool corner, inner, bottom, left;
  };
  const Case cases[] = {{0, true, true, true, true},
                        {1, false, false, true, false},
                        {2, true, false, true, true},
                        {3, false, false, false, false},
                        {-1, false, false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    run.Reset("");
    ScreenFill(ui().console.screen, 4);
    ui().env.barShape = c.shape;
    DrawSlotBar(ui(), 1, 5);
    auto is = [&](int x, int y) { return Pixel(x, y) == 5; };
    EXPECT_EQ(is(30, 64), c.corner);
    EXPECT_EQ(is(mid, inside), c.inner);
    EXPECT_EQ(is(mid, 80), c.bottom);
    EXPECT_EQ(is(30, inside), c.left);
    EXPECT_EQ(Pixel(29, 80), 4);
    EXPECT_EQ(Pixel(193, 80), 4);
    EXPECT_EQ(Pixel(mid, 81), 4);
    EXPECT_EQ(Pixel(mid, 63), 4);
  }
}

TEST_F(MainMenuTest, BarBoxIsPaintedAfterEveryKeyWhateverTheShape) {
  run.Reset("{↓}");
  ui().env.barShape = 3;
  ScreenFill(ui().console.screen, 4);
  run.Passes();
  for (int x : {30, 100, 192})
    for (int y : {64, 72, 80}) EXPECT_EQ(Pixel(x, y), Colour(ui(), kParentBackground)) << x << "," << y;
  EXPECT_EQ(Pixel(193, 72), 4);
  EXPECT_EQ(Pixel(100, 81), 4);
  // Slot 2, the new one, has not been drawn yet.
  EXPECT_EQ(Pixel(100, 88), 4);
}

TEST_F(MainMenuTest, ReturnOpensTheCardBrowserOfTheCurrentSlot) {
  run.Reset("5{RETURN}3");
  run.Passes();
  ASSERT_EQ(run.browsed.size(), 1u);
  EXPECT_EQ(run.browsed[0], 5);
  // The pending digit went with it: "3" starts anew.
  EXPECT_EQ(ui().env.currentCard, 3);
  EXPECT_EQ(Row(ui(), 3).find("カード一覧") != std::string::npos, true);
}

TEST_F(MainMenuTest, DesignAndSettingsHandOverThroughTheTable) {
  struct Case {
    const char* keys;
    int workMode;
  };
  for (Case c : {Case{"{↓}{F1}", 1}, Case{"{↓}{F2}", 2}}) {
    SCOPED_TRACE(c.keys);
    std::filesystem::remove("TOMOSU.TBL");
    run.Reset(c.keys);
    ui().console.keys.kind = KeySourceKind::Script;  // so the key file goes on in TOMOSOVL
    ui().console.keys.path = "keys.txt";
    run.Passes();
    Ui back;
    ResetUi(back);
    ReadEnvironment(back);
    EXPECT_TRUE(back.errorFlag.empty());
    EXPECT_EQ(back.env.workMode, c.workMode);
    EXPECT_EQ(back.env.currentCard, 2);
    ASSERT_EQ(run.started.size(), 1u);
    EXPECT_EQ(run.started[0],
              (std::vector<std::string>{"tomosovl", "--keys", "keys.txt", "--keys-from", "2", "--headless"}));
    // TOMOSOVL could not be started: the flag says so and the menu goes on.
    EXPECT_EQ(ui().errorFlag, "ERR");
    EXPECT_EQ(ui().console.beeps, 1);
  }
}

TEST_F(MainMenuTest, AHandOverWhoseTableCannotBeWrittenIsReportedAndNotStarted) {
  // The designer would otherwise find an older table and work on its card and work mode.
  for (const char* key : {"{F1}", "{F2}"}) {
    SCOPED_TRACE(key);
    std::filesystem::create_directory("TOMOSU.TBL");
    run.Reset(std::string(key) + "{RET}{↓}");
    run.Passes();
    EXPECT_TRUE(run.started.empty());
    EXPECT_EQ(ui().errorFlag, "ERR");
    EXPECT_EQ(ui().env.workMode, 0);
    EXPECT_EQ(ui().console.beeps, 1);
    EXPECT_EQ(ui().env.currentCard, 2);  // the message took RETURN, the menu went on
  }
}

TEST_F(MainMenuTest, LaterWorkReturnsToTheTitleScreen) {
  struct Case {
    const char* key;
    int workMode;
    int beeps;  // projection and join beep at their first question
  };
  // ESC at the source card question of projection and join ends them.
  for (Case c : {Case{"{F3}{ESC}", 3, 1}, Case{"{F4}{ESC}", 4, 1}, Case{"{F5}{ESC}", 0, 0}}) {
    SCOPED_TRACE(c.key);
    run.Reset(std::string("7") + c.key);
    PrintAt(ui(), 10, 10, "LEFTOVER");
    run.Passes();
    EXPECT_EQ(ui().env.workMode, c.workMode);
    EXPECT_EQ(Row(ui(), 10).find("LEFTOVER"), std::string::npos);
    EXPECT_NE(Row(ui(), 1).find("ＴＯＭＯＳＵ"), std::string::npos);
    EXPECT_EQ(ui().console.beeps, c.beeps);
  }
}

TEST_F(MainMenuTest, F5OpensTheListFormatMenuAndTheMenuEndsAnyPrintout) {
  run.Reset("{F5}5");
  run.t->output.printerUsed = true;
  run.t->output.labelCounter1 = 2;
  run.t->output.labelCounter2 = 1;
  run.Passes();
  EXPECT_FALSE(run.t->output.printerUsed);
  EXPECT_EQ(run.t->output.labelCounter1, 0);
  EXPECT_EQ(run.t->output.labelCounter2, 0);
  EXPECT_EQ(ui().env.listMode, 5);
  Ui written;
  ReadEnvironment(written);
  EXPECT_EQ(written.env.listMode, 5);
  EXPECT_NE(Row(ui(), 1).find("ＴＯＭＯＳＵ"), std::string::npos);
}

TEST_F(MainMenuTest, KeysTheMenuDoesNotKnowBeep) {
  run.Reset("{F6}{TAB}{CLR}{INS}{F10}x");
  ui().env.currentCard = 8;
  run.Passes();
  EXPECT_EQ(ui().console.beeps, 5);
  EXPECT_EQ(ui().env.currentCard, 8);
}

TEST_F(MainMenuTest, HelpShowsTopicOneAndRedraws) {
  // A help file of one topic in the working directory, found before the installed one.
  std::string record = SJ("メニューの説明") + std::string(20 - 14, ' ');
  record += SJ("一行目の説明") + std::string(40 - 12, ' ');
  record += std::string(17 * 40, ' ');
  WriteBytes("TOMOSU.HLP", record);
  run.Reset("3{HELP}");
  EXPECT_EXIT(run.Passes(), ::testing::ExitedWithCode(3), "メニューの説明");  // waiting in help
  run.Reset("3{HELP}x4");
  run.Passes();
  EXPECT_EQ(ui().env.currentCard, 34);  // the pending digit survives the help page
  EXPECT_EQ(Row(ui(), 5).find("一行目"), std::string::npos);
  EXPECT_NE(Row(ui(), 3).find("カード一覧"), std::string::npos);
}

TEST_F(MainMenuTest, EscThenReturnEnds) {
  run.Reset("{ESC}{RETURN}");
  EXPECT_EXIT(run.Passes(), ::testing::ExitedWithCode(0), "");
  run.Reset("{ESC}{F1}{TAB}x{RETURN}");  // other keys beep and ask again; typing is allowed
  EXPECT_EXIT(run.Passes(), ::testing::ExitedWithCode(0), "");
  run.Reset("{ESC}{ESC}");  // going on; then the keys run out
  EXPECT_EXIT(MainMenu(*run.t, run.calls), ::testing::ExitedWithCode(3), "");
}

TEST_F(MainMenuTest, EndPromptRows) {
  run.Reset("{ESC}{F1}{ESC}");
  run.Passes();
  EXPECT_EQ(Awaited(24).substr(59), "終了(CR) 中止(ESC):");
  EXPECT_EQ(ui().console.beeps, 2);
  EXPECT_TRUE(run.started.empty());
  EXPECT_EQ(Row(ui(), 24), "");
}

}  // namespace
