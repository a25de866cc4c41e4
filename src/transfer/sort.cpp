#include "transfer/sort.h"

#include <algorithm>
#include <cstring>

#include "platform/console.h"
#include "platform/sjis.h"
#include "toolkit/draw.h"
#include "toolkit/keys.h"

namespace {

// A slot of the order with the first eight bytes of its key beside it, big-endian, so that
// most comparisons are one integer compare on memory read in sequence; only keys that
// agree in those bytes look at the table.
struct Entry {
  uint64_t prefix;
  int64_t slot;
};

uint64_t Prefix(std::string_view key) {
  uint64_t p = 0;
  for (size_t i = 0; i < 8; ++i) p = p << 8 | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
  return p;
}

// Byte by byte, a key that is the beginning of the other being the smaller.
int Compare(const Entry& a, const Entry& b, const KeyTable& keys) {
  if (a.prefix != b.prefix) return a.prefix < b.prefix ? -1 : 1;
  const std::string_view x = keys.Key(a.slot), y = keys.Key(b.slot);
  const size_t common = std::min(x.size(), y.size());
  if (common > 8) {
    const int c = std::memcmp(x.data() + 8, y.data() + 8, common - 8);
    if (c != 0) return c < 0 ? -1 : 1;
  }
  return x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
}

void ShowCounters(Ui& ui, int64_t pass, int64_t gap, int64_t comparisons) {
  PrintAt(ui, 24, 1, NumberText(pass) + "C:" + NumberText(gap) + " K:" + NumberText(comparisons), true);
}

// The next gap of the comb: the whole part of gap / 1.36, 10 and 12 made 11, at least 1.
int64_t NextGap(int64_t gap) {
  gap = gap * 100 / 136;
  if (gap == 10 || gap == 12) return 11;
  return gap < 1 ? 1 : gap;
}

// Long passes look at the keyboard now and then, so that ESC is seen and the counters
// reach the screen while a pass of a large card runs.
constexpr int64_t kComparisonsPerLook = 2048;

}  // namespace

std::string_view SortKey(const CardDef& card, std::string_view record, int field, std::string& work) {
  std::string_view v = FieldValue(card, record, field, 1);
  while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
  while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
  const int length = card.field[field].length;
  if (card.field[field].type != kNumber || static_cast<int>(v.size()) >= length) return v;
  work.assign(static_cast<size_t>(length) - v.size(), ' ');
  work.append(v);
  return work;
}

void ReadSortKeys(Ui& ui, CardData& data, const CardDef& card, int field, KeyTable& keys) {
  PrintAt(ui, 24, 1, Sjis("ソートキー読み込み中"));
  const int64_t length = data.recordLength;
  const int64_t slots = length > 0 ? data.length / length : 0;
  keys.stride = std::max(card.field[field].length, 0);
  keys.bytes.clear();
  keys.length.clear();
  keys.bytes.reserve(static_cast<size_t>(slots * keys.stride));
  keys.length.reserve(static_cast<size_t>(slots));
  std::string work;
  for (int64_t slot = 1; slot <= slots; ++slot) {
    if (PollKey(ui.console) == rawkey::kEsc) break;
    ReadRecord(ui, data, (slot - 1) * length + 1);
    std::string_view key = SortKey(card, data.record, field, work);
    const size_t at = keys.bytes.size();
    keys.bytes.resize(at + static_cast<size_t>(keys.stride), ' ');
    std::memcpy(keys.bytes.data() + at, key.data(), key.size());
    keys.length.push_back(static_cast<uint16_t>(key.size()));
  }
}

std::vector<int64_t> CombSort(Ui& ui, const KeyTable& keys, int direction) {
  const int64_t n = keys.Count();
  std::vector<Entry> order(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) order[static_cast<size_t>(i)] = {Prefix(keys.Key(i + 1)), i + 1};
  Blank(ui, 24, 1, 75);
  const int wrong = direction == 1 ? -1 : 1;  // the result of Compare that exchanges
  int64_t pass = 1, gap = n, comparisons = 0, savedGap = 0;
  bool stopped = false;
  // The passes go on until one at gap 1 exchanges nothing: a limit on their number could
  // leave the order unsorted.
  for (;;) {
    if (stopped || PollKey(ui.console) == rawkey::kEsc) break;
    gap = NextGap(gap);
    bool exchanged = false;
    Entry* e = order.data();
    for (int64_t i = 0; i + gap < n; ++i) {
      if (Compare(e[i], e[i + gap], keys) == wrong) {
        std::swap(e[i], e[i + gap]);
        exchanged = true;
      }
      if (++comparisons % kComparisonsPerLook == 0 && PollKey(ui.console) == rawkey::kEsc) stopped = true;
    }
    if (!exchanged) {
      if (gap == 1) {
        PrintAt(ui, 24, 1, std::string(20, ' ') + "K:" + NumberText(comparisons), true);
        break;
      }
      savedGap = gap;
      gap = 1;
    } else if (savedGap != 0) {
      gap = savedGap;
      savedGap = 0;
    }
    ++pass;
    ShowCounters(ui, pass, gap, comparisons);
  }
  std::vector<int64_t> slots(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) slots[static_cast<size_t>(i)] = order[static_cast<size_t>(i)].slot;
  return slots;
}

std::vector<int64_t> SortSlots(Ui& ui, CardData& data, const CardDef& card, int field, int direction) {
  KeyTable keys;
  ReadSortKeys(ui, data, card, field, keys);
  return CombSort(ui, keys, direction);
}
