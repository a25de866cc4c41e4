// How one record moves to a card's new design: values follow the field they belong to,
// numbers keep their digits right-aligned, texts are cut at a whole character, value j
// stays value j, and what cannot go along whole is counted.
#include "designer/record_conversion_rules.h"

#include <gtest/gtest.h>

#include "store/data_file.h"
#include "support/test_ui.h"

namespace {

struct Field {
  const char* name;
  int type, length, repeat;
};

CardDef Card(const std::vector<Field>& fields, int coProcess = 0) {
  CardDef c;
  c.dataFile = "CARD.DAT";
  c.fieldCount = static_cast<int>(fields.size());
  c.coProcess = coProcess;
  int position = 1;
  for (size_t k = 0; k < fields.size(); ++k) {
    FieldDef& f = c.field[k + 1];
    f.name = SJ(fields[k].name);
    f.type = fields[k].type;
    f.length = fields[k].length;
    f.repeat = fields[k].repeat;
    f.position = position;
    position += f.length * Repeats(f);
  }
  c.recordLength = position - 1 + (coProcess == 1 ? 50 : 0);
  return c;
}

FieldOrigins Origins(std::initializer_list<int> from) {
  FieldOrigins o{};
  int i = 1;
  for (int k : from) o[static_cast<size_t>(i++)] = k;
  return o;
}

// One field of `before` holding `value` (raw bytes), converted into one field of `after`.
struct ValueCase {
  const char* what;
  Field before, after;
  const char* value;  // UTF-8, as it stands in the old record
  const char* want;   // UTF-8, as it must stand in the new one
  int tooLong, cut;
};

TEST(RecordConversionRules, EachValueByTheTypeAndLengthOfItsNewField) {
  const ValueCase cases[] = {
      {"number shortened", {"単価", 1, 7, 0}, {"単価", 1, 5, 0}, "    110", "  110", 0, 0},
      {"number lengthened", {"単価", 1, 6, 0}, {"単価", 1, 8, 0}, "  1200", "    1200", 0, 0},
      {"number left-aligned by an import", {"数", 1, 6, 0}, {"数", 1, 4, 0}, "12    ", "  12", 0, 0},
      {"number whose zeros in front make room", {"数", 1, 6, 0}, {"数", 1, 3, 0}, "000042", " 42", 0, 0},
      {"negative number with zeros", {"数", 1, 6, 0}, {"数", 1, 3, 0}, " -0042", "-42", 0, 0},
      {"number one digit too long with a zero in front", {"数", 1, 4, 0}, {"数", 1, 3, 0}, "0042", " 42", 0, 0},
      {"number too long is marked, never cut", {"数", 1, 6, 0}, {"数", 1, 3, 0}, "123456", "***", 1, 0},
      {"number of the same length stays as it stood", {"数", 1, 6, 0}, {"数", 1, 6, 0}, "12    ", "12    ", 0, 0},
      {"blank number stays blank", {"数", 1, 6, 0}, {"数", 1, 3, 0}, "      ", "   ", 0, 0},
      {"text lengthened", {"名", 0, 4, 0}, {"名", 0, 6, 0}, "abcd", "abcd  ", 0, 0},
      {"text cut at a whole character", {"名", 0, 6, 0}, {"名", 0, 5, 0}, "あいう", "あい ", 0, 1},
      {"text exactly the new length is not cut", {"名", 0, 6, 0}, {"名", 0, 4, 0}, "abcd  ", "abcd", 0, 0},
      {"text whose blanks are cut", {"名", 0, 6, 0}, {"名", 0, 4, 0}, "ab    ", "ab  ", 0, 0},
      {"number becomes a text", {"数", 1, 6, 0}, {"数", 0, 6, 0}, "  1200", "1200  ", 0, 0},
      {"text becomes a number", {"数", 0, 6, 0}, {"数", 1, 6, 0}, "12    ", "    12", 0, 0},
      {"hidden field keeps its bytes", {"秘", 9, 4, 0}, {"秘", 9, 6, 0}, "s1  ", "s1    ", 0, 0},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.what);
    const CardDef before = Card({c.before}), after = Card({c.after});
    const ConversionPlan plan = PlanConversion(before, after, Origins({1}));
    ConversionCounts counts;
    std::string built;
    ConvertRecord(plan, SJ(c.value), built, &counts);
    EXPECT_EQ(built, SJ(c.want));
    EXPECT_EQ(counts.tooLong[1], c.tooLong);
    EXPECT_EQ(counts.cut[1], c.cut);
    EXPECT_EQ(counts.records, 1);
  }
}

TEST(RecordConversionRules, ValueJStaysValueJ) {
  // 著者 from 2 to 3 values, and 分類 from 3 to 2: no value flows into another.
  const CardDef before = Card({{"著者", 0, 12, 2}, {"分類", 0, 2, 3}});
  const CardDef after = Card({{"著者", 0, 12, 3}, {"分類", 0, 2, 2}});
  const std::string old = SJ("宮沢賢治    菊池武雄（絵A B C ");
  ConversionCounts counts;
  std::string built;
  ConvertRecord(PlanConversion(before, after, Origins({1, 2})), old, built, &counts);
  EXPECT_EQ(U8(built), "宮沢賢治    菊池武雄（絵            A B ");
  EXPECT_EQ(counts.dropped[2], 1);  // C, the last value, is the only one that goes
  EXPECT_EQ(counts.dropped[1], 0);
}

TEST(RecordConversionRules, FieldsFollowTheirOriginNotTheirNameOrNumber) {
  // 年齢 renamed 年令 with メール inserted before it, and 備考 deleted: the ages stay ages.
  const CardDef before = Card({{"氏名", 0, 4, 0}, {"年齢", 1, 3, 0}, {"備考", 0, 4, 0}}, 1);
  const CardDef after = Card({{"氏名", 0, 4, 0}, {"メール", 0, 6, 0}, {"年令", 1, 3, 0}}, 1);
  std::string old = "YAMA 42NOTE" + std::string(50, ' ');
  old.replace(11, 7, "echo hi");
  ConversionCounts counts;
  std::string built;
  ConvertRecord(PlanConversion(before, after, Origins({1, 0, 2})), old, built, &counts);
  EXPECT_EQ(built.substr(0, 13), "YAMA       42");
  EXPECT_EQ(built.substr(13, 7), "echo hi");  // the co-process area goes along
  EXPECT_EQ(counts.dropped[3], 1);            // 備考 had a value
  // A deleted record is converted alike, but not counted.
  ConvertRecord(PlanConversion(before, after, Origins({1, 0, 2})), old, built, nullptr);
  EXPECT_EQ(built.substr(0, 13), "YAMA       42");
  // An origin that is no stored field is a new, blank field.
  ConvertRecord(PlanConversion(before, after, Origins({1, 0, 7})), old, built, nullptr);
  EXPECT_EQ(built.substr(0, 13), "YAMA         ");
}

TEST(RecordConversionRules, APartialLastRecordReadsAsBlanksPastItsEnd) {
  const CardDef before = Card({{"A", 0, 4, 0}, {"B", 1, 4, 0}}, 1);
  const CardDef after = Card({{"B", 1, 5, 0}, {"A", 0, 4, 0}}, 1);
  std::string built;
  ConvertRecord(PlanConversion(before, after, Origins({2, 1})), "abcd  1", built, nullptr);
  EXPECT_EQ(built, "    1abcd" + std::string(50, ' '));
}

TEST(LayoutChanged, ByRecordLengthOrTheBytesOfAFieldAgainstItsOrigin) {
  const CardDef a = Card({{"A", 0, 4, 1}, {"B", 0, 4, 0}});
  CardDef b = a;
  EXPECT_FALSE(LayoutChanged(a, b, Origins({1, 2})));
  b.field[2].repeat = 1;  // 0 and 1 are one value alike
  EXPECT_FALSE(LayoutChanged(a, b, Origins({1, 2})));
  b.field[2].repeat = 2;
  EXPECT_TRUE(LayoutChanged(a, b, Origins({1, 2})));
  b = a;
  b.recordLength += 1;
  EXPECT_TRUE(LayoutChanged(a, b, Origins({1, 2})));
  b = a;
  b.field[1].length = 3;
  EXPECT_TRUE(LayoutChanged(a, b, Origins({1, 2})));
  // A renamed field in place, or a changed type, moves no byte.
  EXPECT_FALSE(LayoutChanged(a, Card({{"A", 0, 4, 1}, {"C", 1, 4, 1}}), Origins({1, 2})));
  // The same bytes by number, but A dropped and C added after B, or A and B exchanged.
  EXPECT_TRUE(LayoutChanged(a, Card({{"B", 0, 4, 1}, {"C", 0, 4, 1}}), Origins({2, 0})));
  EXPECT_TRUE(LayoutChanged(a, Card({{"B", 0, 4, 1}, {"A", 0, 4, 1}}), Origins({2, 1})));
  // Another data file has nothing to convert.
  b = Card({{"A", 0, 8, 1}});
  b.dataFile = "OTHER.DAT";
  EXPECT_FALSE(LayoutChanged(a, b, Origins({1})));
}

}  // namespace
