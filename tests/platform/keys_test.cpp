// Raw keys: the key file notation, and the terminal's keys as the key table wants them.
#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
// This has to stand before curses.h, whose function macros, such as erase and move, could
// otherwise rewrite the same names in the C++ headers included after it.
#define NCURSES_NOMACROS 1  // only the key codes are wanted here
#include <curses.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/key_table.h"
#include "platform/terminal_keys.h"

namespace {

// An extended key is two bytes, a NUL and then its code, so F1 is 0, 59. The braces build both
// bytes; a plain C string would end at the NUL.
std::string Ext(int code) { return std::string{'\0', static_cast<char>(code)}; }

TEST(KeyScript, NamesTextAndBracesBecomeRawKeys) {
  std::vector<std::string> keys;
  std::string error;
  ASSERT_TRUE(ParseKeyScript("{F1}{RET}{{a{↑}\r\n日ｱ\n{ESC}{F10}{DOWN}{CTRL-C}", keys, error)) << error;
  // "{{" types one brace, and the line breaks in the script type nothing; only {RET} gives "\r". 日
  // is one key of two bytes, ｱ one of a single byte. {DOWN} is code 73, the roll key, and not the
  // cursor key, which is 80.
  std::vector<std::string> expected = {Ext(59), "\r",   "{",    "a",     Ext(72), "\x93\xFA",
                                       "\xB1",  "\x1b", Ext(68), Ext(73), "\x03"};
  EXPECT_EQ(keys, expected);
}

TEST(KeyScript, RefusesWhatItCannotType) {
  // In turn: an unknown name, a brace never closed, a character with no Shift-JIS form, and a name
  // in the wrong letter case.
  const char* bad[] = {"{NOPE}", "{F1", "a€", "{f1}"};
  for (const char* script : bad) {
    std::vector<std::string> keys;
    std::string error;
    EXPECT_FALSE(ParseKeyScript(script, keys, error)) << script;
    EXPECT_FALSE(error.empty()) << script;
  }
  std::vector<std::string> keys;
  std::string error;
  // The message has to quote the offending name, so that the writer of a key file can find it.
  ParseKeyScript("{NOPE}", keys, error);
  EXPECT_NE(error.find("NOPE"), std::string::npos);
}

TEST(KeyTable, EveryNameAndEveryRawKeyLeadsToOneKey) {
  // The key file reader, the terminal decoder and the screens' names meet in the table: a
  // name read from a key file must come back as the same key from its bytes.
  for (const KeyTableEntry& e : kKeyTable) {
    const std::string raw = RawKey(e.key);
    // Addresses are compared, so two entries with the same raw bytes would fail here: the lookup
    // can return only one of them.
    ASSERT_EQ(KeyOfRaw(raw), &e) << e.name;
    EXPECT_TRUE(IsKey(raw, e.key));
    if (*e.name != '\0') {
      EXPECT_EQ(KeyOfName(e.name), &e);
    }
    for (const KeyTableEntry& other : kKeyTable) {
      // Entries are told apart by address because the unnamed ones share the same empty name.
      if (&other != &e) {
        EXPECT_FALSE(IsKey(raw, other.key)) << e.name << " " << other.name;
      }
    }
  }
  // One of these spellings is an alias and not an entry of its own, since the loop above requires
  // each named entry to be found under its own name.
  EXPECT_EQ(KeyOfName("RET"), KeyOfName("RETURN"));
  EXPECT_EQ(KeyOfName(""), nullptr);  // the unnamed controls cannot be typed in a key file
  EXPECT_EQ(KeyOfRaw("a"), nullptr);
  // This has the form of an extended key, but its code is in no entry.
  EXPECT_EQ(KeyOfRaw(std::string{'\0', 'z'}), nullptr);
  EXPECT_EQ(RawKey(FunctionKey(10)), Ext(68));
}

TEST(TerminalKeys, MapToTheKeyTable) {
  struct Case {
    bool isKeyCode;
    unsigned code;
    TerminalKey result;
    std::string raw;
  };
  // The flag is needed because curses key codes and character codes overlap as numbers. Drop
  // ignores a key silently, while Beep answers a character that cannot be written in Shift-JIS.
  // Backspace arrives as KEY_BACKSPACE, 127 or 8, and all three become "\x08".
  const Case cases[] = {
      {true, static_cast<unsigned>(KEY_F(1)), TerminalKey::Key, Ext(59)},
      {true, static_cast<unsigned>(KEY_F(10)), TerminalKey::Key, Ext(68)},
      {true, static_cast<unsigned>(KEY_F(11)), TerminalKey::Drop, ""},
      {true, KEY_UP, TerminalKey::Key, Ext(72)},
      {true, KEY_LEFT, TerminalKey::Key, Ext(75)},
      {true, KEY_RIGHT, TerminalKey::Key, Ext(77)},
      {true, KEY_DOWN, TerminalKey::Key, Ext(80)},
      {true, KEY_HOME, TerminalKey::Key, Ext(71)},   // CLR
      {true, KEY_END, TerminalKey::Key, Ext(79)},    // HELP
      {true, KEY_NPAGE, TerminalKey::Key, Ext(81)},  // ROLL UP
      {true, KEY_PPAGE, TerminalKey::Key, Ext(73)},  // ROLL DOWN
      {true, KEY_IC, TerminalKey::Key, Ext(82)},
      {true, KEY_DC, TerminalKey::Key, Ext(83)},
      {true, KEY_BACKSPACE, TerminalKey::Key, "\x08"},
      {true, KEY_ENTER, TerminalKey::Key, "\r"},
      {true, KEY_MOUSE, TerminalKey::Drop, ""},
      {false, '\r', TerminalKey::Key, "\r"},
      {false, 127, TerminalKey::Key, "\x08"},
      {false, 8, TerminalKey::Key, "\x08"},
      {false, '\t', TerminalKey::Key, "\t"},
      {false, 27, TerminalKey::Key, "\x1b"},
      {false, 3, TerminalKey::Key, "\x03"},   // Ctrl+C in raw mode
      {false, 5, TerminalKey::Key, "\x05"},   // Ctrl+E
      {false, 0, TerminalKey::Drop, ""},
      {false, 0x85, TerminalKey::Drop, ""},  // C1 control
      {false, 'z', TerminalKey::Key, "z"},
      {false, U'ｱ', TerminalKey::Key, "\xB1"},
      {false, U'日', TerminalKey::Key, "\x93\xFA"},  // one raw key of two bytes
      {false, U'€', TerminalKey::Beep, ""},
  };
  for (const Case& c : cases) {
    // The junk shows that raw is emptied for dropped and refused keys too.
    std::string raw = "junk";
    EXPECT_EQ(MapTerminalKey(c.isKeyCode, c.code, raw), c.result) << c.code;
    EXPECT_EQ(raw, c.raw) << c.code;
  }
}

TEST(TerminalKeys, SequencesTheTerminalDescriptionMissesAreReadWhole) {
  struct Case {
    const char* seq;
    std::string raw;  // "" = dropped
  };
  // The sequences are given without their leading ESC. The same key can come in several forms: F1
  // is "OP" or "[11~". The numbers have gaps: 15 is F5 (code 63) and 17 is F6 (code 64). A
  // modifier makes a known key unknown, so "[A" is cursor up but "[1;5A" is dropped.
  const Case cases[] = {
      {"OM", "\r"},       {"OP", Ext(59)},     {"OS", Ext(62)},    {"[A", Ext(72)},
      {"[1;5A", ""}, {"OD", Ext(75)},     {"[H", Ext(71)},    {"[F", Ext(79)},
      {"[1~", Ext(71)},   {"[4~", Ext(79)},    {"[2~", Ext(82)},  {"[3~", Ext(83)},   {"[3;2~", ""},
      {"[5~", Ext(73)},   {"[6~", Ext(81)},    {"[11~", Ext(59)},  {"[15~", Ext(63)},
      {"[17~", Ext(64)},  {"[21~", Ext(68)},   {"[23~", ""},       {"[200~", ""},
      {"[M", ""},         {"[?1;2c", ""},      {"[", ""},          {"x", ""},
  };
  for (const Case& c : cases) {
    std::string raw = "junk";
    TerminalKey result = MapEscapeSequence(c.seq, raw);
    EXPECT_EQ(result, c.raw.empty() ? TerminalKey::Drop : TerminalKey::Key) << c.seq;
    EXPECT_EQ(raw, c.raw) << c.seq;
  }
}

TEST(TerminalKeys, AltDigitsStandForFunctionKeys) {
  EXPECT_EQ(AltDigitKey('1'), Ext(59));
  EXPECT_EQ(AltDigitKey('9'), Ext(67));
  // Digits 1 to 9 give 58 plus the digit; 0 stands for F10 and gives 68, not 58.
  EXPECT_EQ(AltDigitKey('0'), Ext(68));
  EXPECT_EQ(AltDigitKey('a'), "");
  // ESC followed by "[" also opens the longer sequences above, so it must not count as a key of
  // its own.
  EXPECT_EQ(AltDigitKey('['), "");
}

}  // namespace
