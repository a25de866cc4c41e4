// The help file the build makes from help/*.txt, and the builder's refusal of any text that
// would not fit the help window.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/sjis.h"
#include "support/test_ui.h"

namespace {

constexpr size_t kRecord = 740;
constexpr size_t kTitle = 20;
constexpr size_t kLine = 40;

// Every character maps to a printable code point, and no double-byte character is cut at
// the end of the field.
bool IsCleanSjis(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    size_t n = CharLength(s, i);
    auto b = static_cast<unsigned char>(s[i]);
    char32_t cp = n == 2 ? SjisToCodePoint(b, static_cast<unsigned char>(s[i + 1])) : SjisByteToCodePoint(b);
    if (cp < 0x20 || cp == 0x7F) return false;
    i += n;
  }
  return true;
}

std::string Padded(const std::string& sjis, size_t width) { return sjis + std::string(width - sjis.size(), ' '); }

// Writes the sources into the current directory and runs the built mkhelp on them, in the
// order given. Returns its exit status; its messages go to mkhelp.err.
int RunMkhelp(const std::vector<std::pair<std::string, std::string>>& sources) {
  std::string command = std::string("'") + TOMOSU_BIN_DIR + "/mkhelp' out.hlp";
  for (const auto& [name, text] : sources) {
    WriteBytes(name, text);
    command += " " + name;
  }
  command += " 2>mkhelp.err";
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(HelpFile, BuiltFileHoldsTwentyFourTopicsOfShiftJis) {
  std::string help = ReadBytes(TOMOSU_BIN_DIR "/TOMOSU.HLP");
  ASSERT_EQ(help.size(), 24 * kRecord);
  for (size_t n = 1; n <= 24; ++n) {
    std::string_view record(help.data() + (n - 1) * kRecord, kRecord);
    EXPECT_FALSE(Trim(record.substr(0, kTitle)).empty()) << "topic " << n;
    EXPECT_TRUE(IsCleanSjis(record.substr(0, kTitle))) << "title of topic " << n;
    for (size_t k = 0; k < 18; ++k) {
      EXPECT_TRUE(IsCleanSjis(record.substr(kTitle + k * kLine, kLine))) << "topic " << n << " line " << k + 1;
    }
  }
  EXPECT_FALSE(Trim(help.substr(kTitle, kLine)).empty()) << "topic 1 has no text";
}

TEST(HelpFile, WritesEachTopicAtItsRecordBlankPadded) {
  TempDir dir;
  // Topic numbers come from the names, not the order; CR LF and a missing last line end are
  // both fine.
  ASSERT_EQ(RunMkhelp({{"02.txt", "二\nx"}, {"01.txt", "一の題\r\nab\r\n\r\n漢字\r\n"}}), 0) << ReadBytes("mkhelp.err");
  std::string expected = Padded(SJ("一の題"), kTitle) + Padded("ab", kLine) + Padded("", kLine) +
                         Padded(SJ("漢字"), kLine) + std::string(15 * kLine, ' ') +
                         Padded(SJ("二"), kTitle) + Padded("x", kLine) + std::string(17 * kLine, ' ');
  EXPECT_EQ(ReadBytes("out.hlp"), expected);
  EXPECT_FALSE(std::filesystem::exists("out.hlp.tmp"));
}

TEST(HelpFile, RefusesWhatDoesNotFitTheWindow) {
  const std::string x40(40, 'x');
  std::string lines18;
  for (int k = 0; k < 18; ++k) lines18 += "l\n";
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> sources;
    bool accepted;
  };
  const Case cases[] = {
      {"line of 40 bytes", {{"01.txt", "T\n" + x40 + "\n"}}, true},
      {"line of 41 bytes", {{"01.txt", "T\n" + x40 + "x\n"}}, false},
      {"line of 20 full-width characters", {{"01.txt", "T\n全角文字全角文字全角文字全角文字全角文字\n"}}, true},
      {"line of 20 full-width characters and one more byte", {{"01.txt", "T\n全角文字全角文字全角文字全角文字全角文字x\n"}}, false},
      {"title of 20 bytes", {{"01.txt", "題名題名題名題名題名\n"}}, true},
      {"title of 21 bytes", {{"01.txt", "題名題名題名題名題名x\n"}}, false},
      {"empty title", {{"01.txt", "\nline\n"}}, false},
      {"18 text lines", {{"01.txt", "T\n" + lines18}}, true},
      {"19 text lines", {{"01.txt", "T\n" + lines18 + "l\n"}}, false},
      {"character without a Shift-JIS form", {{"01.txt", "T\n\u00e9\n"}}, false},
      {"topic 2 missing below topic 3", {{"01.txt", "T\n"}, {"03.txt", "T\n"}}, false},
      {"name that is not a topic number", {{"01.txt", "T\n"}, {"index.txt", "T\n"}}, false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    int status = RunMkhelp(c.sources);
    if (c.accepted) {
      EXPECT_EQ(status, 0) << c.what << ": " << ReadBytes("mkhelp.err");
      EXPECT_EQ(ReadBytes("out.hlp").size(), kRecord * c.sources.size()) << c.what;
    } else {
      EXPECT_NE(status, 0) << c.what;
      EXPECT_FALSE(ReadBytes("mkhelp.err").empty()) << c.what << ": no message";
      EXPECT_FALSE(std::filesystem::exists("out.hlp")) << c.what;
    }
    EXPECT_FALSE(std::filesystem::exists("out.hlp.tmp")) << c.what;
  }
}

}  // namespace
