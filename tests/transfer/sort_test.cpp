// The sort of the projection: keys read from a data file, the comb sort against a reference
// sort, its counters on row 24 and ESC at each step.
#include "transfer/sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "store/data_file.h"
#include "transfer_support.h"

namespace {

KeyTable TableOf(const std::vector<std::string>& keys, int stride) {
  KeyTable t;
  t.stride = stride;
  for (const std::string& k : keys) {
    std::string padded = k;
    padded.resize(static_cast<size_t>(stride), ' ');
    t.bytes += padded;
    t.length.push_back(static_cast<uint16_t>(k.size()));
  }
  return t;
}

std::vector<std::string> KeysInOrder(const KeyTable& t, const std::vector<int64_t>& order) {
  std::vector<std::string> out;
  for (int64_t slot : order) out.emplace_back(t.Key(slot));
  return out;
}

// Random keys over a small alphabet (so that many keys agree in their first bytes, and some
// are equal), of lengths 0 to `maxLength`, with bytes 0 and 255 among them.
std::vector<std::string> RandomKeys(std::mt19937& rng, size_t n, int maxLength) {
  const std::string alphabet = std::string("ab \x82\xa0", 5) + '\0' + '\xff';
  std::vector<std::string> keys(n);
  for (std::string& k : keys) {
    const int length = static_cast<int>(rng() % static_cast<unsigned>(maxLength + 1));
    for (int i = 0; i < length; ++i) k += alphabet[rng() % alphabet.size()];
  }
  return keys;
}

// The comb sort exactly as its steps go, pass after pass, without a limit on their number.
std::vector<int64_t> CombSortStepByStep(std::vector<std::string> keys, int direction, int64_t* comparisons = nullptr) {
  const int64_t n = static_cast<int64_t>(keys.size());
  std::vector<int64_t> order(keys.size());
  for (int64_t i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i + 1;
  int64_t gap = n, saved = 0;
  for (;;) {
    gap = gap * 100 / 136;
    if (gap == 10 || gap == 12) gap = 11;
    if (gap == 0) gap = 1;
    bool exchanged = false;
    for (int64_t i = 0; i + gap < n; ++i) {
      if (comparisons != nullptr) ++*comparisons;
      auto& a = keys[static_cast<size_t>(i)];
      auto& b = keys[static_cast<size_t>(i + gap)];
      if (direction == 0 ? a > b : a < b) {
        std::swap(a, b);
        std::swap(order[static_cast<size_t>(i)], order[static_cast<size_t>(i + gap)]);
        exchanged = true;
      }
    }
    if (!exchanged) {
      if (gap == 1) return order;
      saved = gap;
      gap = 1;
    } else if (saved != 0) {
      gap = saved;
      saved = 0;
    }
  }
}

}  // namespace

TEST(CombSort, EqualKeysComeOutInTheOrderOfItsSteps) {
  std::mt19937 rng(5);
  for (size_t n : {2, 7, 30, 300, 3000}) {
    for (int direction : {0, 1}) {
      const std::vector<std::string> keys = RandomKeys(rng, n, 2);
      Ui ui;
      ResetUi(ui);
      int64_t comparisons = 0;
      EXPECT_EQ(CombSort(ui, TableOf(keys, 2), direction), CombSortStepByStep(keys, direction, &comparisons)) << n;
      // Row 24 at the end: the comparisons these steps make.
      EXPECT_EQ(Row(ui, 24), std::string(20, ' ') + "K: " + std::to_string(comparisons)) << n;
    }
  }
}

TEST(CombSort, GivesTheOrderOfAReferenceSortForEveryInput) {
  std::mt19937 rng(8);
  const size_t sizes[] = {0, 1, 2, 3, 4, 5, 9, 10, 11, 12, 13, 17, 100, 1000, 70000};
  for (size_t n : sizes) {
    for (int maxLength : {1, 3, 12, 40}) {
      for (int direction : {0, 1}) {
        const std::vector<std::string> keys = RandomKeys(rng, n, maxLength);
        Ui ui;
        ResetUi(ui);
        const KeyTable table = TableOf(keys, maxLength);
        const std::vector<int64_t> order = CombSort(ui, table, direction);
        std::vector<std::string> expected = keys;
        std::stable_sort(expected.begin(), expected.end());
        if (direction == 1) std::reverse(expected.begin(), expected.end());
        ASSERT_EQ(KeysInOrder(table, order), expected) << n << " keys up to " << maxLength << ", direction " << direction;
        // Every slot once: a permutation of 1..n, with slot numbers past 65,535 intact.
        std::vector<int64_t> slots = order;
        std::sort(slots.begin(), slots.end());
        for (size_t i = 0; i < slots.size(); ++i) ASSERT_EQ(slots[i], static_cast<int64_t>(i + 1));
        EXPECT_EQ(Row(ui, 24).substr(0, 22), std::string(20, ' ') + "K:") << n;
      }
    }
  }
}

TEST(CombSort, EqualKeysComeOutAsTheStepsExchangeThem) {
  // Five slots, keys B A B A B, ascending. Gap 3: slots 1 (B) and 4 (A) exchange (2
  // comparisons); gap 2 exchanges nothing (3), so gap 1 follows and finds it sorted (4).
  Ui ui;
  ResetUi(ui);
  const KeyTable table = TableOf({"B", "A", "B", "A", "B"}, 1);
  EXPECT_EQ(CombSort(ui, table, 0), (std::vector<int64_t>{4, 2, 3, 1, 5}));
  EXPECT_EQ(Row(ui, 24), std::string(20, ' ') + "K: 9");
}

TEST(SortSlots, ReadsKeysOfEverySlotAndSortsNumbersRightAligned) {
  TransferFixture f;
  const CardDef card = MakeCard("S.DAT", {{"名前", 0, 6}, {"数", 1, 4}});
  std::string data = MakeRecord(card, {"c", "300"}) + MakeRecord(card, {"", "5"}) +
                     MakeRecord(card, {"a", "40"}) + std::string(10, ' ');
  data[static_cast<size_t>(card.recordLength)] = '\xff';  // slot 2 deleted: still sorted
  WriteBytes("S.DAT", data + "xyz");  // a partial slot at the end is no slot
  f.Start("");
  CardData d;
  ASSERT_TRUE(OpenDataFile(f.t->ui, d, card));
  // Numbers 5, 40 and 300 in a field of length 4, and the empty slot first.
  EXPECT_EQ(SortSlots(f.t->ui, d, card, 2, 0), (std::vector<int64_t>{4, 2, 3, 1}));
  EXPECT_EQ(SortSlots(f.t->ui, d, card, 2, 1), (std::vector<int64_t>{1, 3, 2, 4}));
  // Text: the empty slot first ascending, last descending; 255 after every letter.
  EXPECT_EQ(SortSlots(f.t->ui, d, card, 1, 0), (std::vector<int64_t>{4, 3, 1, 2}));
  EXPECT_EQ(SortSlots(f.t->ui, d, card, 1, 1), (std::vector<int64_t>{2, 1, 3, 4}));
}

TEST(SortSlots, EscWhileKeysAreReadSortsOnlyTheSlotsRead) {
  TransferFixture f;
  const CardDef card = MakeCard("S.DAT", {{"名前", 0, 4}});
  WriteBytes("S.DAT", "dddd" "cccc" "bbbb" "aaaa");
  // The third look finds ESC: slots 1 and 2 are read, slot 3 and 4 are not.
  f.Start("", {"", "", "\x1b"});
  CardData d;
  ASSERT_TRUE(OpenDataFile(f.t->ui, d, card));
  EXPECT_EQ(SortSlots(f.t->ui, d, card, 1, 0), (std::vector<int64_t>{2, 1}));
}

TEST(CombSort, EscBetweenPassesKeepsTheOrderAsFarAsItGot) {
  Ui ui;
  ResetUi(ui, "");
  ui.console.keys.waiting = {"", "\x1b"};  // before the second pass
  const KeyTable table = TableOf({"e", "d", "c", "b", "a"}, 1);
  const std::vector<int64_t> order = CombSort(ui, table, 0);
  // One pass at gap 3 was made: slots 1 and 4, 2 and 5 exchanged.
  EXPECT_EQ(order, (std::vector<int64_t>{4, 5, 3, 1, 2}));
  EXPECT_EQ(Row(ui, 24), " 2 C: 3  K: 2");
}
