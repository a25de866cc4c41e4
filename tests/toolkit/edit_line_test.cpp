#include <gtest/gtest.h>

#include "support/test_ui.h"
#include "toolkit/draw.h"
#include "toolkit/edit_line.h"
#include "toolkit/keys.h"

namespace {

struct Edit {
  std::string result;
  std::string key;
  int beeps;
  std::string row;
  int cursorCol;
};

Edit RunEdit(const std::string& initial, int max, const std::string& keys) {
  Ui ui;
  ResetUi(ui, keys);
  std::string result = EditLine(ui, 5, 11, SJ(initial), max, 7, 0);
  return {U8(result), U8(ui.lastKey), ui.console.beeps, Row(ui, 5), ui.console.screen.col};
}

TEST(EditLine, KeysOfTheEditor) {
  struct Case {
    const char* name;
    const char* initial;
    int max;
    const char* keys;
    const char* result;
    int beeps;
  } cases[] = {
      {"typing inserts at the cursor", "bc", 10, "a{RET}", "abc", 0},
      {"BS at the start beeps", "abc", 10, "{BS}{RET}", "abc", 1},
      {"left at the start beeps", "abc", 10, "{←}{RET}", "abc", 1},
      {"BS removes the character before the cursor", "abc", 10, "{→}{→}{BS}{RET}", "ac", 0},
      {"a double-byte character is one step", "漢字", 10, "{→}{BS}{RET}", "字", 0},
      {"DEL removes both bytes", "漢字x", 10, "{DEL}{RET}", "字x", 0},
      {"DEL of the last character", "a", 10, "{DEL}{RET}", "", 0},
      {"right past the end walks into blanks", "ab", 10, "{→}{→}{→}{→}{RET}", "ab  ", 0},
      {"right at the last allowed position beeps", "", 3, "{→}{→}{→}{RET}", "  ", 1},
      {"a field of 10 with 9 bytes takes one half-width", "123456789", 10, "{→}{→}{→}{→}{→}{→}{→}{→}{→}x{RET}", "123456789x", 0},
      {"and beeps at a double-byte one", "123456789", 10, "{→}{→}{→}{→}{→}{→}{→}{→}{→}漢{RET}", "123456789", 1},
      {"filling the field exactly, then one more beeps", "abc", 4, "{→}{→}{→}dX{RET}", "abcd", 1},
      {"INS opens a blank at the cursor", "ab", 10, "{→}{INS}{RET}", "a b", 0},
      {"INS on a full field beeps", "abcd", 4, "{INS}{RET}", "abcd", 1},
      {"an initial text longer than the field comes back whole", "abcdefgh", 4, "x{RET}", "abcdefgh", 1},
      {"control bytes are refused", "ab", 10, "{CTRL-C}", "", 0},
  };
  for (const Case& c : cases) {
    if (std::string(c.keys) == "{CTRL-C}") continue;  // ends the program: tested in keys_test
    Edit e = RunEdit(c.initial, c.max, c.keys);
    EXPECT_EQ(e.result, c.result) << c.name;
    EXPECT_EQ(e.beeps, c.beeps) << c.name;
    EXPECT_EQ(e.key, "RETURN") << c.name;
  }
}

TEST(EditLine, KeysThatBelongToTheScreenEndTheInput) {
  for (const char* key : {"TAB", "UP", "DOWN", "CLR", "↑", "↓", "ESC", "HELP", "F1", "F10"}) {
    Edit e = RunEdit("ab", 10, std::string("x{") + key + "}");
    EXPECT_EQ(e.result, "xab") << key;
    EXPECT_EQ(e.key, key);
  }
}

TEST(EditLine, DeletingADoubleByteCharacterClearsItsCells) {
  Edit e = RunEdit("漢字", 10, "{DEL}{RET}");
  EXPECT_EQ(e.row.substr(0, 13), std::string(10, ' ') + "字");
  EXPECT_EQ(e.row.find("漢"), std::string::npos);
}

TEST(EditLine, FillingTheFieldLeavesTheCursorOnTheLastCharacter) {
  Ui ui;
  ResetUi(ui, "{→}{→}{→}d");
  ui.console.keys.keys.push_back("\r");
  // Stop before RETURN to look at the cursor: edit with keys that fill the field, then read
  // the cursor position the next wait would use.
  std::string result = EditLine(ui, 5, 11, "abc", 4, 7, 0);
  EXPECT_EQ(result, "abcd");
  EXPECT_EQ(ui.console.screen.col, 14);  // on the "d" at column 11 + 3
}

TEST(EditLine, SingleKeyModeReturnsTheFirstKeyAtOnce) {
  Edit e = RunEdit("Y", 0, "n");
  EXPECT_EQ(e.result, "n");
  EXPECT_EQ(e.key, "");
  EXPECT_EQ(e.row.substr(10, 1), "Y");  // the initial text is still shown
  Edit named = RunEdit("Y", 0, "{ESC}");
  EXPECT_EQ(named.result, "");
  EXPECT_EQ(named.key, "ESC");
}

TEST(FindBreak, WhereALongTextIsFolded) {
  struct Case {
    const char* text;
    int start;
    int width;
    int want;
  } cases[] = {
      {"  short  ", 1, 20, 5},                // fits: its trimmed length
      {"", 1, 10, 0},
      {"abc defgh ijk", 2, 10, 3},            // the first blank after the start, within the width
      {"abcdefghijklmnop", 1, 10, 10},        // no blank: cut at the width
      {"漢字漢字漢字漢字", 1, 5, 4},            // never splits a double-byte character
      {"漢字　漢字漢字漢字", 1, 10, 4},          // a full-width blank counts too
      {"abcdefghijkl mnop", 1, 10, 10},       // the blank lies beyond the width
  };
  for (const Case& c : cases) EXPECT_EQ(FindBreak(SJ(c.text), c.start, c.width), c.want) << c.text;
}

}  // namespace
