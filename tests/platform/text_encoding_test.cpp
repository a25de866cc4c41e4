// Telling Shift-JIS files from UTF-8 ones: the bytes that are valid in both encodings go to
// Shift-JIS unless they make no sense there.
#include "platform/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/sjis.h"

namespace {

std::string SJ(const char* utf8) { return Sjis(utf8); }

TEST(TextEncoding, EachKindOfFileStart) {
  struct Case {
    const char* what;
    std::string bytes;
    bool utf8;
  } cases[] = {
      {"nothing", "", false},
      {"ASCII", "\"abc\",12\r\n", false},
      {"Shift-JIS kanji and kana (not UTF-8 at all)", SJ("\"日本語\",\"ひらがな\"\r\n"), false},
      // Half-width katakana pairs whose bytes happen to be UTF-8 (ﾈｺ is C8 BA, U+023A).
      {"a half-width katakana pair", SJ("ﾈｺ"), false},
      {"katakana pairs as exported", SJ("\"ﾈｺ\",\"ﾐｶ\",  12,\"ﾘｽ\"\r\n\"ﾄｳ\",\"\",   3,\"\"\r\n"), false},
      {"a katakana pair after a kanji", SJ("\"猫ﾈｺ\"\r\n"), false},
      {"byte-order mark", std::string(kUtf8Mark) + "\"abc\"\r\n", true},
      {"byte-order mark before Latin letters", std::string(kUtf8Mark) + "\"café\"\r\n", true},
      {"UTF-8 hiragana", "\"あい\",1\r\n", true},
      {"UTF-8 katakana", "\"アイ\"\r\n", true},
      {"UTF-8 kanji", "\"東京\",\"大阪\"\r\n", true},
      {"UTF-8 half-width katakana", "\"ﾈｺ\"\r\n", true},
      {"UTF-8 symbols", "\"①※〒\"\r\n", true},
      {"UTF-8 Latin letters beside kanji", "\"café\",\"東京\"\r\n", true},
      {"short UTF-8, a Latin letter between katakana", "アéア", true},
      // What today's phones and spreadsheets put in a cell: characters beyond the 65,536 of
      // the first plane, whose four bytes read as a user's own Shift-JIS character and a kanji.
      {"UTF-8 emoji alone", "\"🍣\"\r\n", true},
      {"UTF-8 emoji beside katakana and a Latin letter", "アéア🍣", true},
      {"UTF-8 emoji after kanji", "\"寿司🍣\",3\r\n", true},
      // Without anything Japanese two-byte UTF-8 looks just like katakana pairs.
      {"UTF-8 Latin letters alone", "\"café\"\r\n", false},
      {"invalid UTF-8", "\"\xC8\xBA\xFF\"\r\n", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadsAsUtf8(c.bytes, false), c.utf8) << c.what;
}

// Lead bytes of no character: the control codes C0 and C1 (C0 80 would be a second NUL),
// and those past the last code point; a byte of a character never starts one.
TEST(TextEncoding, ValidUtf8RefusesBytesThatStartNoCharacter) {
  for (const char* bytes : {"\xC0\x80", "\xC1\xBF", "\xF5\x80\x80\x80", "\xFF", "\x80", "\xBF"})
    EXPECT_FALSE(ValidUtf8(bytes, false)) << static_cast<int>(static_cast<unsigned char>(bytes[0]));
  EXPECT_TRUE(ValidUtf8("\xC2\x80\xDF\xBF", false));
}

TEST(TextEncoding, ACharacterCutOffByTheEndOfWhatWasRead) {
  const std::string kanji = "\"東京\"";
  // The last character lacks a byte: more follows, so it is judged by what came before.
  EXPECT_TRUE(ReadsAsUtf8(kanji + "\r\n\"東" + std::string("\xE4\xBA"), true));
  EXPECT_FALSE(ReadsAsUtf8(kanji + "\r\n\"東" + std::string("\xE4\xBA"), false));
  const std::string kana = SJ("\"ﾈｺ\"\r\n\"ﾐ");
  EXPECT_FALSE(ReadsAsUtf8(kana, true));
  // A Shift-JIS lead byte at the end of what was read is not yet a lone one.
  EXPECT_FALSE(ReadsAsUtf8(SJ("\"ﾈｺ\",\"") + "\x88", true));
}

// Every text of up to three half-width katakana, as the export writes it, comes back as
// Shift-JIS, alone or with a kana or a first-level kanji beside it.
TEST(TextEncoding, EveryShortKatakanaTextReadsAsShiftJis) {
  std::string line;
  int wrong = 0;
  auto check = [&](const std::string& value) {
    line = "\"" + value + "\",\"" + value + "\",  42\r\n";
    if (ReadsAsUtf8(line, false) && ++wrong < 5) ADD_FAILURE() << "read as UTF-8: " << SjisToUtf8(value);
  };
  for (int a = 0xA1; a <= 0xDF; ++a) {
    for (int b = 0xA1; b <= 0xDF; ++b) {
      const std::string pair{static_cast<char>(a), static_cast<char>(b)};
      check(pair);
      for (const char* other : {"あ", "ア", "亜", "猫", "Ａ"}) {
        check(pair + SJ(other));
        check(SJ(other) + pair);
      }
      for (int c = 0xA1; c <= 0xDF; ++c) check(pair + static_cast<char>(c));
    }
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
