// The sort of the projection: the record slots of the source data file ordered by the first
// value of one field, ascending or descending, with a comb sort whose counters show on
// row 24. Records are not moved; the result is a list of slot numbers.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/data_file.h"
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

// Reads the key of every slot of the open data file ("ソートキー読み込み中" on row 24).
// ESC stops early: the table then holds the slots read so far.
void ReadSortKeys(Ui& ui, CardData& data, const CardDef& card, int field, KeyTable& keys);

// The comb sort over the keys, moving the slot numbers along with them (pass, gap and
// comparisons on row 24 after each pass). ESC between passes ends it as far as it has got.
// Returns the order: entry i is the slot at place i (1-based slot numbers, 64-bit).
std::vector<int64_t> CombSort(Ui& ui, const KeyTable& keys, int direction);

// Both steps: the order of the slots read, by the key field and direction (0 ascending,
// 1 descending).
std::vector<int64_t> SortSlots(Ui& ui, CardData& data, const CardDef& card, int field, int direction);
