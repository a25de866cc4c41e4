// Fields copied by name: the mapping, the plain copy and the re-flow into other repeat
// counts and lengths.
#include "transfer/field_mapping.h"

#include <gtest/gtest.h>

#include "platform/sjis.h"
#include "store/data_file.h"
#include "transfer_support.h"

namespace {

// Value j of field i of a built record as UTF-8, blanks kept.
std::string Value(const CardDef& card, const std::string& record, int i, int j) {
  return U8(std::string(FieldValue(card, record, i, j)));
}

std::string Build(const CardDef& from, const std::string& record, const CardDef& to, int wrap = 0) {
  std::string out(kMaxRecordLength, 'x');
  BuildTargetRecord(BuildFieldMapping(from, to), from, record, to, out, wrap);
  return out;
}

}  // namespace

TEST(BuildFieldMapping, PairsNamesInFieldOrder) {
  const CardDef source = MakeCard("A", {{"題名", 0, 4}, {" 著者 ", 0, 4}, {"題名", 0, 4}, {"秘密", 9, 4},
                                        {"孤独", 0, 4}, {"", 0, 0}, {"後", 0, 4}});
  const CardDef target = MakeCard("B", {{"著者", 0, 4}, {"題名", 0, 4}, {"秘密", 0, 4}, {"題名", 0, 4}, {"後", 0, 4}});
  const FieldMapping m = BuildFieldMapping(source, target);
  EXPECT_EQ(m.target[1], 2);  // the first 題名 to the first
  EXPECT_EQ(m.target[2], 1);  // blanks around a name do not count
  EXPECT_EQ(m.target[3], 4);  // the second 題名 to the second
  EXPECT_EQ(m.target[4], 0);  // hidden fields are not copied
  EXPECT_EQ(m.target[5], 0);  // no namesake
  EXPECT_EQ(m.target[7], 0);  // after a free row nothing is mapped
}

TEST(BuildTargetRecord, CopiesAndReflowsValues) {
  struct Case {
    const char* what;
    FieldSpec from, to;
    std::vector<std::string> values;  // of the source field
    std::vector<std::string> expected;  // the target's values, blanks kept
    int wrap = 0;
  } cases[] = {
      {"same count: cut to the length, padded", {"F", 0, 6, 2}, {"F", 0, 3, 2}, {"abcdef", "gh"}, {"abc", "gh "}},
      {"repeat 0 into 0 copies the value", {"F", 0, 4, 0}, {"F", 0, 4, 0}, {"abcd"}, {"abcd"}},
      {"repeat 0 into 1 is a plain copy: a number stays right-aligned", {"F", 1, 6, 0}, {"F", 1, 3, 1},
       {"    12"}, {"   "}},
      {"three values into one joined by blanks", {"F", 0, 2, 3}, {"F", 0, 10, 1}, {"A", "B", ""},
       {"A B       "}},
      {"a text with blanks split at a blank, the rest lost", {"F", 0, 25, 1}, {"F", 0, 10, 2},
       {"aaaaa bbbb cccc dddd eeee"}, {"aaaaa     ", "bbbb cccc "}},
      {"a text without blanks cut at the length", {"F", 0, 12, 1}, {"F", 0, 5, 2}, {"abcdefghijkl"},
       {"abcde", "fghij"}},
      {"a double-byte character is never split", {"F", 0, 12, 1}, {"F", 0, 5, 2}, {"あいうえお"},
       {"あい ", "うえ "}},
      {"a number that fits is taken whole, right-aligned", {"F", 1, 8, 1}, {"F", 1, 8, 2}, {"      42"},
       {"      42", "        "}},
      {"leading blanks of a text that does not fit go", {"F", 0, 14, 1}, {"F", 0, 6, 3}, {"   abc def ghi"},
       {"abc   ", "def   ", "ghi   "}},
      {"the wrap-search position chooses the blank", {"F", 0, 11, 1}, {"F", 0, 8, 2}, {"ab cd efgh"},
       {"ab      ", "cd efgh "}, 2},
  };
  for (const Case& c : cases) {
    const CardDef from = MakeCard("A", {c.from, {"他", 0, 2}});
    const CardDef to = MakeCard("B", {{"空", 0, 3}, c.to});
    std::vector<std::string> values = c.values;
    values.resize(static_cast<size_t>(Repeats(from.field[1])));
    values.push_back("zz");
    const std::string built = Build(from, MakeRecord(from, values), to, c.wrap);
    EXPECT_EQ(Value(to, built, 1, 1), "   ") << c.what;  // no namesake: blank
    for (size_t j = 0; j < c.expected.size(); ++j)
      EXPECT_EQ(Value(to, built, 2, static_cast<int>(j) + 1), c.expected[j]) << c.what << ", value " << j + 1;
    // Only the target's record is written.
    EXPECT_EQ(built.substr(static_cast<size_t>(to.recordLength), 3), "xxx") << c.what;
  }
}
