// The environment settings: the menu, the colour screen, the bar shape, the printer width
// and the wrap-search position, and what reaches the environment table.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "settings/environment_settings.h"
#include "store/environment_table.h"
#include "support/test_ui.h"

namespace {

std::unique_ptr<Ui> NewUi(const std::string& keys) {
  auto ui = std::make_unique<Ui>();
  ResetUi(*ui, keys);
  ui->designer = true;
  return ui;
}

// The table as the next program reads it.
Environment TableRead() {
  Ui ui;
  ResetUi(ui);
  ReadEnvironment(ui);
  return ui.env;
}

// A help file of 24 topics in the current directory, so that every HELP shows a page and
// takes one key to close it.
void WriteHelpFile() { WriteBytes("TOMOSU.HLP", std::string(24 * 740, 'h')); }

TEST(EnvironmentMenu, EscWritesTheTableUnchanged) {
  TempDir dir;
  CopyTestData("cards/TOMOSU.TBL");
  auto ui = NewUi("{RETURN}5{TAB}{ESC}");
  ReadEnvironment(*ui);
  std::string expected = EnvironmentText(ui->env);
  EnvironmentMenu(*ui);
  EXPECT_EQ(ReadBytes("TOMOSU.TBL"), expected);
  EXPECT_EQ(ui->console.beeps, 2) << "RETURN (no choice) and 5 beep, TAB asks again quietly";
}

TEST(EnvironmentMenu, HelpShowsItsPageAndTheMenuComesBack) {
  TempDir dir;
  WriteHelpFile();
  auto ui = NewUi("{HELP}x{ESC}");
  EnvironmentMenu(*ui);
  // The page covered the right of the menu window; its frame is drawn again.
  EXPECT_EQ(ScreenPixel(ui->console.screen, 8 * 45 + 4, 100), 2);
  EXPECT_EQ(RowPart(*ui, 6, 6, 12), "1:表示色変更");
  EXPECT_EQ(ui->console.beeps, 0);
}

TEST(EditColours, ArrowsChangeWithinZeroToSevenAndCanGoPastTheLast) {
  struct Case {
    const char* what;
    const char* keys;  // after "1" at the menu
    int first, second;  // colours 1 and 2 afterwards
    int beeps;
  } cases[] = {
      {"→ on 7 beeps", "{→}{→}{ESC}", 7, 3, 1},
      {"← down to 0, then beeps", "{←}{←}{←}{←}{←}{←}{←}{ESC}", 0, 3, 1},
      {"↑ on the first colour does nothing", "{↑}{→}{ESC}", 7, 3, 0},
      {"RETURN and ↓ move on, ↑ comes back", "{RETURN}{→}{↓}{↑}{↑}{←}{ESC}", 5, 4, 0},
      {"a character moves on too", "x{←}{ESC}", 6, 2, 0},
      {"keys not listed do nothing", "{F1}{DEL}{ESC}", 6, 3, 0},
  };
  for (const Case& c : cases) {
    TempDir dir;
    auto ui = NewUi(std::string("1") + c.keys);
    ui->env.colour[1] = 6;
    EnvironmentMenu(*ui);
    Environment table = TableRead();
    EXPECT_EQ(table.colour[1], c.first) << c.what;
    EXPECT_EQ(table.colour[2], c.second) << c.what;
    EXPECT_EQ(ui->console.beeps, c.beeps) << c.what;
  }
}

TEST(EditColours, ClrRestoresAllDefaultsAndDownPastSeventeenEnds) {
  TempDir dir;
  std::string keys = "1{→}{CLR}";
  for (int j = 1; j <= 16; ++j) keys += "{↓}";
  keys += "{←}{↓}";  // colour 17 (default 0) beeps, then the screen ends
  auto ui = NewUi(keys);
  for (int j = 1; j <= 20; ++j) ui->env.colour[j] = 4;
  EnvironmentMenu(*ui);  // no key is left: the screen ended by itself
  Environment defaults;
  SetColourDefaults(defaults);
  Environment table = TableRead();
  for (int j = 1; j <= 17; ++j) EXPECT_EQ(table.colour[j], defaults.colour[j]) << "colour " << j;
  for (int j = 18; j <= 20; ++j) EXPECT_EQ(table.colour[j], 4) << "kept as read";
  EXPECT_EQ(ui->console.beeps, 1);
}

TEST(DrawColourScreen, ShowsEachColourAsNumberAndSwatch) {
  auto ui = NewUi("");
  for (int j = 1; j <= 17; ++j) ui->env.colour[j] = j % 8;
  DrawColourScreen(*ui, 1);
  EXPECT_EQ(RowPart(*ui, 1, 5, 26), "環境設定１　（表示色変更）");
  EXPECT_EQ(RowPart(*ui, 1, 38, 5), "COLOR");
  EXPECT_EQ(Row(*ui, 3), "    親カード背景(→,←,↑,↓,ESC):   1");
  EXPECT_EQ(Row(*ui, 19), "    ｳｲﾝﾄﾞｳ境界色(→,←,↑,↓,ESC):   1");
  for (int j = 1; j <= 17; ++j) {
    const Screen& s = ui->console.screen;
    EXPECT_EQ(ScreenPixel(s, 320, 16 * j + 21), j % 8) << "swatch " << j;
    EXPECT_EQ(ScreenPixel(s, 500, 16 * j + 28), j % 8) << "swatch " << j;
    EXPECT_EQ(ScreenPixel(s, 400, 16 * j + 20), 0) << "above swatch " << j;
    EXPECT_EQ(ScreenPixel(s, 501, 16 * j + 24), 0) << "right of swatch " << j;
  }
}

TEST(EditBarShape, TakesZeroToTwoAndKeepsALargerShapeOnlyWhenLeft) {
  struct Case {
    const char* keys;  // after "2" at the menu
    int shape;
    int beeps;
  } cases[] = {
      {"1", 1, 0},
      {"{RETURN}", 2, 0},              // the old value
      {"3{ESC}", 3, 1},                // beeps, asks again with 3, ESC keeps it
      {"3{RETURN}0", 0, 2},            // RETURN on the default 3 beeps again
      {"{F5}", 2, 0},                  // other named keys leave
  };
  for (const Case& c : cases) {
    TempDir dir;
    auto ui = NewUi(std::string("2") + c.keys);
    ui->env.barShape = 2;
    EnvironmentMenu(*ui);
    EXPECT_EQ(TableRead().barShape, c.shape) << c.keys;
    EXPECT_EQ(ui->console.beeps, c.beeps) << c.keys;
  }
}

TEST(EditBarShape, HelpShowsItsPageAndAsksAgain) {
  TempDir dir;
  WriteHelpFile();
  auto ui = NewUi("2{HELP}x1");
  EnvironmentMenu(*ui);
  EXPECT_EQ(TableRead().barShape, 1);
  EXPECT_EQ(RowPart(*ui, 1, 5, 26), "環境設定２　（モード変更）");
}

TEST(EditPrinterWidth, RaisesNarrowWidthsTo80) {
  struct Case {
    const char* keys;  // after "3" at the menu
    int width;
  } cases[] = {
      {"60{RETURN}", 80}, {"132{RETURN}", 132}, {"{RETURN}", 80}, {"90{ESC}", 90}, {"abc{↓}", 80},
  };
  for (const Case& c : cases) {
    TempDir dir;
    auto ui = NewUi(std::string("3") + c.keys);
    EnvironmentMenu(*ui);
    EXPECT_EQ(TableRead().printerWidth, c.width) << c.keys;
  }
}

TEST(EditPrinterWidth, HelpBringsTheWindowAndPromptBackInsteadOfAPage) {
  TempDir dir;
  WriteHelpFile();  // a page shown would take a key of the number
  auto ui = NewUi("3{HELP}{DEL}{DEL}100{RETURN}");
  EnvironmentMenu(*ui);
  EXPECT_EQ(TableRead().printerWidth, 100);
  EXPECT_EQ(RowPart(*ui, 4, 12, 18), "プリンタサイズ設定");
  EXPECT_EQ(RowPart(*ui, 9, 5, 34), "注．用紙サイズが８０桁以上の時だけ");
}

TEST(EditWrapPosition, StoresTheNumberAsTyped) {
  struct Case {
    const char* keys;  // after "4" at the menu
    int position;
  } cases[] = {{"{DEL}12{RETURN}", 12}, {"{DEL}0{ESC}", 0}, {"{DEL}-5{RETURN}", -5}, {"{HELP}{DEL}7{↓}", 7}};
  for (const Case& c : cases) {
    TempDir dir;
    WriteHelpFile();
    auto ui = NewUi(std::string("4") + c.keys);
    ui->env.wrapPosition = 3;
    EnvironmentMenu(*ui);
    EXPECT_EQ(TableRead().wrapPosition, c.position) << c.keys;
  }
}

}  // namespace
