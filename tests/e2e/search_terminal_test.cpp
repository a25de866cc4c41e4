// A search typed on a real terminal, as a person with an address book of readings does it:
// the half-width kana come in from the keyboard as the terminal sends them, and a name
// written in one width is found in the other.
#include <gtest/gtest.h>

#include <string>

#include "support/pty_run.h"
#include "support/test_ui.h"

namespace {

TEST(SearchOnTheTerminal, VoicedKanaAreFoundInTheOtherWidth) {
  DemoDir demo;
  // The reading of 山田 花子 in 住所録 (card 2) written in half-width katakana.
  std::string records = ReadBytes("CTBL2.DAT");
  const std::string hiragana = SJ("やまだ　はなこ");
  std::string katakana = SJ("ﾔﾏﾀﾞ ﾊﾅｺ");
  katakana.resize(hiragana.size(), ' ');
  const size_t at = records.find(hiragana);
  ASSERT_NE(at, std::string::npos);
  records.replace(at, hiragana.size(), katakana);
  WriteBytes("CTBL2.DAT", records);

  PtyRun run(25, 80);
  ASSERT_TRUE(run.ReadUntil("V2.21")) << run.out;
  run.Send("2\r");
  ASSERT_TRUE(run.ReadUntil("検索文字")) << run.out;
  size_t sent = run.out.size();
  run.Send("ヤマダ\r");
  ASSERT_TRUE(run.ReadUntil("検索続行")) << run.out;
  EXPECT_NE(run.out.find("ﾔﾏﾀﾞ", sent), std::string::npos) << run.out.substr(sent);
  run.Send("\x1b");
  ASSERT_TRUE(run.ReadUntil("検索文字")) << run.out;
  // ﾀﾞ is one character, ダ: the kana alone is not in the record.
  sent = run.out.size();
  run.Send("ﾏﾀ\r");
  ASSERT_TRUE(run.ReadUntil("終了")) << run.out;
  EXPECT_EQ(run.out.find("検索続行", sent), std::string::npos) << run.out.substr(sent);
  run.Send("\x03");
  int status = 0;
  ASSERT_TRUE(run.WaitFor(status, 3000));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
