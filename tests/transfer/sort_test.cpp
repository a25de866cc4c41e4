// The sort of the projection: keys read from a data file, the comb sort against a reference
// sort, its counters on row 24 and ESC at each step.
#include "transfer/sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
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

namespace {

// The sort's memory for one test, put back afterwards.
struct SortMemory {
  explicit SortMemory(const char* value) { setenv("TOMOSU_SORT_MEMORY", value, 1); }
  ~SortMemory() { unsetenv("TOMOSU_SORT_MEMORY"); }
};

// The slots of the card's data file in the order the projection's sort gives them, as far
// as they may be copied; runs says how many runs went to disk.
std::vector<int64_t> OrderOf(Ui& ui, const CardDef& card, int field, int direction, size_t* runs = nullptr) {
  CardData d;
  EXPECT_TRUE(OpenDataFile(ui, d, card));
  OrderedCopy order;
  std::string payload;
  EXPECT_TRUE(SortForCopy(ui, d, card, field, direction, [&](CardData&, int64_t slot) {
    payload = std::to_string(slot);
    return std::string_view(payload);
  }, order));
  if (runs) *runs = static_cast<size_t>(order.sort.spills);
  std::vector<int64_t> out;
  SortItem item;
  int rc = kOk;
  while (static_cast<int64_t>(out.size()) < order.limit && SortNext(order.sort, item, rc))
    out.push_back(std::stoll(std::string(item.payload)));
  EXPECT_EQ(rc, kOk);
  SortEnd(order.sort);
  return out;
}

// A card of one text field holding the keys, one record each.
CardDef KeyCard(const std::vector<std::string>& keys, int length) {
  const CardDef card = MakeCard("K.DAT", {{"鍵", 0, length}});
  std::string data;
  for (const std::string& k : keys) data += k + std::string(static_cast<size_t>(length) - k.size(), ' ');
  WriteBytes("K.DAT", data);
  return card;
}

// Keys without blanks at their ends, as the sort reads them.
std::vector<std::string> TrimmedKeys(std::mt19937& rng, size_t n, int maxLength) {
  std::vector<std::string> keys = RandomKeys(rng, n, maxLength);
  for (std::string& k : keys) {
    while (!k.empty() && k.back() == ' ') k.pop_back();
    while (!k.empty() && k.front() == ' ') k.erase(0, 1);
  }
  return keys;
}

}  // namespace

TEST(SortForCopy, ACardTheOldMachineCouldSortComesOutAsItsCombSortSteps) {
  TransferFixture f;
  std::mt19937 rng(11);
  SortMemory memory("8K");  // the keys' ranks found through many runs
  for (int direction : {0, 1}) {
    const std::vector<std::string> keys = TrimmedKeys(rng, 3000, 3);
    const CardDef card = KeyCard(keys, 3);
    f.Start("");
    int64_t comparisons = 0;
    EXPECT_EQ(OrderOf(f.t->ui, card, 1, direction), CombSortStepByStep(keys, direction, &comparisons));
    EXPECT_EQ(Row(f.t->ui, 24), std::string(20, ' ') + "K: " + std::to_string(comparisons));
  }
}

TEST(SortForCopy, ALargerCardComesOutInAStableOrderThroughManyRuns) {
  TransferFixture f;
  std::mt19937 rng(12);
  SortMemory memory("64K");
  // More slots than the old machine's order held, keys of up to four bytes with 0 and 255.
  const std::vector<std::string> keys = TrimmedKeys(rng, 70000, 4);
  const CardDef card = KeyCard(keys, 4);
  for (int direction : {0, 1}) {
    std::vector<int64_t> expected(keys.size());
    for (size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<int64_t>(i + 1);
    std::stable_sort(expected.begin(), expected.end(), [&](int64_t a, int64_t b) {
      const std::string &x = keys[static_cast<size_t>(a - 1)], &y = keys[static_cast<size_t>(b - 1)];
      return direction == 0 ? x < y : y < x;
    });
    f.Start("");
    size_t runs = 0;
    ASSERT_EQ(OrderOf(f.t->ui, card, 1, direction, &runs), expected) << "direction " << direction;
    EXPECT_GT(runs, 20u);
    EXPECT_EQ(Row(f.t->ui, 24).substr(0, 22), std::string(20, ' ') + "K:");
  }
  // The runs had no name: the folder holds the card's files only.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()), 2);
}

TEST(SortForCopy, ReadsKeysOfEverySlotAndSortsNumbersRightAligned) {
  TransferFixture f;
  const CardDef card = MakeCard("S.DAT", {{"名前", 0, 6}, {"数", 1, 4}});
  std::string data = MakeRecord(card, {"c", "300"}) + MakeRecord(card, {"", "5"}) +
                     MakeRecord(card, {"a", "40"}) + std::string(10, ' ');
  data[static_cast<size_t>(card.recordLength)] = '\xff';  // slot 2 deleted: still sorted
  WriteBytes("S.DAT", data + "xyz");  // a partial slot at the end is no slot
  f.Start("");
  // Numbers 5, 40 and 300 in a field of length 4, and the empty slot first.
  EXPECT_EQ(OrderOf(f.t->ui, card, 2, 0), (std::vector<int64_t>{4, 2, 3, 1}));
  EXPECT_EQ(OrderOf(f.t->ui, card, 2, 1), (std::vector<int64_t>{1, 3, 2, 4}));
  // Text: the empty slot first ascending, last descending; 255 after every letter.
  EXPECT_EQ(OrderOf(f.t->ui, card, 1, 0), (std::vector<int64_t>{4, 3, 1, 2}));
  EXPECT_EQ(OrderOf(f.t->ui, card, 1, 1), (std::vector<int64_t>{2, 1, 3, 4}));
}

TEST(SortForCopy, EscWhileKeysAreReadSortsOnlyTheSlotsRead) {
  TransferFixture f;
  const CardDef card = MakeCard("S.DAT", {{"名前", 0, 4}});
  WriteBytes("S.DAT", "dddd" "cccc" "bbbb" "aaaa");
  // The third look finds ESC: slots 1 and 2 are read, slot 3 and 4 are not.
  f.Start("", {"", "", "\x1b"});
  EXPECT_EQ(OrderOf(f.t->ui, card, 1, 0), (std::vector<int64_t>{2, 1}));
}

TEST(SortForCopy, EscWhileTheRecordsAreReadAgainCopiesTheOrderUpToARecordNotRead) {
  TransferFixture f;
  const CardDef card = MakeCard("S.DAT", {{"名前", 0, 4}});
  WriteBytes("S.DAT", "cccc" "aaaa" "dddd" "bbbb");
  // How many looks the keys and the comb sort take, with nothing typed.
  f.Start("", std::vector<std::string>(100, ""));
  OrderOf(f.t->ui, card, 1, 0);
  const size_t looks = 100 - f.t->ui.console.keys.waiting.size() - 4;
  // ESC at the third record of the second reading: slots 1 and 2 (cccc, aaaa) are read, so
  // places 1 (aaaa) and 2 (bbbb, slot 4: not read) leave only place 1 to copy.
  std::vector<std::string> waiting(looks + 2, "");
  waiting.push_back("\x1b");
  f.Start("", waiting);
  EXPECT_EQ(OrderOf(f.t->ui, card, 1, 0), (std::vector<int64_t>{2}));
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
