/*
 * Checks the help page with and without a TOMOSU.HLP in a temporary directory. A scripted key
 * closes the page, so the count of keys taken tells whether one was shown. To see an open page,
 * the script is left empty and the screen is matched in the output of the exiting child process.
 */
#include <gtest/gtest.h>

#include "support/test_ui.h"
#include "toolkit/help.h"

namespace {

// A page is 740 bytes without line breaks, a 20-byte title and 18 lines of 40; resize pads or cuts
// each part, so later lines keep their offsets.
std::string Record(const std::string& title, const std::vector<std::string>& lines) {
  std::string r = SJ(title);
  r.resize(20, ' ');
  for (int k = 0; k < 18; ++k) {
    std::string line = k < static_cast<int>(lines.size()) ? SJ(lines[k]) : "";
    line.resize(40, ' ');
    r += line;
  }
  return r;
}

TEST(ShowHelp, ShowsThePageWaitsForAnyKeyAndCloses) {
  TempDir dir;
  WriteBytes("TOMOSU.HLP", Record("  主メニュー  ", {"RET カードを開く", std::string(40, 'x')}) +
                               Record("二", {}));
  Ui ui;
  ResetUi(ui, "{CTRL-C}{F1}");
  // Ctrl+C only closes the page: the key is taken raw.
  EXPECT_EXIT(
      {
        ShowHelp(ui, HelpTopic::kMainMenu);
        std::fprintf(stderr, "returned\n");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "returned");
  Ui look;
  ResetUi(look, "");
  EXPECT_EXIT(ShowHelp(look, HelpTopic::kMainMenu), ::testing::ExitedWithCode(3),
              "主メニュー(.|\n)*RET カードを開く(.|\n)*xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx");
}

TEST(ShowHelp, TitleIsCentredWithoutItsBlanksAndLinesFillColumns38To77) {
  TempDir dir;
  WriteBytes("TOMOSU.HLP", Record("  主メニュー  ", {std::string(40, 'x')}));
  // The five double-byte characters take ten columns, 52 to 61 after 51 blanks; centring the
  // padded 20-byte title would put them further left.
  Ui ui;
  ResetUi(ui, "");
  // The screen as it stands while the key is awaited is printed when the keys run out.
  EXPECT_EXIT(ShowHelp(ui, HelpTopic::kMainMenu), ::testing::ExitedWithCode(3), "\n {51}主メニュー\n");
  Ui ui2;
  ResetUi(ui2, "x");
  ShowHelp(ui2, HelpTopic::kMainMenu);
  EXPECT_EQ(Row(ui2, 2), "");
  EXPECT_EQ(Row(ui2, 5), "");
}

TEST(ShowHelp, WithoutAFileHereTheOneBesideTheProgramIsUsed) {
  TempDir dir;
  Ui ui;
  ResetUi(ui, "x");
  ShowHelp(ui, HelpTopic::kMainMenu);
  EXPECT_EQ(ui.errorFlag, "");
  EXPECT_EQ(ui.console.keys.next, 1u);
}

TEST(ShowHelp, TopicBeyondTheFileShowsNothingAndTakesNoKey) {
  TempDir dir;
  Ui ui;
  ResetUi(ui, "x");
  std::string file;
  // 23 pages are 17020 bytes, and the topic asked for lies past them.
  for (int i = 0; i < 23; ++i) file += Record("t", {});
  WriteBytes("TOMOSU.HLP", file);
  ShowHelp(ui, HelpTopic::kExtendedMenu);
  EXPECT_EQ(ui.console.keys.next, 0u);
  WriteBytes("TOMOSU.HLP", file.substr(0, 700));  // shorter than one record
  ShowHelp(ui, HelpTopic::kMainMenu);
  EXPECT_EQ(ui.console.keys.next, 0u);
}

TEST(ShowHelp, LeavesTheLastKeyNameAlone) {
  TempDir dir;
  WriteBytes("TOMOSU.HLP", Record("t", {}));
  Ui ui;
  ResetUi(ui, "{ESC}");
  // The closing ESC must not replace the key name set before the call.
  ui.lastKey = "HELP";
  ShowHelp(ui, HelpTopic::kMainMenu);
  EXPECT_EQ(ui.lastKey, "HELP");
}

}  // namespace
