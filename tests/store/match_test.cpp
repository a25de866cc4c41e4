#include "store/match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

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
      {"ｶﾞﾊﾟ", "ガパ"},
      {"ﾔﾏﾀﾞｽｽﾞｷｼﾞｮﾝﾊﾟﾝｳﾞ", "ヤマダスズキジョンパンヴ"},
      // Only a kana that has a voiced form takes the mark; a mark alone stays a mark.
      {"ｱﾞﾜﾟｯﾞｶﾟﾞﾀﾞﾞ", "ア゛ワ゜ッ゛カ゜゛ダ゛"},
      // A full-width kana does not take a half-width mark, nor a half-width kana a
      // full-width one.
      {"カﾞｶ゛", "カ゛カ゛"},
      // 安 ends in the byte of ﾀ, 萎 in the byte of ﾞ: no pairs across a character.
      {"安ﾞ萎ﾟ", "安゛萎゜"},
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
      {"ｶﾞ", SJ("カ゛"), 0},
      {"ガ", SJ("ｶﾞ"), 1},
      {"ヤマダ", SJ("ﾔﾏﾀﾞ"), 1},
      {"ｽｽﾞｷ", SJ("スズキ"), 1},
      {"ジョン", SJ("様ｼﾞｮﾝ"), 2},
      {"パン", SJ("ﾊﾟﾝ"), 1},
      {"ヴ", SJ("ｳﾞｨ"), 1},
      {"ﾀﾞ", SJ("ﾔﾏﾀﾞ"), 3},
      // The voiced kana is one character: neither its kana nor its mark is found alone.
      {"タ", SJ("ﾔﾏﾀﾞ"), 0},
      {"ﾀ", SJ("ダ"), 0},
      {"゛", SJ("ﾀﾞ"), 0},
      {"ﾞ", SJ("ｱﾞ"), 2},
      {"ﾞ", SJ("安ﾞ"), 2},
      {"ダ", SJ("安ﾞ"), 0},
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

// The model: how a reader sees a Shift-JIS text, spelled out without the program's tables.
// A character is a lead byte (0x81-0x9F, 0xE0-0xFC) with the byte after it, a half-width
// kana with the voiced mark it takes, or one byte. Its key is its full-width form, with
// letters in lower case. Only the characters the random texts below are made of need a key.
struct ModelText {
  std::vector<std::string> keys;
  std::vector<size_t> starts;  // byte offset of each character, and the length at the end
};

ModelText Model(const std::string& sjis) {
  static const std::vector<std::pair<std::string, std::string>> voiced = [] {
    const char* pairs[][2] = {{"ｶﾞ", "ガ"}, {"ｷﾞ", "ギ"}, {"ｸﾞ", "グ"}, {"ｻﾞ", "ザ"}, {"ｼﾞ", "ジ"}, {"ｽﾞ", "ズ"},
                              {"ﾀﾞ", "ダ"}, {"ﾁﾞ", "ヂ"}, {"ﾄﾞ", "ド"}, {"ﾊﾞ", "バ"}, {"ﾊﾟ", "パ"}, {"ﾋﾞ", "ビ"},
                              {"ﾋﾟ", "ピ"}, {"ﾎﾞ", "ボ"}, {"ﾎﾟ", "ポ"}, {"ｳﾞ", "ヴ"}};
    std::vector<std::pair<std::string, std::string>> v;
    for (auto& p : pairs) v.emplace_back(SJ(p[0]), SJ(p[1]));
    return v;
  }();
  static const std::vector<std::pair<std::string, std::string>> single = [] {
    const char* pairs[][2] = {{"ｶ", "カ"}, {"ｷ", "キ"}, {"ｸ", "ク"}, {"ｻ", "サ"}, {"ｼ", "シ"}, {"ｽ", "ス"},
                              {"ﾀ", "タ"}, {"ﾁ", "チ"}, {"ﾄ", "ト"}, {"ﾊ", "ハ"}, {"ﾋ", "ヒ"}, {"ﾎ", "ホ"},
                              {"ｳ", "ウ"}, {"ｱ", "ア"}, {"ﾔ", "ヤ"}, {"ﾏ", "マ"}, {"ﾜ", "ワ"}, {"ｯ", "ッ"},
                              {"ｮ", "ョ"}, {"ﾝ", "ン"}, {"ﾞ", "゛"}, {"ﾟ", "゜"}, {"a", "ａ"}, {"A", "ａ"},
                              {"Ａ", "ａ"}, {" ", "　"}};
    std::vector<std::pair<std::string, std::string>> v;
    for (auto& p : pairs) v.emplace_back(SJ(p[0]), SJ(p[1]));
    return v;
  }();
  ModelText m;
  for (size_t i = 0; i < sjis.size();) {
    const auto b = static_cast<unsigned char>(sjis[i]);
    std::string ch = sjis.substr(i, ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) ? 2 : 1);
    std::string key = ch;
    if (ch.size() == 1) {
      for (auto& [pair, full] : voiced)
        if (sjis.compare(i, 2, pair) == 0) {
          ch = pair;
          key = full;
        }
    }
    for (auto& [spelling, full] : single)
      if (ch == spelling) key = full;
    m.starts.push_back(i);
    m.keys.push_back(key);
    i += ch.size();
  }
  m.starts.push_back(sjis.size());
  return m;
}

int ModelFind(const std::string& pattern, const std::string& text) {
  const ModelText p = Model(pattern), t = Model(text);
  for (size_t k = 0; k + p.keys.size() <= t.keys.size(); ++k)
    if (std::equal(p.keys.begin(), p.keys.end(), t.keys.begin() + static_cast<long>(k))) return static_cast<int>(k) + 1;
  return 0;
}

TEST(MatchModel, VoicedKanaOfBothWidthsAsAReaderSeesThem) {
  // Each group is one character to a reader, in its spellings. Joined at random, a kana and
  // a mark from two groups make a new voiced pair, and 安 萎 過 end in the bytes of ﾀ ﾞ ﾟ.
  const std::vector<std::vector<std::string>> groups = [] {
    const std::vector<std::vector<const char*>> g = {
        {"ｶ", "カ"}, {"ｶﾞ", "ガ"}, {"ｼﾞ", "ジ"}, {"ｽ", "ス"}, {"ｽﾞ", "ズ"}, {"ﾀ", "タ"}, {"ﾀﾞ", "ダ"},
        {"ﾊ", "ハ"}, {"ﾊﾞ", "バ"}, {"ﾊﾟ", "パ"}, {"ﾎﾟ", "ポ"}, {"ｳ", "ウ"}, {"ｳﾞ", "ヴ"}, {"ﾞ", "゛"},
        {"ﾟ", "゜"}, {"ｱ", "ア"}, {"ﾜ", "ワ"}, {"ｯ", "ッ"}, {"ｮ", "ョ"}, {"ﾝ", "ン"}, {"ﾔ", "ヤ"},
        {"ﾏ", "マ"}, {"安"}, {"萎"}, {"過"}, {"a", "A", "ａ", "Ａ"}, {" ", "　"}};
    std::vector<std::vector<std::string>> out;
    for (auto& spellings : g) {
      out.emplace_back();
      for (const char* s : spellings) out.back().push_back(SJ(s));
    }
    out.push_back({"\x88"});  // a lead byte: it takes the byte after it, whatever it is
    return out;
  }();
  std::mt19937 rng(17);
  auto spell = [&](const std::vector<size_t>& chars) {
    std::string s;
    for (size_t g : chars) s += groups[g][rng() % groups[g].size()];
    return s;
  };
  auto chars = [&](size_t n) {
    std::vector<size_t> c(n);
    for (size_t& g : c) g = rng() % groups.size();
    return c;
  };
  int found = 0, missed = 0;
  for (int round = 0; round < 20000; ++round) {
    const std::vector<size_t> word = chars(1 + rng() % 3);
    const std::string pattern = spell(word);
    std::string text = spell(chars(rng() % 6));
    if (rng() % 2) text += spell(word);
    text += spell(chars(rng() % 6));
    const int expected = ModelFind(pattern, text);
    SearchPattern p;
    PrepareSearch(p, pattern);
    ASSERT_EQ(FindNormalised(p, text), expected) << U8(pattern) << " in " << U8(text);
    if (expected > 0) {
      ++found;
      ASSERT_TRUE(MayContain(p, text)) << U8(pattern) << " in " << U8(text);
    } else {
      ++missed;
    }
    // The same characters, key for key, are the same normalised text.
    const std::string other = spell(word);
    ASSERT_EQ(NormaliseText(pattern) == NormaliseText(other), Model(pattern).keys == Model(other).keys)
        << U8(pattern) << " / " << U8(other);
    // Where characters begin and how long they are, and where a match ends.
    const ModelText m = Model(text), pm = Model(pattern);
    for (size_t k = 0; k + 1 < m.starts.size(); ++k) {
      ASSERT_EQ(MatchCharLength(text, m.starts[k]), m.starts[k + 1] - m.starts[k]) << U8(text) << " @" << k;
      for (size_t b = m.starts[k]; b < m.starts[k + 1]; ++b)
        ASSERT_EQ(BoundaryAtOrBefore(text, b), m.starts[k]) << U8(text) << " @" << b;
      const bool here = k + pm.keys.size() <= m.keys.size() &&
                        std::equal(pm.keys.begin(), pm.keys.end(), m.keys.begin() + static_cast<long>(k));
      const size_t end = here ? m.starts[k + pm.keys.size()] : 0;
      ASSERT_EQ(MatchEndAt(p, text, m.starts[k]), end) << U8(pattern) << " in " << U8(text) << " @" << k;
    }
    // The first match from each character on, up to each last byte where it may start.
    std::vector<size_t> ends(m.starts.size(), 0);
    for (size_t k = 0; k + 1 < m.starts.size(); ++k)
      if (k + pm.keys.size() <= m.keys.size() &&
          std::equal(pm.keys.begin(), pm.keys.end(), m.keys.begin() + static_cast<long>(k)))
        ends[k] = m.starts[k + pm.keys.size()];
    for (size_t k = 0; k + 1 < m.starts.size(); ++k)
      for (size_t last = m.starts[k]; last < text.size(); ++last) {
        size_t first = k;
        while (first + 1 < m.starts.size() && m.starts[first] <= last && ends[first] == 0) ++first;
        const bool any = first + 1 < m.starts.size() && m.starts[first] <= last;
        size_t end = 0;
        const size_t at = NextMatchAt(p, text, m.starts[k], last, end);
        ASSERT_EQ(at, any ? m.starts[first] : last + 1) << U8(pattern) << " in " << U8(text) << " @" << k << ".." << last;
        if (any) {
          ASSERT_EQ(end, ends[first]) << U8(pattern) << " in " << U8(text) << " @" << k << ".." << last;
        }
      }
  }
  EXPECT_GT(found, 5000);
  EXPECT_GT(missed, 5000);
}

}  // namespace
