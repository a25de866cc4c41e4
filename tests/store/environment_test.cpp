/*
 * Checks the settings table TOMOSU.TBL: reading it into ui.env, writing it back, and what becomes
 * of damaged, short or missing tables. ReadEnvironment and WriteEnvironment go through the file on
 * disk and report failure in ui.errorFlag, while EnvironmentText and ParseEnvironment do the same
 * conversion on a string. Many tests therefore build a text, alter it and parse it into a second,
 * freshly reset Ui. The table is positional, one value per line, so a name that adds or loses a
 * line end would move all the values behind it.
 */
#include "types/environment.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "errors/errors.h"
#include "store/environment_table.h"
#include "support/test_ui.h"

namespace {

class EnvironmentTest : public ::testing::Test {
 protected:
  // The tests use bare names such as TOMOSU.TBL and count the files in ".", so they rely on
  // starting in an empty directory of their own.
  TempDir dir;
  Ui ui;
  void SetUp() override { ResetUi(ui); }
};

// The first n lines of a table written from the default values.
std::string Lines(const std::string& table, int n) {
  // end stands just past the last line end found. The table must hold at least n lines: a failed
  // find gives npos, and npos + 1 wraps to 0, so counting would start again from the top.
  size_t end = 0;
  for (int i = 0; i < n; ++i) end = table.find('\n', end) + 1;
  return table.substr(0, end);
}

TEST_F(EnvironmentTest, ReadsTheSampleTable) {
  CopyTestData("cards/TOMOSU.TBL");
  ReadEnvironment(ui);
  const Environment& e = ui.env;
  EXPECT_TRUE(ui.errorFlag.empty());
  // Entry 0 is a filler that lets the index match the colour numbers, which run from 1 to 20.
  const int colours[] = {0, 1, 3, 6, 5, 7, 6, 7, 5, 2, 5, 6, 0, 6, 3, 7, 7, 0, 7, 8, 9};
  for (int i = 1; i <= 20; ++i) EXPECT_EQ(e.colour[i], colours[i]) << "colour " << i;
  EXPECT_EQ(U8(e.cardName[1]), "蔵書");
  EXPECT_EQ(U8(e.cardName[2]), "在庫");
  for (int i = 3; i <= 45; ++i) EXPECT_EQ(e.cardName[i], "");
  EXPECT_EQ(e.barShape, 1);
  EXPECT_EQ(e.currentCard, 2);
  EXPECT_EQ(e.listMode, 4);
  EXPECT_EQ(e.workMode, 0);
  EXPECT_EQ(e.printerWidth, 136);
  EXPECT_EQ(e.wrapPosition, 12);
  EXPECT_EQ(e.frameLines, 1);
}

TEST_F(EnvironmentTest, WritesTheSampleTableBackByteForByte) {
  CopyTestData("cards/TOMOSU.TBL");
  std::string original = ReadBytes("TOMOSU.TBL");
  ReadEnvironment(ui);
  // With the original gone, the bytes compared below can only come from WriteEnvironment.
  std::filesystem::remove("TOMOSU.TBL");
  WriteEnvironment(ui);
  EXPECT_TRUE(ui.errorFlag.empty());
  EXPECT_EQ(ReadBytes("TOMOSU.TBL"), original);
  // Nothing is left beside it.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(".")) files += entry.is_regular_file();
  EXPECT_EQ(files, 1);
}

TEST_F(EnvironmentTest, LineFormat) {
  // A number is written with a blank after it and a blank or minus sign before it, so 136 gives "
  // 136 " and -3 gives "-3 ". A name stands bare, here filling its 16 bytes.
  ui.env.printerWidth = 136;
  ui.env.wrapPosition = -3;
  ui.env.cardName[1] = SJ("カード名十六バイ");  // 16 bytes of double-byte characters
  std::string text = EnvironmentText(ui.env);
  EXPECT_EQ(Lines(text, 1), " 0 \r\n");
  EXPECT_NE(text.find("\r\n" + SJ("カード名十六バイ") + "\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\n 136 \r\n-3 \r\n"), std::string::npos);
  int lines = 0;
  for (char c : text) lines += c == '\n';
  EXPECT_EQ(lines, 73);

  Ui back;
  ResetUi(back);
  ParseEnvironment(back, text);
  // Comparing the two texts covers all the values the table stores without naming each one.
  EXPECT_EQ(EnvironmentText(back.env), text);
  EXPECT_EQ(back.env.wrapPosition, -3);
}

// The flag is raised, but values set before the call survive, and colour 1 still has its value
// from ResetUi.
TEST_F(EnvironmentTest, MissingTableKeepsEveryValue) {
  ui.env.currentCard = 7;
  ui.env.barShape = 2;
  ReadEnvironment(ui);
  EXPECT_EQ(ui.errorFlag, "ERR");
  EXPECT_EQ(ui.env.currentCard, 7);
  EXPECT_EQ(ui.env.barShape, 2);
  EXPECT_EQ(ui.env.colour[1], 1);
}

TEST_F(EnvironmentTest, ShortTableFillsWhatItHas) {
  Environment full;
  SetColourDefaults(full);
  for (int i = 1; i <= 11; ++i) full.colour[i] = 2;
  full.cardName[3] = "C";
  full.barShape = 2;
  full.currentCard = 9;
  full.printerWidth = 80;
  full.colour[17] = 4;
  std::string text = EnvironmentText(full);
  ui.env.currentCard = 5;
  // One leading line, 11 colours and 45 names make 57 lines. The numbers cut off come out as 0,
  // except the current card, which keeps the 5 set above.
  ParseEnvironment(ui, Lines(text, 57));  // colours 1-11 and the card names
  EXPECT_EQ(ui.env.colour[11], 2);
  EXPECT_EQ(ui.env.cardName[3], "C");
  EXPECT_EQ(ui.env.barShape, 0);
  EXPECT_EQ(ui.env.currentCard, 5);
  EXPECT_EQ(ui.env.printerWidth, 0);
  EXPECT_EQ(ui.env.colour[17], 0);

  ParseEnvironment(ui, Lines(text, 59));
  EXPECT_EQ(ui.env.barShape, 2);
  EXPECT_EQ(ui.env.currentCard, 9);
}

TEST_F(EnvironmentTest, ListModeZeroIsOne) {
  Environment e;
  e.listMode = 0;
  // Starting from 5 shows that the 1 comes from parsing the 0, not from a value left alone.
  ui.env.listMode = 5;
  ParseEnvironment(ui, EnvironmentText(e));
  EXPECT_EQ(ui.env.listMode, 1);
}

TEST_F(EnvironmentTest, NamesTheReadingRulesWouldChangeComeBackWhole) {
  // A name that begins with a double quote, or holds one and a comma, has no form that the
  // reading rules take back; those are refused where names are typed.
  const std::string names[] = {"A,B", " LEAD", "X\"Y", "PLAIN"};
  // The names cover a comma, a leading blank and an inner quote, with a plain one for comparison.
  // Name 5 is checked below to be empty, so nothing spilled over into the next line.
  for (int i = 0; i < 4; ++i) ui.env.cardName[i + 1] = names[i];
  std::string text = EnvironmentText(ui.env);
  Ui back;
  ResetUi(back);
  ParseEnvironment(back, text);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(back.env.cardName[i + 1], names[i]);
  EXPECT_EQ(back.env.cardName[5], "");
}

TEST_F(EnvironmentTest, LineEndsInANameDoNotShiftTheTable) {
  // Names as a damaged catalogue record hands them over when its card is opened.
  ui.env.cardName[1] = "A\nB";
  ui.env.cardName[2] = "\r\nC";
  ui.env.cardName[3] = "D\r";
  // These three values are stored behind the names and would come back wrong if a name took up
  // more than its one line.
  ui.env.currentCard = 7;
  ui.env.workMode = 2;
  ui.env.colour[20] = 9;
  std::string text = EnvironmentText(ui.env);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 73);
  Ui back;
  ResetUi(back);
  ParseEnvironment(back, text);
  EXPECT_EQ(back.env.cardName[1], "A B");
  // Each line end byte turns into one blank, so "\r\nC" gains two. In "D\r" the blank is at the
  // end and is dropped.
  EXPECT_EQ(back.env.cardName[2], "  C");
  EXPECT_EQ(back.env.cardName[3], "D");
  EXPECT_EQ(back.env.currentCard, 7);
  EXPECT_EQ(back.env.workMode, 2);
  EXPECT_EQ(back.env.colour[20], 9);
}

TEST_F(EnvironmentTest, ATableReadFromOutsideIsWrittenAsItWasRead) {
  // Name lines as a damaged or foreign table may hold them: a carriage return inside, a
  // quoted name with trailing blanks, a long one cut to end in a blank. Whatever was read
  // is written so that it reads back the same.
  std::string text = " 0 \r\n";
  for (int i = 1; i <= 11; ++i) text += " 1 \r\n";
  // The third name has 18 bytes; cut to 16 it is 15 letters and a blank, and that trailing blank
  // is what the second reading could lose.
  const char* lines[] = {"\x8d\xdd\x8c\xc9\r,b\"", "\"ab  \"", "abcdefghijklmno pq", "\"x\r\""};
  for (const char* line : lines) text += std::string(line) + "\r\n";
  ParseEnvironment(ui, text);
  const std::string written = EnvironmentText(ui.env);
  Ui back;
  ResetUi(back);
  ParseEnvironment(back, written);
  // The two readings are compared with each other, as the point is that they agree. Just name 2 is
  // pinned to a literal, "ab", without its quotes and trailing blanks.
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(back.env.cardName[i], ui.env.cardName[i]) << i;
  EXPECT_EQ(EnvironmentText(back.env), written);
  EXPECT_EQ(ui.env.cardName[2], "ab");
}

TEST_F(EnvironmentTest, DamagedTablesNeitherCrashNorShiftValues) {
  Environment base;
  SetColourDefaults(base);
  // The table says 3 and the loop below presets 1, so the result tells whether the card was read
  // or left as it was.
  base.currentCard = 3;
  base.printerWidth = 80;
  std::string good = EnvironmentText(base);
  // Line 60 is the current card (line 59 in 0-based counting).
  auto withLine = [&](int line, const std::string& value) {
    std::string out;
    size_t start = 0;
    for (int i = 1; i <= 73; ++i) {
      size_t end = good.find("\r\n", start);
      out += (i == line ? value : good.substr(start, end - start)) + "\r\n";
      start = end + 2;
    }
    return out;
  };
  struct Case {
    const char* what;
    std::string text;
    int currentCard;  // what the table gives, or what was there before (1)
    bool flag;
  };
  // Text without digits leaves the card alone and raises no flag, while a number beyond 32767
  // leaves it alone and raises the flag. Digits count up to the first other character, so "12xyz"
  // gives 12.
  const Case cases[] = {
      {"letters", withLine(59, "abc"), 1, false},
      {"huge number", withLine(59, " 99999999999999999999999 "), 1, true},
      {"just above 16 bits", withLine(59, " 32768 "), 1, true},
      {"negative", withLine(59, "-45 "), -45, false},
      {"digits after blanks", withLine(59, "     12xyz"), 12, false},
      {"a name of 200 bytes", withLine(13, std::string(200, 'N')), 3, false},
      {"line ends of LF only", [&] {
         std::string s;
         for (char c : good)
           if (c != '\r') s += c;
         return s;
       }(), 3, false},
      {"no line ends at all", [&] {
         // Without line ends the whole table is a single line, so the current card is never
         // reached and stays 1.
         std::string s;
         for (char c : good)
           if (c != '\r' && c != '\n') s += c;
         return s;
       }(), 1, false},
      {"empty file", "", 1, false},
      {"binary junk", std::string("\0\xff\x81\r\n\x1b[2J\r\n", 10), 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the flag and values of the previous case, which would otherwise be taken for results
    // of this one.
    ResetUi(ui);
    ui.env.currentCard = 1;
    WriteBytes("TOMOSU.TBL", c.text);
    ReadEnvironment(ui);
    EXPECT_EQ(ui.env.currentCard, c.currentCard);
    EXPECT_EQ(ui.errorFlag, c.flag ? "ERR" : "");
    EXPECT_LE(ui.env.cardName[1].size(), 16u);
    // What was read can be written and read again the same.
    Ui again;
    ResetUi(again);
    std::string text = EnvironmentText(ui.env);
    ParseEnvironment(again, text);
    EXPECT_EQ(EnvironmentText(again.env), text);
  }
}

TEST_F(EnvironmentTest, LongNameIsCutAtAWholeCharacter) {
  // After the single "A", double-byte characters begin at even bytes. A cut at 16 would split the
  // eighth, so it is left out whole: 1 + 7 * 2 = 15 bytes.
  std::string name = "A" + SJ("漢字漢字漢字漢字漢字");  // 21 bytes; byte 16 is a lead byte
  std::string text = EnvironmentText(ui.env);
  size_t at = 0;
  for (int i = 0; i < 12; ++i) at = text.find('\n', at) + 1;
  text.replace(at, 0, name);  // line 13 now starts with the long name
  ParseEnvironment(ui, text);
  EXPECT_EQ(ui.env.cardName[1], "A" + SJ("漢字漢字漢字漢"));  // 15 bytes
}

TEST_F(EnvironmentTest, TableThatCannotBeWrittenSetsTheFlag) {
  std::filesystem::create_directory("TOMOSU.TBL");
  ReadEnvironment(ui);
  EXPECT_EQ(ui.errorFlag, "ERR");
  // Without this the flag from the failed read would still be set, and the check after the write
  // would prove nothing.
  ClearErrorFlag(ui);
  WriteEnvironment(ui);
  EXPECT_EQ(ui.errorFlag, "ERR");
  EXPECT_TRUE(std::filesystem::is_directory("TOMOSU.TBL"));
}

TEST_F(EnvironmentTest, TableInADirectoryWithoutWriteAccess) {
  // Permission bits do not hold back root, so the steps run without privileges.
  AsUnprivileged([&] {
    CopyTestData("cards/TOMOSU.TBL");
    std::string before = ReadBytes("TOMOSU.TBL");
    // Taking write permission from the directory forbids creating, renaming or removing entries in
    // it; reading the table still works.
    std::filesystem::permissions(".", std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
    ReadEnvironment(ui);
    EXPECT_TRUE(ui.errorFlag.empty());
    // The sample table holds work mode 0, so a write that got through would change the bytes
    // compared at the end.
    ui.env.workMode = 1;
    WriteEnvironment(ui);
    EXPECT_EQ(ui.errorFlag, "ERR");
    // Given back so that the directory's contents can be removed afterwards.
    std::filesystem::permissions(".", std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    EXPECT_EQ(ReadBytes("TOMOSU.TBL"), before);
  });
}

}  // namespace
