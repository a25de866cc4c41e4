// The skip search of the forward scan against the plain match test: on random cards,
// records and texts, no record that the plain test passes is ever skipped.
#include "store/scan_window.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "entry/record_display.h"
#include "platform/sjis.h"
#include "store/data_file.h"
#include "support/test_ui.h"

namespace {

// The instructions this processor can run the skip search on, each in turn; the ones in use
// are put back at the end.
struct EachLanes {
  std::vector<ScanLanes> lanes;
  ScanLanes before = SwapScanLanes(BestScanLanes());
  EachLanes() {
    lanes.push_back(ScanLanes::Bytes);
#if defined(__x86_64__)
    lanes.push_back(ScanLanes::Sse2);
    if (BestScanLanes() == ScanLanes::Avx2) lanes.push_back(ScanLanes::Avx2);
#endif
  }
  ~EachLanes() { SwapScanLanes(before); }
};

const char* NameOf(ScanLanes l) { return l == ScanLanes::Avx2 ? "AVX2" : l == ScanLanes::Sse2 ? "SSE2" : "bytes"; }

// The test's body once on each instruction set.
template <class Body>
void OnEachLanes(Body&& body) {
  EachLanes each;
  for (ScanLanes lanes : each.lanes) {
    SCOPED_TRACE(NameOf(lanes));
    SwapScanLanes(lanes);
    body();
  }
}

bool PlainPasses(const CardDef& card, const SearchPattern& p, const std::string& record) {
  std::string buffer = record;
  buffer.resize(kMaxRecordLength, ' ');
  if (FindNormalised(p, std::string_view(buffer.data(), record.size())) == 0) return false;
  FieldMarks marks;
  MarkMatchingFields(card, buffer, p, marks);
  return marks.recordMatch;
}

// Characters whose raw forms overlap: letters in both cases and widths, katakana full and
// half width with voiced marks (which make one character with the kana before them), kanji
// and hiragana that share lead bytes, kanji whose trail byte is a letter, a lead byte, a
// kana or a mark, blanks of both widths, digits, a lone lead byte.
const std::vector<std::string>& Alphabet() {
  static const std::vector<std::string> a = {
      "a", "A", SJ("ａ"), SJ("Ａ"), "x", "X", SJ("ｘ"), SJ("Ｘ"), "w", SJ("ｗ"), " ", SJ("　"), SJ("ｶ"), SJ("カ"),
      SJ("ﾞ"), SJ("゛"), SJ("ガ"), SJ("モ"), SJ("ア"), SJ("日"), SJ("本"), SJ("語"), SJ("存"), SJ("在"), SJ("の"),
      SJ("ﾀ"), SJ("ダ"), SJ("ﾊ"), SJ("ﾟ"), SJ("パ"), SJ("ｳ"), SJ("ヴ"), SJ("安"), SJ("萎"), SJ("過"),
      "7", SJ("７"), "-", SJ("－"), "\x82", "\x9f", "\xe0", "\xff"};
  return a;
}

void NeverSkipsARecordThePlainTestPasses() {
  std::mt19937 rng(11);
  const auto& alphabet = Alphabet();
  auto text = [&](int chars) {
    std::string s;
    for (int k = 0; k < chars; ++k) s += alphabet[rng() % alphabet.size()];
    return s;
  };
  int passing = 0, skipped = 0;
  for (int round = 0; round < 3000; ++round) {
    // A card of a few fields at random places, some repeated, some hidden, some overlapping.
    CardDef card;
    card.recordLength = 4 + static_cast<int>(rng() % 40);
    card.fieldCount = 1 + static_cast<int>(rng() % 4);
    for (int i = 1; i <= card.fieldCount; ++i) {
      FieldDef& f = card.field[i];
      f.position = 1 + static_cast<int>(rng() % card.recordLength);
      f.length = 1 + static_cast<int>(rng() % 12);
      f.repeat = static_cast<int>(rng() % 3);
      f.type = rng() % 6 == 0 ? kHidden : kText;
    }
    ScanWindow plan;
    PlanScan(plan, card);
    SearchPattern p;
    PrepareSearch(p, text(1 + static_cast<int>(rng() % 4)));
    const size_t length = static_cast<size_t>(card.recordLength);
    const size_t count = 1 + rng() % 12;
    std::string bytes(kAnchorSlack, '\x82');
    std::vector<std::string> records;
    for (size_t r = 0; r < count; ++r) {
      // Most records hold the text somewhere, often in another width or case.
      std::string rec = text(static_cast<int>(rng() % 8));
      if (rng() % 2) rec += p.text;
      rec += text(static_cast<int>(rng() % 20));
      rec.resize(length, ' ');
      records.push_back(rec);
      bytes += rec;
    }
    bytes += std::string(kAnchorSlack, '\xAA');
    const auto* raw = reinterpret_cast<const unsigned char*>(bytes.data()) + kAnchorSlack;
    // The anchor as the table chooses it, as the scan chooses it on the records themselves,
    // or any character with any neighbour.
    const size_t chars = p.filter.forms.size();
    if (round % 3 == 1) ChooseAnchor(p.filter, raw, count * length);
    if (round % 3 == 2 && p.filter.usable) {
      const size_t k = rng() % chars;
      Neighbour side = static_cast<Neighbour>(rng() % 3);
      if ((side == Neighbour::Next && k + 1 == chars) || (side == Neighbour::Previous && k == 0)) side = Neighbour::None;
      SetAnchor(p.filter, k, side);
    }
    for (size_t from = 0; from < count;) {
      const size_t next = from + NextCandidateRecord(p, plan, raw + from * length, count - from, length);
      ASSERT_LE(next, count);
      for (size_t r = from; r < next; ++r) {
        ++skipped;
        ASSERT_FALSE(PlainPasses(card, p, records[r]))
            << "skipped record " << r << ": " << U8(records[r]) << " text " << U8(p.text);
      }
      if (next < count && PlainPasses(card, p, records[next])) ++passing;
      from = next + 1;
    }
  }
  // Both kinds occur often, so the check above means something.
  EXPECT_GT(passing, 1000);
  EXPECT_GT(skipped, 5000);
}

TEST(NextCandidateRecord, NeverSkipsARecordThePlainTestPasses) { OnEachLanes(NeverSkipsARecordThePlainTestPasses); }

TEST(NextCandidateRecord, SkipsWhatCannotMatch) {
  CardDef card;
  card.recordLength = 10;
  card.fieldCount = 2;
  card.field[1] = FieldDef{};
  card.field[1].position = 1;
  card.field[1].length = 5;
  card.field[2].position = 6;
  card.field[2].length = 5;
  ScanWindow plan;
  PlanScan(plan, card);
  struct Case {
    const char* text;
    std::string records;  // two records of 10 bytes
    size_t candidate;
  } cases[] = {
      {"XQZ", SJ("abcdeXQZ  ") + SJ("abcdefghij"), 0},
      {"xqz", SJ("abcdeＸｑz") + SJ("abcdefghij"), 0},
      {"XQZ", SJ("abcdefghij") + SJ("abcdeXqz  "), 1},
      {"XQZ", SJ("abcdefghij") + SJ("abcdefghij"), 2},
      // Across the border of two records, or of two fields: no match.
      {"XQZ", SJ("abcdefghXQ") + SJ("Zbcdefghij"), 2},
      {"cdXQ", SJ("abcdXQghij") + SJ("abcdefghij"), 2},
      // The trail byte of a kanji is no letter of its own; 語 ends in a lead byte.
      {"A", SJ("アアアアア") + SJ("アアアアア"), 2},
      {"語語", SJ("語語語語語") + SJ("語語語語語"), 0},
      {"存在", SJ("abc存在hij") + SJ("abcde存在j"), 1},
      // A half-width kana and its mark are one character, in either width.
      {"ダ", SJ("abcﾀﾞfghij") + SJ("abcdefghij"), 0},
      {"ﾀﾞ", SJ("abcdefghij") + SJ("abcdeダhij"), 1},
      {"タ", SJ("abcﾀﾞfghij") + SJ("abcdeﾀﾞhij"), 2},
      {"ﾞ", SJ("abcﾀﾞfghij") + SJ("abcdeダﾞij"), 1},
  };
  for (const Case& c : cases) {
    SearchPattern p;
    PrepareSearch(p, SJ(c.text));
    std::string bytes = std::string(kAnchorSlack, ' ') + c.records + std::string(kAnchorSlack, ' ');
    const auto* raw = reinterpret_cast<const unsigned char*>(bytes.data()) + kAnchorSlack;
    for (bool sampled : {false, true}) {
      if (sampled) ChooseAnchor(p.filter, raw, 20);
      EXPECT_EQ(NextCandidateRecord(p, plan, raw, 2, 10), c.candidate) << c.text << " in " << U8(c.records);
    }
  }
}

// A value that ends in a half-width kana whose voiced mark lies outside it reads the kana
// alone (タ), where the record reads the voiced kana (ダ): it holds the text although the
// record holds it only elsewhere, outside every value.
TEST(NextCandidateRecord, AValueThatEndsBeforeTheMarkOfItsLastKana) {
  CardDef card;
  card.recordLength = 10;
  card.fieldCount = 1;
  card.field[1] = FieldDef{};
  card.field[1].position = 1;
  card.field[1].length = 2;
  ScanWindow plan;
  PlanScan(plan, card);
  SearchPattern p;
  PrepareSearch(p, SJ("タ"));
  const std::string records = SJ("xﾀﾞタ     ") + SJ("xﾀﾞｶ      ");
  std::string bytes = std::string(kAnchorSlack, ' ') + records + std::string(kAnchorSlack, ' ');
  const auto* raw = reinterpret_cast<const unsigned char*>(bytes.data()) + kAnchorSlack;
  ASSERT_TRUE(PlainPasses(card, p, records.substr(0, 10)));
  EXPECT_EQ(NextCandidateRecord(p, plan, raw, 2, 10), 0u);
  EXPECT_FALSE(PlainPasses(card, p, records.substr(10)));
}

void VectorsFindWhatTheTestOfOnePlaceFinds() {
  std::mt19937 rng(17);
  const auto& alphabet = Alphabet();
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    for (int k = 1 + static_cast<int>(rng() % 3); k > 0; --k) text += alphabet[rng() % alphabet.size()];
    SearchPattern p;
    PrepareSearch(p, text);
    if (!p.filter.usable) continue;
    const size_t k = rng() % p.filter.forms.size();
    Neighbour side = static_cast<Neighbour>(rng() % 3);
    if ((side == Neighbour::Next && k + 1 == p.filter.forms.size()) || (side == Neighbour::Previous && k == 0))
      side = Neighbour::None;
    // Keys of either byte of a pair, as the bytes a card holds make them rare or common.
    if (round % 2) {
      for (uint32_t& seen : p.filter.seen) seen = rng() % 4;
    }
    SetAnchor(p.filter, k, side);
    // Dense text, or long stretches without a key byte that the first look passes over.
    std::string bytes(kAnchorSlack, ' ');
    const bool sparse = round % 4 >= 2;
    for (size_t n = rng() % (sparse ? 400 : 120); n > 0; --n)
      bytes += !sparse || rng() % 16 == 0 ? alphabet[rng() % alphabet.size()] : std::string(".");
    const size_t n = bytes.size() - kAnchorSlack;
    bytes += std::string(kAnchorSlack, ' ');
    const auto* raw = reinterpret_cast<const unsigned char*>(bytes.data()) + kAnchorSlack;
    for (size_t from = 0; from <= n; ++from) {
      size_t expected = from;
      while (expected < n && !AnchorStandsAt(p.filter, raw + expected)) ++expected;
      ASSERT_EQ(NextAnchor(p.filter, raw, from, n), expected) << U8(text) << " in " << U8(bytes) << " @" << from;
    }
  }
}

// Every form of a character finds the record that holds another: each of the 26 letters as
// a, A, ａ and Ａ, and each voiced kana as its full-width form and its half-width kana with
// the mark; through the skip search on every instruction set, with the anchor from the
// table and from the records themselves.
TEST(NextCandidateRecord, EveryFormOfALetterAndOfAVoicedKanaIsFound) {
  CardDef card;
  card.recordLength = 10;
  card.fieldCount = 1;
  card.field[1].position = 1;
  card.field[1].length = 10;
  ScanWindow plan;
  PlanScan(plan, card);
  std::vector<std::vector<std::string>> forms;
  for (char c = 'A'; c <= 'Z'; ++c) {
    const char32_t full = U'Ａ' + static_cast<char32_t>(c - 'A');
    std::string wide, wideLower;
    ASSERT_TRUE(CodePointToSjis(full, wide) && CodePointToSjis(full + 0x20, wideLower));
    forms.push_back({std::string(1, c), std::string(1, static_cast<char>(c + 0x20)), wide, wideLower});
  }
  const char* voiced[][2] = {{"ｶﾞ", "ガ"}, {"ｷﾞ", "ギ"}, {"ｸﾞ", "グ"}, {"ｹﾞ", "ゲ"}, {"ｺﾞ", "ゴ"}, {"ｻﾞ", "ザ"},
                             {"ｼﾞ", "ジ"}, {"ｽﾞ", "ズ"}, {"ｾﾞ", "ゼ"}, {"ｿﾞ", "ゾ"}, {"ﾀﾞ", "ダ"}, {"ﾁﾞ", "ヂ"},
                             {"ﾂﾞ", "ヅ"}, {"ﾃﾞ", "デ"}, {"ﾄﾞ", "ド"}, {"ﾊﾞ", "バ"}, {"ﾋﾞ", "ビ"}, {"ﾌﾞ", "ブ"},
                             {"ﾍﾞ", "ベ"}, {"ﾎﾞ", "ボ"}, {"ﾊﾟ", "パ"}, {"ﾋﾟ", "ピ"}, {"ﾌﾟ", "プ"}, {"ﾍﾟ", "ペ"},
                             {"ﾎﾟ", "ポ"}, {"ｳﾞ", "ヴ"}};
  for (const auto& v : voiced) forms.push_back({SJ(v[0]), SJ(v[1])});
  OnEachLanes([&] {
    for (const auto& spellings : forms)
      for (const std::string& text : spellings)
        for (const std::string& held : spellings) {
          // The first record holds no such character, the second the form after two digits.
          std::string records = SJ("789") + std::string(7, ' ');
          std::string second = "12" + held;
          second.resize(10, ' ');
          records += second;
          const std::string bytes = std::string(kAnchorSlack, ' ') + records + std::string(kAnchorSlack, ' ');
          const auto* raw = reinterpret_cast<const unsigned char*>(bytes.data()) + kAnchorSlack;
          for (bool sampled : {false, true}) {
            SearchPattern p;
            PrepareSearch(p, text);
            if (sampled) ChooseAnchor(p.filter, raw, 20);
            ASSERT_EQ(NextCandidateRecord(p, plan, raw, 2, 10), 1u) << U8(text) << " in " << U8(held);
            ASSERT_TRUE(PlainPasses(card, p, second)) << U8(text) << " in " << U8(held);
          }
        }
  });
}

TEST(NextAnchor, VectorsFindWhatTheTestOfOnePlaceFinds) { OnEachLanes(VectorsFindWhatTheTestOfOnePlaceFinds); }

TEST(FindBytes, FindsTheFirstExactPlaceAtOrAfterTheStart) {
  EachLanes each;
  std::mt19937 rng(5);
  for (int round = 0; round < 6000; ++round) {
    SwapScanLanes(each.lanes[static_cast<size_t>(round) % each.lanes.size()]);
    std::string hay;
    const size_t n = rng() % 300;
    for (size_t k = 0; k < n; ++k) hay += "A01 "[rng() % 4];
    std::string needle;
    const size_t m = 1 + rng() % 6;
    for (size_t k = 0; k < m; ++k) needle += "A01 "[rng() % 4];
    const size_t from = rng() % (n + 2);
    ASSERT_EQ(FindBytes(hay, needle, from), hay.find(needle, from)) << hay << " / " << needle << " @" << from;
  }
}

}  // namespace
