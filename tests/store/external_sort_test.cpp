// The sort under a memory budget: the order of a stable sort whatever the budget (in memory,
// many runs merged at once, runs merged in several rounds), items larger than the budget,
// nothing left on disk, the runs' bytes given back as they are read, and a folder that
// cannot take the runs.
#include "store/external_sort.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <random>

#include "platform/file_calls.h"

#include "support/test_ui.h"

namespace {

struct Item {
  std::string key, payload;
};

// Keys of a few bytes over a small alphabet with 0 and 255 (many equal, many sharing their
// first bytes); payloads numbered in the order they go in, of lengths 0 to 40.
std::vector<Item> RandomItems(std::mt19937& rng, size_t n, size_t keyBytes) {
  const std::string alphabet = std::string("ab\0\xff", 4);
  std::vector<Item> items(n);
  for (size_t k = 0; k < n; ++k) {
    for (size_t i = 0; i < keyBytes; ++i) items[k].key += alphabet[rng() % (i + 1 < keyBytes ? 2 : alphabet.size())];
    items[k].payload = std::to_string(k) + std::string(rng() % 40, 'x');
  }
  return items;
}

std::vector<std::string> Sorted(const std::vector<Item>& items, size_t keyBytes, size_t budget, size_t readBudget,
                                size_t* runs = nullptr) {
  ExternalSort s;
  EXPECT_EQ(SortBegin(s, "CARD.DAT", keyBytes, budget), kOk);
  for (const Item& i : items) EXPECT_EQ(SortAdd(s, i.key, i.payload), kOk);
  EXPECT_EQ(SortFinish(s, readBudget), kOk);
  if (runs) *runs = static_cast<size_t>(s.spills);
  std::vector<std::string> out;
  SortItem item;
  int rc = kOk;
  while (SortNext(s, item, rc)) out.push_back(std::string(item.key) + "|" + std::string(item.payload));
  EXPECT_EQ(rc, kOk);
  SortEnd(s);
  return out;
}

std::vector<std::string> Reference(std::vector<Item> items) {
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.key < b.key; });
  std::vector<std::string> out;
  for (const Item& i : items) out.push_back(i.key + "|" + i.payload);
  return out;
}

}  // namespace

TEST(ExternalSort, GivesTheOrderOfAStableSortWhateverTheBudget) {
  TempDir dir;
  std::mt19937 rng(3);
  struct Case {
    size_t items, keyBytes, budget, readBudget;
    bool onDisk;
  } cases[] = {
      {0, 4, 1 << 20, 1 << 20, false},
      {1, 4, 1 << 20, 1 << 20, false},
      {5000, 3, 1 << 20, 1 << 20, false},    // in memory
      {5000, 12, 4096, 4 << 20, true},       // some hundred runs, merged at once
      {5000, 9, 2048, 40000, true},          // more runs than windows: merged in rounds
      {3000, 1, 600, 600, true},             // two windows at a time
  };
  for (const Case& c : cases) {
    const std::vector<Item> items = RandomItems(rng, c.items, c.keyBytes);
    size_t runs = 0;
    ASSERT_EQ(Sorted(items, c.keyBytes, c.budget, c.readBudget, &runs), Reference(items))
        << c.items << " items, budget " << c.budget;
    EXPECT_EQ(runs > 0, c.onDisk) << runs;
  }
  // The runs had no name: nothing is left in the folder.
  EXPECT_TRUE(std::filesystem::is_empty("."));
}

namespace {

int CannotPunch(int, int, off_t, off_t) {
  errno = EOPNOTSUPP;
  return -1;
}

int64_t BlocksOf(const File& f) {
  struct stat st;
  return fstat(f.fd, &st) == 0 ? static_cast<int64_t>(st.st_blocks) : -1;
}

}  // namespace

// Runs of some megabytes that start anywhere in a block: the merge gives back what it has
// read and never a byte still to be read, whether or not the file system punches holes.
TEST(ExternalSort, TheMergeGivesBackWhatItReadAndNothingElse) {
  TempDir dir;
  std::mt19937 rng(5);
  const std::vector<Item> items = RandomItems(rng, 400000, 12);
  const std::vector<std::string> expected = Reference(items);
  FileCalls refusing = SystemFileCalls();
  refusing.fallocate = CannotPunch;
  for (const FileCalls* calls : {&SystemFileCalls(), static_cast<const FileCalls*>(&refusing)}) {
    const FileCalls* before = SwapFileCalls(calls);
    ExternalSort s;
    ASSERT_EQ(SortBegin(s, "CARD.DAT", 12, 8 << 20), kOk);
    for (const Item& i : items) ASSERT_EQ(SortAdd(s, i.key, i.payload), kOk);
    ASSERT_EQ(SortFinish(s, 1 << 20), kOk);
    ASSERT_GT(s.spills, 3);
    const int64_t written = BlocksOf(s.scratch);
    std::vector<std::string> out;
    SortItem item;
    int rc = kOk;
    while (SortNext(s, item, rc)) out.push_back(std::string(item.key) + "|" + std::string(item.payload));
    EXPECT_EQ(rc, kOk);
    const int64_t left = BlocksOf(s.scratch);
    SortEnd(s);
    SwapFileCalls(before);
    EXPECT_EQ(out, expected);
    if (calls == &refusing) EXPECT_EQ(left, written);
    else EXPECT_LT(left, written / 2) << "of " << written << " blocks, " << left << " were kept";
  }
}

TEST(ExternalSort, AnItemLargerThanTheBudgetStillGoes) {
  TempDir dir;
  const std::vector<Item> items = {{"b", std::string(5000, 'B')}, {"a", std::string(3000, 'A')}, {"b", "2"}, {"a", ""}};
  EXPECT_EQ(Sorted(items, 1, 256, 256), Reference(items));
}

TEST(ExternalSort, AFolderThatCannotTakeTheRunsIsAnErrorOfTheFile) {
  TempDir dir;
  ExternalSort s;
  ASSERT_EQ(SortBegin(s, "MISSING/CARD.DAT", 2, 256), kOk);
  int rc = kOk;
  for (int k = 0; k < 100 && rc == kOk; ++k) rc = SortAdd(s, "ab", "a payload of some bytes");
  EXPECT_EQ(rc, kFileNotFound);
  SortEnd(s);
}
