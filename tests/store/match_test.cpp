#include "store/match.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/sjis.h"
#include "support/test_ui.h"

namespace {

TEST(Normalise, FullWidthFormsAndLowerCase) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"abc", "ａｂｃ"},
      {"ABC", "ａｂｃ"},
      {"ＡＢＣｘ", "ａｂｃｘ"},
      {"Z09", "ｚ０９"},
      {" ", "　"},
      {"'\"\\~<>", "´”￥～〈〉"},
      {"!#$%&()*+,-./:;=?@[]^_`{|}", "！＃＄％＆（）＊＋，－．／：；＝？＠［］＾＿｀｛｜｝"},
      {"ｶﾞﾊﾟ", "カ゛ハ゜"},
      {"｡｢｣､･ｦｧｰｯﾝ", "。「」、・ヲァーッン"},
      {"日本語ガ", "日本語ガ"},
      {"Ｔａｌｅ、「Ｏｆ」", "ｔａｌｅ、「ｏｆ」"},
  };
  for (const Case& c : cases) EXPECT_EQ(U8(NormaliseText(SJ(c.in))), c.out) << c.in;
}

TEST(Normalise, EverySingleByteWithAFullWidthFormBecomesOneDoubleByteCharacter) {
  for (int b = 0; b < 256; ++b) {
    std::string out = NormaliseText(std::string(1, static_cast<char>(b)));
    bool hasForm = (b >= 32 && b <= 126) || (b >= 161 && b <= 223);
    if (hasForm) {
      ASSERT_EQ(out.size(), 2u) << b;
      EXPECT_TRUE(IsLeadByte(static_cast<unsigned char>(out[0]))) << b;
    } else {
      EXPECT_EQ(out, std::string(1, static_cast<char>(b))) << b;
    }
  }
}

TEST(FindNormalised, CaseAndWidthBlindOnCharacterBoundaries) {
  struct Case {
    const char* pattern;
    std::string raw;  // Shift-JIS
    int position;
  } cases[] = {
      {"abc", SJ("xxABCxx"), 3},
      {"ａｂｃ", SJ("ABC"), 1},
      {"ABC", SJ("ａｂｃ"), 1},
      {"ＡｂC", SJ("aBｃ"), 1},
      {"c", SJ("日本c"), 3},
      {"ｶﾞ", SJ("カ゛"), 1},
      {"ガ", SJ("ｶﾞ"), 0},
      {"ﾃｽﾄ", SJ("テスト"), 1},
      {"", SJ("abc"), 1},
      {"", "", 1},
      {"abc", "", 0},
      {"abcd", SJ("abc"), 0},
      // "モ" + blank normalises to 83 82 81 40, which holds the bytes of "ａ" (82 81) in
      // the middle of two characters: no match.
      {"a", SJ("モ "), 0},
      // The trail byte of "ア" is 'A': it is no character of its own.
      {"A", SJ("ア"), 0},
      // A lead byte at the very end stands alone.
      {"b", "ab\x82", 2},
      {"\x82", "ab\x82", 3},
  };
  for (const Case& c : cases) {
    SearchPattern p;
    PrepareSearch(p, c.pattern[0] == '\x82' ? std::string(c.pattern) : SJ(c.pattern));
    EXPECT_EQ(FindNormalised(p, c.raw), c.position) << c.pattern << " in " << U8(c.raw);
    if (c.position > 0) {
      EXPECT_TRUE(MayContain(p, c.raw)) << c.pattern << " in " << U8(c.raw);
    }
  }
}

TEST(MayContain, RulesOutOnlyWhatCannotMatch) {
  // Texts drawn from characters whose raw forms overlap: letters in both widths and cases,
  // katakana in both widths, kanji sharing lead bytes, blanks. Every exact match must pass
  // the quick look, with and without slack, at every length.
  const std::vector<std::string> alphabet = {
      "a", "A", SJ("ａ"), SJ("Ａ"), "b", SJ("Ｂ"), "w", SJ("ｗ"), " ", SJ("　"), SJ("ｶ"), SJ("カ"),
      SJ("ﾞ"), SJ("゛"), SJ("モ"), SJ("ア"), SJ("日"), SJ("本"), "\x82", "1", SJ("１")};
  std::mt19937 rng(7);
  auto text = [&](int chars) {
    std::string s;
    for (int k = 0; k < chars; ++k) s += alphabet[rng() % alphabet.size()];
    return s;
  };
  int matches = 0, ruledOut = 0;
  for (int round = 0; round < 4000; ++round) {
    SearchPattern p;
    PrepareSearch(p, text(1 + static_cast<int>(rng() % 3)));
    std::string buffer = text(static_cast<int>(rng() % 40)) + std::string(32, '\xAA');
    size_t n = buffer.size() - 32;
    std::string_view raw(buffer.data(), n);
    bool found = FindNormalised(p, raw) > 0;
    bool may = MayContain(p, raw);
    bool mayWithSlack = MayContain(p, raw, 32);
    if (found) {
      ++matches;
      ASSERT_TRUE(may && mayWithSlack) << U8(p.text) << " in " << U8(std::string(raw));
    } else if (!may && !mayWithSlack) {
      ++ruledOut;
    }
  }
  // Both sides occur, so the check above means something.
  EXPECT_GT(matches, 100);
  EXPECT_GT(ruledOut, 100);
}

TEST(MayContain, LongTextWithoutTheFirstCharacter) {
  SearchPattern p;
  PrepareSearch(p, SJ("xyz"));
  std::string record = SJ("吾輩は猫である。名前はまだ無い。ABCDEFG abcdefg 0123456789 ｱｲｳｴｵ");
  EXPECT_FALSE(MayContain(p, record));
  record += "XYZ";
  EXPECT_TRUE(MayContain(p, record));
  EXPECT_GT(FindNormalised(p, record), 0);
}

}  // namespace
