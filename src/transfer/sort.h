// The sort of the projection: the record slots of the source data file ordered by the first
// value of one field, ascending or descending. A card of no more slots than the old
// machine's order could number (65,535) is ordered by its comb sort, step for step, with
// the counters on row 24, so that records of equal keys come out as they always have; a
// larger card by a stable sort (equal keys in file order) under a fixed memory budget.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "store/data_file.h"
#include "store/external_sort.h"
#include "types/card_definition.h"
#include "types/ui.h"

// The keys of the slots read, all in one block of fixed stride (the key field's length),
// so that the memory grows with the key bytes only.
struct KeyTable {
  int stride = 0;
  std::string bytes;               // key k at (k - 1) * stride
  std::vector<uint16_t> length;    // [k - 1]: the key's length
  int64_t Count() const { return static_cast<int64_t>(length.size()); }
  std::string_view Key(int64_t k) const {
    return {bytes.data() + (k - 1) * stride, length[static_cast<size_t>(k - 1)]};
  }
};

// An empty table for up to `slots` keys of at most `stride` bytes, and one key more.
void StartKeyTable(KeyTable& keys, int stride, int64_t slots);
void AddKey(KeyTable& keys, std::string_view key);

// The key of one record: the field's first value without leading and trailing blanks; a
// number is padded on the left with blanks to the field's length, so that numbers compare
// as right-aligned text.
std::string_view SortKey(const CardDef& card, std::string_view record, int field, std::string& work);

// The comb sort over the keys, moving the slot numbers along with them (pass, gap and
// comparisons on row 24 after each pass). ESC between passes ends it as far as it has got.
// Returns the order: entry i is the slot at place i (1-based slot numbers, 64-bit).
std::vector<int64_t> CombSort(Ui& ui, const KeyTable& keys, int direction);

// A key as the external sort orders it (ExternalSort of stride + 2 key bytes): its bytes
// compared one by one, a key that is the beginning of another first; for descending
// (direction 1) the other way round. Keys are at most `stride` bytes.
void EncodeSortKey(std::string_view key, size_t stride, int direction, std::string& out);

// The records of the projection in the sorted order, made from one read of the source in
// file order: each slot read has a place in the order, and carries what the copy writes for
// it (nothing for a record the copy leaves out). Nothing is read back at random, so the
// time grows with the card and the memory does not.
struct OrderedCopy {
  ExternalSort sort;  // the places in order; SortNext gives them one after the other
  int64_t count = 0;  // places of the order: the slots read
  int64_t limit = 0;  // places that may be copied: all, or those before the first place whose
                      // record ESC left unread
};
// What the copy writes for slot `slot`, whose record is in data.record: the view stays
// valid until the next call; empty for a record that is not copied.
using CopyPayload = std::function<std::string_view(CardData& data, int64_t slot)>;
// Orders the slots of the open data file by the key field and direction ("ソートキー読み
// 込み中" while the keys are read, then the counters). ESC while the keys are read orders
// the slots read so far. False after a file error (through the error handler).
bool SortForCopy(Ui& ui, CardData& data, const CardDef& card, int field, int direction, const CopyPayload& payload,
                 OrderedCopy& out);
