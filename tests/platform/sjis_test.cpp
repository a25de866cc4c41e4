// Shift-JIS text: the conversions at the edges and the byte rules every field relies on.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>

#include <string>

#include "platform/sjis.h"

namespace {

TEST(Sjis, ConvertsBothWaysByteForByte) {
  struct Case {
    const char* utf8;
    std::string sjis;
  };
  const Case cases[] = {
      {"A1 ", "A1 "},
      {"日本語", "\x93\xFA\x96\x7B\x8C\xEA"},
      {"ｱｲｳﾞﾟ", "\xB1\xB2\xB3\xDE\xDF"},  // half-width katakana are single bytes
      {"表ソ", "\x95\x5C\x83\x5C"},       // trail byte 0x5C is not a backslash
      {"①", "\x87\x40"},
      {"↑↓←→", "\x81\xAA\x81\xAB\x81\xA9\x81\xA8"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_TRUE(Utf8ToSjis(c.utf8, out)) << c.utf8;
    EXPECT_EQ(out, c.sjis) << c.utf8;
    EXPECT_EQ(SjisToUtf8(c.sjis), c.utf8) << c.utf8;
  }
}

TEST(Sjis, BytesThatDoNotMapShowAsQuestionMarks) {
  EXPECT_EQ(SjisToUtf8("a\x85\x40" "b"), "a?b");  // an unassigned double-byte code
  EXPECT_EQ(SjisToUtf8("\x80\xA0\xFD"), "???");
  EXPECT_EQ(SjisToUtf8("x\x93"), "x?");  // lone lead byte at the end
  EXPECT_EQ(SjisToCodePoint(0x85, 0x40), 0u);
}

TEST(Sjis, CharactersWithoutAShiftJisFormFailButKeepTheRest) {
  std::string out;
  EXPECT_FALSE(Utf8ToSjis("a€日", out));
  EXPECT_EQ(out, "a\x93\xFA");
  std::string one;
  EXPECT_FALSE(CodePointToSjis(U'\u00E9', one));
  EXPECT_TRUE(one.empty());
}

TEST(Sjis, CutsWithoutSplittingADoubleByteCharacter) {
  const std::string s = Sjis("あいう");
  EXPECT_EQ(CutToBytes(s, 3), Sjis("あ"));
  EXPECT_EQ(CutToBytes(s, 4), Sjis("あい"));
  EXPECT_EQ(CutToBytes("ab" + Sjis("日"), 3), "ab");
  EXPECT_EQ(TrimRight(Sjis("日本 ") + "  "), Sjis("日本"));
}

// The tables made at build time say what the C library's converter says, for every code.
TEST(Sjis, BuiltTablesAgreeWithTheConverter) {
  iconv_t cd = iconv_open("UTF-32LE", "CP932");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  int mapped = 0;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!IsLeadByte(static_cast<unsigned char>(lead))) continue;
    for (int trail = 0; trail <= 0xFF; ++trail) {
      char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      char out[8];
      char* inPtr = in;
      char* outPtr = out;
      size_t inLeft = 2, outLeft = sizeof out;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      char32_t expected = 0;
      if (trail >= 0x40 && trail != 0x7F && iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) &&
          inLeft == 0 && sizeof out - outLeft == 4)
        std::memcpy(&expected, out, 4);
      const char32_t cp = SjisToCodePoint(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail));
      ASSERT_EQ(static_cast<unsigned>(cp), static_cast<unsigned>(expected)) << std::hex << lead << " " << trail;
      if (cp == 0) continue;
      ++mapped;
      // Back to Shift-JIS: the same code, or an earlier one of the same character.
      std::string back;
      ASSERT_TRUE(CodePointToSjis(cp, back)) << std::hex << static_cast<unsigned>(cp);
      if (back.size() == 2) {
        ASSERT_EQ(static_cast<unsigned>(SjisToCodePoint(static_cast<unsigned char>(back[0]), static_cast<unsigned char>(back[1]))), static_cast<unsigned>(cp));
        ASSERT_LE((static_cast<unsigned char>(back[0]) << 8 | static_cast<unsigned char>(back[1])), (lead << 8 | trail));
      }
    }
  }
  iconv_close(cd);
  EXPECT_GT(mapped, 7000);
}

}  // namespace
