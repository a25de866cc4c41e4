/*
 * Checks how raw key codes become names. A named key yields an empty string and sets ui.lastKey;
 * other input comes back unchanged and empties ui.lastKey, so callers look at both. WaitKey takes
 * the next scripted key and follows the same rule. Keys that end the program are tested in a child
 * process through EXPECT_EXIT.
 */
#include <gtest/gtest.h>

#include "support/test_ui.h"
#include "toolkit/keys.h"

namespace {

TEST(NameKey, NamesTheKeyTableAndPassesOrdinaryCharacters) {
  Ui ui;
  ResetUi(ui);
  struct Case {
    std::string raw;
    const char* name;
    std::string result;
  } cases[] = {
      {rawkey::F(1), "F1", ""},      {rawkey::F(10), "F10", ""},   {"\x1b", "ESC", ""},
      {"\r", "RETURN", ""},          {"\x08", "BS", ""},           {"\t", "TAB", ""},
      {rawkey::kUp, "↑", ""},        {rawkey::kDown, "↓", ""},     {rawkey::kLeft, "←", ""},
      {rawkey::kRight, "→", ""},     {rawkey::kHelp, "HELP", ""},  {rawkey::kRollUp, "UP", ""},
      {rawkey::kRollDown, "DOWN", ""}, {rawkey::kClr, "CLR", ""},  {rawkey::kIns, "INS", ""},
      {rawkey::kDel, "DEL", ""},
      {"a", "", "a"},
      {SJ("漢"), "", SJ("漢")},                        // a double-byte character comes back whole
      {std::string{'\0', 84}, "", std::string{'\0', 84}},  // an extended key not in the table
  };
  for (const Case& c : cases) {
    // The stale name shows that an ordinary character really clears lastKey.
    ui.lastKey = "PREVIOUS";
    EXPECT_EQ(NameKey(ui, c.raw), c.result) << c.name;
    // lastKey holds Shift-JIS, so the arrow names must be converted, while KeyIs takes the UTF-8
    // literal as it is.
    EXPECT_EQ(ui.lastKey, SJ(c.name)) << c.name;
    if (*c.name) {
      EXPECT_TRUE(KeyIs(ui, c.name)) << c.name;
    }
  }
}

TEST(NameKey, CtrlCAndCtrlEEndTheProgram) {
  for (const char* raw : {"\x03", "\x05"}) {
    EXPECT_EXIT(
        {
          Ui ui;
          ResetUi(ui);
          NameKey(ui, raw);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

TEST(WaitKey, TakesTheNextKeyAndSetsItsName) {
  Ui ui;
  ResetUi(ui, "x{F3}");
  EXPECT_EQ(WaitKey(ui, 7, 0), "x");
  EXPECT_EQ(ui.lastKey, "");
  EXPECT_EQ(WaitKey(ui, 7, 0), "");
  EXPECT_EQ(ui.lastKey, "F3");
}

// Status 3 sets a script that is too short apart from the 0 of Ctrl+C.
TEST(WaitKey, RunningOutOfKeysEndsWithStatusThree) {
  EXPECT_EXIT(
      {
        Ui ui;
        ResetUi(ui, "");
        WaitKey(ui, 7, 0);
      },
      ::testing::ExitedWithCode(3), "");
}

}  // namespace
