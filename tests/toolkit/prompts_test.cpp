/*
 * Runs the text and number prompts on scripted keys and checks the returned value, the name left
 * in ui.lastKey and the state of the screen afterwards. A maximum length of 0 means single-key
 * mode, where the first key ends the prompt. What is visible during the wait is checked by giving
 * no keys, so that the process ends with status 3 and prints its screen.
 */
#include <gtest/gtest.h>

#include "support/test_ui.h"
#include "toolkit/draw.h"
#include "toolkit/prompts.h"

namespace {

bool RowHasNoPixels(const Ui& ui, int row) {
  // Looks 4 pixels beyond the row on both sides, where a frame may reach: for row 24, y runs from
  // 364 to 387.
  for (int y = 16 * (row - 1) - 4; y < 16 * row + 4; ++y)
    for (int x = 0; x < 640; ++x)
      if (ScreenPixel(ui.console.screen, x, y) != 0) return false;
  return true;
}

TEST(TextPrompt, ReturnsTheTextAndLeavesNoTrace) {
  // ESC returns the typed text just as RETURN does; only ui.lastKey tells them apart.
  for (const char* keys : {"abc{RET}", "abc{ESC}"}) {
    Ui ui;
    ResetUi(ui, keys);
    std::string text = TextPrompt(ui, 24, 10, "", 20, 6, SJ("出力ファイル名"));
    EXPECT_EQ(text, "abc");
    EXPECT_EQ(Row(ui, 24), "") << keys;
    EXPECT_TRUE(RowHasNoPixels(ui, 24)) << keys;
  }
}

TEST(TextPrompt, ShowsTitleColonAndFieldWhileWaiting) {
  Ui ui;
  ResetUi(ui, "");
  EXPECT_EXIT(TextPrompt(ui, 24, 65, "", 0, 6, SJ("処理選択(ESC)")), ::testing::ExitedWithCode(3),
              "処理選択\\(ESC\\):");
}

TEST(TextPrompt, SingleKeyReturnsOnTheFirstKey) {
  Ui ui;
  ResetUi(ui, "y{RET}");
  EXPECT_EQ(TextPrompt(ui, 24, 2, "N", 0, 6, "Q"), "y");
  EXPECT_EQ(ui.lastKey, "");
  // The RETURN left in the script answers this call. The text is empty, not the "N" that was
  // shown.
  EXPECT_EQ(TextPrompt(ui, 24, 2, "N", 0, 6, "Q"), "");
  EXPECT_EQ(ui.lastKey, "RETURN");
}

TEST(NumberPrompt, ReadsTheTypedNumber) {
  struct Case {
    const char* keys;
    int def;
    int max;
    int want;
  } cases[] = {
      {"{RET}", 17, 3, 17},      // left empty: the default
      {"12ab{RET}", 0, 5, 12},   // digits then letters
      {"abc{RET}", 5, 5, 0},     // letters only
      {"-42{RET}", 0, 5, -42},
      {"7", 3, 0, 7},            // single key: a digit gives the digit
      {"{ESC}", 3, 0, 3},        // and a named key the default
  };
  for (const Case& c : cases) {
    Ui ui;
    ResetUi(ui, c.keys);
    EXPECT_EQ(NumberPrompt(ui, 24, 2, c.def, c.max, 6, "N"), c.want) << c.keys;
  }
}

TEST(NumberField, DefaultZeroStartsEmptyUnlessSingleKey) {
  Ui ui;
  ResetUi(ui, "{RET}");
  NumberField(ui, 10, 5, 0, 2, 7, 0);
  EXPECT_EQ(RowPart(ui, 10, 5, 2), "  ");
}

TEST(NumberField, OverflowSetsTheErrorFlag) {
  Ui ui;
  // Eleven digits fit the field of 12 but exceed the largest 32-bit int, 2147483647.
  ResetUi(ui, "99999999999{RET}");
  NumberField(ui, 10, 5, 4, 12, 7, 0);
  EXPECT_EQ(ui.errorFlag, "ERR");
}

TEST(TextPrompt, APromptReachingPastColumnEightyIsCut) {
  Ui ui;
  ResetUi(ui, "abc{RET}");
  // From column 65 the 20 bytes of title alone would run to column 84.
  std::string title(20, 'T');
  TextPrompt(ui, 24, 65, "", 10, 6, title);
  EXPECT_EQ(Row(ui, 24), "");
}

TEST(Prompts, DesignerUsesFixedColours) {
  Ui ui;
  ResetUi(ui, "");
  ui.designer = true;
  ui.env.colour[kCommentItem] = 2;
  EXPECT_EXIT(
      {
        TextPrompt(ui, 24, 2, "ab", 10, 6, "T");
      },
      ::testing::ExitedWithCode(3), "");
  // The typed text colour: written before the wait.
  Ui ui2;
  // The run above ended in a child process, taking its screen with it. Here RETURN lets the prompt
  // come back, and the colour is 7 although the environment says 2.
  ResetUi(ui2, "{RET}");
  ui2.designer = true;
  ui2.env.colour[kCommentItem] = 2;
  ScreenLocate(ui2.console.screen, 1, 1);
  TextPrompt(ui2, 24, 2, "ab", 10, 6, "T");
  EXPECT_EQ(ui2.console.screen.colour, 7);
}

}  // namespace
