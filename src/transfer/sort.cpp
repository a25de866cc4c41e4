#include "transfer/sort.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "errors/errors.h"
#include "platform/console.h"
#include "platform/pace.h"
#include "platform/sjis.h"
#include "store/record_scan.h"
#include "toolkit/draw.h"
#include "toolkit/keys.h"

namespace {

// A slot of the order with the first 8 * W bytes of its key beside it as big-endian words
// (zeros after the key), and the key's length: the passes compare integers on memory read in
// sequence, and only keys longer than the words that agree in all of them look at the table.
template <int W>
struct Entry {
  std::array<uint64_t, W> word;
  int64_t slot;
  int64_t length;
};

uint64_t Bytes8(std::string_view key, size_t from) {
  uint64_t p = 0;
  for (size_t i = from; i < from + 8; ++i) p = p << 8 | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
  return p;
}

// Byte by byte, a key that is the beginning of the other being the smaller.
template <int W>
int Compare(const Entry<W>& a, const Entry<W>& b, const KeyTable& keys) {
  for (int w = 0; w < W; ++w)
    if (a.word[w] != b.word[w]) return a.word[w] < b.word[w] ? -1 : 1;
  constexpr int64_t inlined = 8 * W;
  const int64_t common = std::min(a.length, b.length);
  if (common > inlined) {
    const int c = std::memcmp(keys.Key(a.slot).data() + inlined, keys.Key(b.slot).data() + inlined,
                              static_cast<size_t>(common - inlined));
    if (c != 0) return c < 0 ? -1 : 1;
  }
  return a.length < b.length ? -1 : (a.length > b.length ? 1 : 0);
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

void StartKeyTable(KeyTable& keys, int stride, int64_t slots) {
  keys.stride = std::max(stride, 0);
  keys.bytes.clear();
  keys.length.clear();
  keys.bytes.reserve(static_cast<size_t>(slots * keys.stride));
  keys.length.reserve(static_cast<size_t>(slots));
}

void AddKey(KeyTable& keys, std::string_view key) {
  const size_t at = keys.bytes.size();
  const size_t n = std::min(key.size(), static_cast<size_t>(keys.stride));
  keys.bytes.resize(at + static_cast<size_t>(keys.stride), ' ');
  // An empty key (a blank field) may have no bytes behind it at all.
  if (n > 0) std::memcpy(keys.bytes.data() + at, key.data(), n);
  keys.length.push_back(static_cast<uint16_t>(n));
}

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

namespace {

template <int W>
std::vector<Entry<W>> SortEntries(const KeyTable& keys) {
  const int64_t n = keys.Count();
  std::vector<Entry<W>> order(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) {
    const std::string_view key = keys.Key(i + 1);
    Entry<W>& e = order[static_cast<size_t>(i)];
    for (int w = 0; w < W; ++w) e.word[w] = Bytes8(key, 8 * static_cast<size_t>(w));
    e.slot = i + 1;
    e.length = static_cast<int64_t>(key.size());
  }
  return order;
}

void ShowComparisons(Ui& ui, int64_t comparisons) {
  PrintAt(ui, 24, 1, std::string(20, ' ') + "K:" + NumberText(comparisons), true);
}

// From the first pass at gap 1 on, every pass is at gap 1 until one exchanges nothing: a
// bubble sort, whose end is the stable order of the entries as they stand. An insertion
// sort reaches the same order in one sweep, where the passes would need one per place a
// key moves. Each such pass moves every key that has a greater one before it one place
// forward, so the passes number the farthest move plus the last one, which exchanges
// nothing: that gives the count of comparisons the passes would have made, added to
// comparisons. false when ESC stopped the sweep.
template <int W>
bool FinishAtGapOne(Ui& ui, Entry<W>* e, int64_t n, const KeyTable& keys, int wrong, int64_t& comparisons) {
  int64_t farthest = 0, steps = 0;
  bool stopped = false;
  for (int64_t i = 1; i < n && !stopped; ++i) {
    const Entry<W> x = e[i];
    int64_t j = i;
    for (; j > 0; --j) {
      const bool move = Compare(e[j - 1], x, keys) == wrong;
      if (++steps % kComparisonsPerLook == 0 && EscPressed(ui.console)) stopped = true;
      if (!move) break;
      e[j] = e[j - 1];
    }
    e[j] = x;
    farthest = std::max(farthest, i - j);
  }
  if (stopped) return false;
  comparisons += (farthest + 1) * std::max<int64_t>(n - 1, 0);
  return true;
}

// One pass at the gap; returns whether it exchanged anything. ESC sets stopped, and the
// pass still ends.
template <int W>
bool CombPass(Ui& ui, Entry<W>* e, int64_t n, int64_t gap, const KeyTable& keys, int wrong, int64_t& comparisons,
              bool& stopped) {
  bool exchanged = false;
  for (int64_t i = 0; i + gap < n; ++i) {
    if (Compare(e[i], e[i + gap], keys) == wrong) {
      std::swap(e[i], e[i + gap]);
      exchanged = true;
    }
    if (++comparisons % kComparisonsPerLook == 0 && EscPressed(ui.console)) stopped = true;
  }
  return exchanged;
}

template <int W>
std::vector<int64_t> CombSortWith(Ui& ui, const KeyTable& keys, int direction) {
  const int64_t n = keys.Count();
  std::vector<Entry<W>> order = SortEntries<W>(keys);
  Blank(ui, 24, 1, 75);
  StartLongWork(ui.console);
  const int wrong = direction == 1 ? -1 : 1;  // the result of Compare that exchanges
  int64_t pass = 1, gap = n, comparisons = 0, savedGap = 0;
  bool stopped = false;
  // The passes go on until one at gap 1 exchanges nothing: a limit on their number could
  // leave the order unsorted.
  for (;;) {
    if (stopped || EscPressed(ui.console)) break;
    gap = NextGap(gap);
    Entry<W>* e = order.data();
    if (gap == 1 && savedGap == 0) {
      if (FinishAtGapOne(ui, e, n, keys, wrong, comparisons)) ShowComparisons(ui, comparisons);
      break;
    }
    if (!CombPass(ui, e, n, gap, keys, wrong, comparisons, stopped)) {
      if (gap == 1) {
        ShowComparisons(ui, comparisons);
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

}  // namespace

std::vector<int64_t> CombSort(Ui& ui, const KeyTable& keys, int direction) {
  // As many words as the keys need, up to 32 bytes; longer keys compare the rest in place.
  switch (std::clamp((keys.stride + 7) / 8, 1, 4)) {
    case 1: return CombSortWith<1>(ui, keys, direction);
    case 2: return CombSortWith<2>(ui, keys, direction);
    case 3: return CombSortWith<3>(ui, keys, direction);
    default: return CombSortWith<4>(ui, keys, direction);
  }
}

namespace {

// The old machine numbered the places of its order in 16 bits.
constexpr int64_t kCombSortSlots = 65535;

}  // namespace

// Its bytes, zeros after them up to the field's length, then its length: bytes compare in
// order and a key that is the beginning of another comes first. All of it turned over
// (each byte 255 - b) for descending.
void EncodeSortKey(std::string_view key, size_t stride, int direction, std::string& out) {
  out.assign(stride + 2, '\0');
  std::memcpy(out.data(), key.data(), std::min(key.size(), stride));
  out[stride] = static_cast<char>(key.size() >> 8);
  out[stride + 1] = static_cast<char>(key.size() & 0xFF);
  if (direction == 1)
    for (char& c : out) c = static_cast<char>(255 - static_cast<unsigned char>(c));
}

namespace {

std::string_view Number32(uint32_t n, char (&bytes)[4]) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(n >> (24 - 8 * i));
  return {bytes, 4};
}

uint32_t Number32(std::string_view bytes) {
  uint32_t n = 0;
  for (int i = 0; i < 4; ++i) n = n << 8 | static_cast<unsigned char>(bytes[static_cast<size_t>(i)]);
  return n;
}

// Reads the slots in file order, one look for ESC before each, handing each record to
// `take` (false from it stops the reading: a file error). Returns the slots read.
template <class Take>
int64_t ReadSlots(Ui& ui, CardData& data, int64_t slots, Take&& take, bool& failed) {
  RecordScan scan;
  std::string_view record;
  StartLongWork(ui.console);
  int64_t read = 0;
  failed = false;
  while (read < slots && !EscPressed(ui.console) && NextRecord(ui, data, scan, record)) {
    TakeRecord(data, record);
    ++read;
    if (!take(read)) {
      failed = true;
      break;
    }
  }
  return read;
}

bool Added(Ui& ui, int rc) { return Succeeded(ui, rc); }

// A card larger than the old order: one read, a stable sort by the encoded key.
bool StableOrder(Ui& ui, CardData& data, const CardDef& card, int field, int direction, const CopyPayload& payload,
                 int64_t slots, OrderedCopy& out) {
  const size_t stride = static_cast<size_t>(std::max(card.field[field].length, 0));
  const size_t budget = SortMemoryBudget();
  if (!Added(ui, SortBegin(out.sort, data.name, stride + 2, budget))) return false;
  std::string work, encoded;
  bool failed = false;
  out.count = ReadSlots(ui, data, slots, [&](int64_t slot) {
    EncodeSortKey(SortKey(card, data.record, field, work), stride, direction, encoded);
    return Added(ui, SortAdd(out.sort, encoded, payload(data, slot)));
  }, failed);
  out.limit = out.count;
  Blank(ui, 24, 1, 75);
  if (failed || !Added(ui, SortFinish(out.sort, budget))) return false;
  ShowComparisons(ui, out.sort.comparisons);
  return true;
}

// A card the old machine could sort: the comb sort's order, step for step. The comb sort
// runs on the rank of each key among the card's keys (found by the external sort), which
// compares as the keys do in every step; then the records are read once more and put in
// the places it gave them.
bool CombOrder(Ui& ui, CardData& data, const CardDef& card, int field, int direction, const CopyPayload& payload,
               int64_t slots, OrderedCopy& out) {
  const size_t stride = static_cast<size_t>(std::max(card.field[field].length, 0));
  const size_t budget = SortMemoryBudget();
  ExternalSort keys;
  if (!Added(ui, SortBegin(keys, data.name, stride + 2, budget))) return false;
  std::string work, encoded;
  char number[4];
  bool failed = false;
  const int64_t read = ReadSlots(ui, data, slots, [&](int64_t slot) {
    EncodeSortKey(SortKey(card, data.record, field, work), stride, 0, encoded);
    return Added(ui, SortAdd(keys, encoded, Number32(static_cast<uint32_t>(slot), number)));
  }, failed);
  if (failed || !Added(ui, SortFinish(keys, budget))) return false;
  std::vector<uint32_t> rank(static_cast<size_t>(read) + 1, 0);
  std::string previous;
  uint32_t r = 0;
  SortItem item;
  int rc = kOk;
  for (bool first = true; SortNext(keys, item, rc); first = false) {
    if (first || item.key != previous) ++r;
    previous.assign(item.key);
    rank[Number32(item.payload)] = r;
  }
  SortEnd(keys);
  if (!Added(ui, rc)) return false;
  KeyTable table;
  StartKeyTable(table, 4, read);
  for (int64_t slot = 1; slot <= read; ++slot) AddKey(table, Number32(rank[static_cast<size_t>(slot)], number));
  const std::vector<int64_t> order = CombSort(ui, table, direction);
  std::vector<uint32_t> place(static_cast<size_t>(read) + 1, 0);
  for (size_t i = 0; i < order.size(); ++i) place[static_cast<size_t>(order[i])] = static_cast<uint32_t>(i + 1);
  if (!Added(ui, SortBegin(out.sort, data.name, 4, budget))) return false;
  const int64_t again = ReadSlots(ui, data, read, [&](int64_t slot) {
    return Added(ui, SortAdd(out.sort, Number32(place[static_cast<size_t>(slot)], number), payload(data, slot)));
  }, failed);
  out.count = read;
  // ESC in this second reading: the order is copied up to the first place not read.
  out.limit = read;
  for (int64_t slot = again + 1; slot <= read; ++slot)
    out.limit = std::min<int64_t>(out.limit, place[static_cast<size_t>(slot)] - 1);
  return !failed && Added(ui, SortFinish(out.sort, budget));
}

}  // namespace

bool SortForCopy(Ui& ui, CardData& data, const CardDef& card, int field, int direction, const CopyPayload& payload,
                 OrderedCopy& out) {
  PrintAt(ui, 24, 1, Sjis("ソートキー読み込み中"));
  const int64_t length = data.recordLength;
  const int64_t slots = length > 0 ? data.length / length : 0;
  if (slots <= kCombSortSlots) return CombOrder(ui, data, card, field, direction, payload, slots, out);
  return StableOrder(ui, data, card, field, direction, payload, slots, out);
}
