// A sort of any number of items in a fixed amount of memory, for the long jobs that order a
// whole card (projection, join). Items (a key of fixed width, compared byte by byte, and a
// payload of any length up to a record) are taken in as they come; a budget's worth at a
// time is sorted in memory, and what does not fit is written as sorted runs to one unnamed
// file beside a card's file, read back merged, all runs at once. Items of equal keys come out
// in the order they went in. A sort that fits its budget never touches the disk.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

// The memory a sort may hold, in bytes: TOMOSU_SORT_MEMORY megabytes (or kilobytes, as
// "512K"), 32 MB when it is not set, so that a whole job stays well under 64 MB however
// large the card.
size_t SortMemoryBudget();

struct SortItem {
  std::string_view key;
  std::string_view payload;
};

// The first sixteen bytes of a key as two big-endian numbers (zeros past its end).
struct KeyWords {
  uint64_t high = 0, low = 0;
};

struct SortRun {
  int64_t start = 0, end = 0;  // bytes of the scratch file
};

// One run being read back: a window of its bytes and the item it stands at.
struct SortRunReader {
  SortRun run;
  int64_t next = 0;  // the file offset after the window
  int64_t kept = 0;  // the run's first byte the file still holds (those before were read)
  std::vector<char> window;
  size_t at = 0, fill = 0;
  SortItem item;
  KeyWords words;  // of item's key
  bool done = false;  // the run has no item left
};

struct ExternalSort {
  std::string beside;   // the file whose folder holds the runs
  size_t keyBytes = 0;
  size_t budget = 0;
  // The items in memory: their bytes from the front of the block (key, payload length,
  // payload), references to them from the back.
  std::unique_ptr<char[]> block;
  size_t used = 0, refs = 0;
  size_t largest = 0;   // the largest item, in bytes
  int64_t count = 0;    // items taken in
  int64_t comparisons = 0;  // made by the sorts in memory and the merges so far
  File scratch;
  int64_t scratchEnd = 0;
  std::vector<SortRun> runs;
  int64_t spills = 0;   // runs written from memory
  // Reading back: in memory (the next reference) or merged from the runs.
  bool merging = false;
  size_t nextRef = 0;
  std::vector<SortRunReader> readers;
  std::vector<uint32_t> tree;  // readers in a tree of losers, the one with the smallest key first
  bool advance = false;        // the item last given out is still the top's
};

// An empty sort of keys of keyBytes bytes within `budget` bytes, its runs beside the file
// `beside`. Returns an error code of the file layer from here on.
int SortBegin(ExternalSort& s, std::string_view beside, size_t keyBytes, size_t budget);
// Takes in one item (key.size() == keyBytes); a full memory goes to disk as a run first.
int SortAdd(ExternalSort& s, std::string_view key, std::string_view payload);
// Ends the taking in. The reading back holds at most `readBudget` bytes: the items stay in
// memory when they fit it, otherwise every item goes to the runs and they are merged.
int SortFinish(ExternalSort& s, size_t readBudget);
// The next item in key order, valid until the next call; false at the end, or after a read
// error (rc set).
bool SortNext(ExternalSort& s, SortItem& item, int& rc);
// Gives back the memory and the scratch file.
void SortEnd(ExternalSort& s);
