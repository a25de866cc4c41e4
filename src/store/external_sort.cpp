#include "store/external_sort.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// Where an item of the block stands, with the first sixteen bytes of its key as two numbers,
// so that most comparisons are of integers: a key of codes or numbers shares its first bytes
// with many others.
struct Ref {
  KeyWords words;
  uint64_t offset;
};

constexpr size_t kLengthBytes = sizeof(uint32_t);
// A run is read back a window at a time; windows smaller than this would cost a system call
// for a few records.
constexpr size_t kLeastWindow = 16 * 1024;
// Runs are written from a buffer of this size.
constexpr size_t kWriteBuffer = 256 * 1024;

uint64_t Word(const char* key, size_t keyBytes, size_t from) {
  uint64_t p = 0;
  for (size_t i = from; i < from + 8; ++i) p = p << 8 | (i < keyBytes ? static_cast<unsigned char>(key[i]) : 0u);
  return p;
}

KeyWords WordsOf(const char* key, size_t keyBytes) { return {Word(key, keyBytes, 0), Word(key, keyBytes, 8)}; }

// -1, 0 or 1 as key a is before, equal to or after key b.
int CompareKeys(const KeyWords& wa, const char* a, const KeyWords& wb, const char* b, size_t keyBytes) {
  if (wa.high != wb.high) return wa.high < wb.high ? -1 : 1;
  if (wa.low != wb.low) return wa.low < wb.low ? -1 : 1;
  return keyBytes > 16 ? std::memcmp(a + 16, b + 16, keyBytes - 16) : 0;
}

// The references stand below the end of the block, the newest lowest.
Ref* Refs(ExternalSort& s) { return reinterpret_cast<Ref*>(s.block.get() + s.budget) - s.refs; }

// A reference takes twice its size of the budget: the other half is the room the sort of the
// references moves them through, between the items and the references.
constexpr size_t kRefCost = 2 * sizeof(Ref);
constexpr size_t kAlign = alignof(Ref);

bool Fits(const ExternalSort& s, size_t bytes) { return s.used + bytes + (s.refs + 1) * kRefCost + kAlign <= s.budget; }

unsigned ByteOf(const KeyWords& w, int b) {
  return static_cast<unsigned>(((b < 8 ? w.high : w.low) >> (8 * (7 - (b & 7)))) & 0xFF);
}

// Sorts the references by key, equal keys in the order their items came: by the key's first
// sixteen bytes a byte at a time from the last (each step keeps the order of the one before,
// and bytes that are the same in every key take no step), then by the rest of the key
// among references whose first sixteen bytes agree.
void SortRefs(ExternalSort& s) {
  const size_t n = s.refs;
  Ref* refs = Refs(s);
  std::reverse(refs, refs + n);  // in the order the items came
  const auto room = (reinterpret_cast<uintptr_t>(s.block.get()) + s.used + kAlign - 1) / kAlign * kAlign;
  Ref* other = reinterpret_cast<Ref*>(room);
  std::vector<std::array<size_t, 256>> counts(16);
  for (size_t i = 0; i < n; ++i)
    for (int b = 0; b < 16; ++b) ++counts[static_cast<size_t>(b)][ByteOf(refs[i].words, b)];
  Ref* from = refs;
  Ref* to = other;
  for (int b = 15; b >= 0; --b) {
    std::array<size_t, 256>& c = counts[static_cast<size_t>(b)];
    if (std::find(c.begin(), c.end(), n) != c.end()) continue;
    size_t at = 0;
    for (size_t& k : c) at += std::exchange(k, at);
    for (size_t i = 0; i < n; ++i) to[c[ByteOf(from[i].words, b)]++] = from[i];
    std::swap(from, to);
  }
  if (from != refs) std::memcpy(static_cast<void*>(refs), from, n * sizeof(Ref));
  if (s.keyBytes <= 16) return;
  const char* base = s.block.get();
  const size_t keyBytes = s.keyBytes;
  int64_t comparisons = 0;
  for (size_t i = 0; i < n;) {
    size_t j = i + 1;
    while (j < n && refs[j].words.high == refs[i].words.high && refs[j].words.low == refs[i].words.low) ++j;
    // The offsets grow with the order in which the items came.
    if (j - i > 1)
      std::sort(refs + i, refs + j, [base, keyBytes, &comparisons](const Ref& a, const Ref& b) {
        ++comparisons;
        const int c = std::memcmp(base + a.offset + 16, base + b.offset + 16, keyBytes - 16);
        return c != 0 ? c < 0 : a.offset < b.offset;
      });
    i = j;
  }
  s.comparisons += comparisons;
}

SortItem ItemAt(const ExternalSort& s, const char* at) {
  uint32_t length = 0;
  std::memcpy(&length, at + s.keyBytes, kLengthBytes);
  return {std::string_view(at, s.keyBytes), std::string_view(at + s.keyBytes + kLengthBytes, length)};
}

size_t ItemBytes(const ExternalSort& s, const SortItem& item) { return s.keyBytes + kLengthBytes + item.payload.size(); }

// Writes `bytes` at the end of the scratch file through the buffer (an empty view flushes it).
int Emit(ExternalSort& s, std::string& buffer, std::string_view bytes) {
  if (!bytes.empty() && buffer.size() + bytes.size() <= kWriteBuffer) {
    buffer.append(bytes);
    return kOk;
  }
  if (!buffer.empty()) {
    const int rc = FileWriteAt(s.scratch, s.scratchEnd, buffer.data(), buffer.size());
    if (rc != kOk) return rc;
    s.scratchEnd += static_cast<int64_t>(buffer.size());
    buffer.clear();
  }
  if (bytes.size() > kWriteBuffer) {
    const int rc = FileWriteAt(s.scratch, s.scratchEnd, bytes.data(), bytes.size());
    if (rc != kOk) return rc;
    s.scratchEnd += static_cast<int64_t>(bytes.size());
  } else {
    buffer.append(bytes);
  }
  return kOk;
}

int OpenScratch(ExternalSort& s) { return FileIsOpen(s.scratch) ? kOk : ScratchFileBeside(s.scratch, s.beside); }

// The items in memory, sorted, as the next run.
int Spill(ExternalSort& s) {
  if (s.refs == 0) return kOk;
  int rc = OpenScratch(s);
  if (rc != kOk) return rc;
  SortRefs(s);
  SortRun run{s.scratchEnd, 0};
  std::string buffer;
  buffer.reserve(kWriteBuffer);
  const Ref* r = Refs(s);
  for (size_t k = 0; k < s.refs && rc == kOk; ++k) {
    const char* at = s.block.get() + r[k].offset;
    rc = Emit(s, buffer, std::string_view(at, ItemBytes(s, ItemAt(s, at))));
  }
  if (rc == kOk) rc = Emit(s, buffer, {});
  if (rc != kOk) return rc;
  run.end = s.scratchEnd;
  s.runs.push_back(run);
  ++s.spills;
  s.used = s.refs = 0;
  return kOk;
}

// Makes the reader's window hold `need` bytes from `at` on, as far as the run has them.
int Fill(ExternalSort& s, SortRunReader& r, size_t need) {
  if (r.fill - r.at >= need) return kOk;
  std::memmove(r.window.data(), r.window.data() + r.at, r.fill - r.at);
  r.fill -= r.at;
  r.at = 0;
  const size_t room = r.window.size() - r.fill;
  const size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(room), r.run.end - r.next));
  if (want == 0) return kOk;
  size_t got = 0;
  const int rc = FileReadAt(s.scratch, r.next, r.window.data() + r.fill, want, got);
  if (rc != kOk) return rc;
  if (got < want) return kDeviceIo;  // the file is shorter than what was written to it
  r.next += static_cast<int64_t>(got);
  r.fill += got;
  // Every byte of a run is read once: what the window holds now, the file need not.
  GiveBackRead(s.scratch, r.kept, r.next);
  return kOk;
}

// The reader's next item into r.item; false at the end of its run or after an error.
bool LoadItem(ExternalSort& s, SortRunReader& r, int& rc) {
  rc = Fill(s, r, s.keyBytes + kLengthBytes);
  if (rc != kOk || r.fill - r.at < s.keyBytes + kLengthBytes) return false;
  uint32_t length = 0;
  std::memcpy(&length, r.window.data() + r.at + s.keyBytes, kLengthBytes);
  const size_t bytes = s.keyBytes + kLengthBytes + length;
  rc = Fill(s, r, bytes);
  if (rc == kOk && r.fill - r.at < bytes) rc = kDeviceIo;
  if (rc != kOk) return false;
  r.item = ItemAt(s, r.window.data() + r.at);
  r.words = WordsOf(r.item.key.data(), s.keyBytes);
  r.at += bytes;
  return true;
}

// A merge of runs: a reader a run, and a tree of losers over them. Each node keeps the
// reader that lost the match played there; the winner of all, the reader with the smallest
// key (of equal keys the earlier run's, which took its items in first), stands at the top.
// The next item takes one match a level, against the losers on its reader's way up.
struct Merge {
  std::vector<SortRunReader>& readers;
  std::vector<uint32_t>& tree;  // [0] the winner, [1 ... k - 1] the losers
};

// Whether reader a's item comes before reader b's; a reader at its end comes after all.
bool Before(ExternalSort& s, const Merge& m, uint32_t a, uint32_t b) {
  const SortRunReader &x = m.readers[a], &y = m.readers[b];
  if (x.done || y.done) return x.done == y.done ? a < b : y.done;
  ++s.comparisons;
  const int c = CompareKeys(x.words, x.item.key.data(), y.words, y.item.key.data(), s.keyBytes);
  return c != 0 ? c < 0 : a < b;
}

// Reader r has moved on: its new item plays its way up from its leaf.
void Replay(ExternalSort& s, Merge& m, uint32_t r) {
  const size_t k = m.readers.size();
  uint32_t winner = r;
  for (size_t node = (k + r) / 2; node >= 1; node /= 2)
    if (Before(s, m, m.tree[node], winner)) std::swap(m.tree[node], winner);
  m.tree[0] = winner;
}

int StartMerge(ExternalSort& s, Merge& m, const std::vector<SortRun>& runs, size_t window) {
  m.readers.clear();
  m.readers.resize(runs.size());
  for (size_t k = 0; k < runs.size(); ++k) {
    SortRunReader& r = m.readers[k];
    r.run = runs[k];
    r.next = r.kept = r.run.start;
    r.window.resize(window);
    r.at = r.fill = 0;
    int rc = kOk;
    r.done = !LoadItem(s, r, rc);
    if (rc != kOk) return rc;
  }
  // The matches played from the leaves (node k + i is reader i) up to the top.
  const size_t k = runs.size();
  m.tree.assign(std::max<size_t>(k, 1), 0);
  std::vector<uint32_t> winners(2 * k);
  for (size_t i = 0; i < k; ++i) winners[k + i] = static_cast<uint32_t>(i);
  for (size_t node = k; node-- > 1;) {
    const uint32_t a = winners[2 * node], b = winners[2 * node + 1];
    const bool first = Before(s, m, a, b);
    winners[node] = first ? a : b;
    m.tree[node] = first ? b : a;
  }
  m.tree[0] = k > 1 ? winners[1] : 0;
  return kOk;
}

// The next item of the merge. The item given out last is the winner's until this call
// moves its reader on (which may move the bytes it points to).
bool NextMerged(ExternalSort& s, Merge& m, bool& advance, SortItem& item, int& rc) {
  rc = kOk;
  if (m.readers.empty()) return false;
  if (advance) {
    const uint32_t w = m.tree[0];
    SortRunReader& r = m.readers[w];
    r.done = !LoadItem(s, r, rc);
    if (rc != kOk) return false;
    Replay(s, m, w);
  }
  advance = false;
  const SortRunReader& top = m.readers[m.tree[0]];
  if (top.done) return false;
  item = top.item;
  advance = true;
  return true;
}

size_t WindowFloor(const ExternalSort& s) { return std::max(s.largest, kLeastWindow); }

// While there are more runs than the reading memory can have windows for, the first ones
// are merged into one, which takes their place at the front.
int NarrowRuns(ExternalSort& s, size_t readBudget) {
  const size_t fanIn = std::max<size_t>(2, readBudget / WindowFloor(s));
  while (s.runs.size() > fanIn) {
    std::vector<SortRun> group(s.runs.begin(), s.runs.begin() + static_cast<std::ptrdiff_t>(fanIn));
    std::vector<SortRunReader> readers;
    std::vector<uint32_t> tree;
    Merge m{readers, tree};
    int rc = StartMerge(s, m, group, std::max(WindowFloor(s), readBudget / fanIn));
    if (rc != kOk) return rc;
    SortRun merged{s.scratchEnd, 0};
    std::string buffer;
    buffer.reserve(kWriteBuffer);
    bool advance = false;
    SortItem item;
    while (NextMerged(s, m, advance, item, rc)) {
      // An item's bytes lie together in its reader's window: key, length, payload.
      rc = Emit(s, buffer, std::string_view(item.key.data(), ItemBytes(s, item)));
      if (rc != kOk) return rc;
    }
    if (rc == kOk) rc = Emit(s, buffer, {});
    if (rc != kOk) return rc;
    merged.end = s.scratchEnd;
    s.runs.erase(s.runs.begin(), s.runs.begin() + static_cast<std::ptrdiff_t>(fanIn));
    s.runs.insert(s.runs.begin(), merged);
  }
  return kOk;
}

}  // namespace

size_t SortMemoryBudget() {
  constexpr size_t kDefault = size_t{32} << 20, kLeast = 4096;
  const char* setting = std::getenv("TOMOSU_SORT_MEMORY");
  if (setting == nullptr) return kDefault;
  char* end = nullptr;
  const unsigned long long n = std::strtoull(setting, &end, 10);
  // Megabytes, or kilobytes with a K after the number.
  const bool kilobytes = end != setting && (*end == 'K' || *end == 'k');
  if (end == setting || n == 0 || (*end != '\0' && !kilobytes)) return kDefault;
  return std::max<size_t>(kLeast, static_cast<size_t>(n) << (kilobytes ? 10 : 20));
}

int SortBegin(ExternalSort& s, std::string_view beside, size_t keyBytes, size_t budget) {
  SortEnd(s);
  s.beside.assign(beside);
  s.keyBytes = keyBytes;
  s.budget = std::max<size_t>(budget, 2 * sizeof(Ref)) / sizeof(Ref) * sizeof(Ref);
  // Pages of the block that are never written are never taken from the system.
  s.block.reset(new char[s.budget]);
  return kOk;
}

int SortAdd(ExternalSort& s, std::string_view key, std::string_view payload) {
  const size_t bytes = s.keyBytes + kLengthBytes + payload.size();
  if (!Fits(s, bytes)) {
    const int rc = Spill(s);
    if (rc != kOk) return rc;
    // An item larger than the whole budget still goes: the block grows to hold it alone.
    if (!Fits(s, bytes)) {
      s.budget = (bytes + kRefCost + 2 * kAlign) / sizeof(Ref) * sizeof(Ref) + sizeof(Ref);
      s.block.reset(new char[s.budget]);
    }
  }
  char* at = s.block.get() + s.used;
  std::memcpy(at, key.data(), s.keyBytes);
  const auto length = static_cast<uint32_t>(payload.size());
  std::memcpy(at + s.keyBytes, &length, kLengthBytes);
  if (!payload.empty()) std::memcpy(at + s.keyBytes + kLengthBytes, payload.data(), payload.size());
  ++s.refs;
  Refs(s)[0] = Ref{WordsOf(at, s.keyBytes), s.used};
  s.used += bytes;
  s.largest = std::max(s.largest, bytes);
  ++s.count;
  return kOk;
}

int SortFinish(ExternalSort& s, size_t readBudget) {
  s.nextRef = 0;
  s.advance = false;
  if (s.runs.empty() && s.used + s.refs * kRefCost <= readBudget) {
    SortRefs(s);
    s.merging = false;
    return kOk;
  }
  int rc = Spill(s);
  if (rc != kOk) return rc;
  s.block.reset();
  s.merging = true;
  rc = NarrowRuns(s, readBudget);
  if (rc != kOk) return rc;
  Merge m{s.readers, s.tree};
  return StartMerge(s, m, s.runs, std::max(WindowFloor(s), readBudget / std::max<size_t>(1, s.runs.size())));
}

bool SortNext(ExternalSort& s, SortItem& item, int& rc) {
  rc = kOk;
  if (!s.merging) {
    if (s.nextRef >= s.refs) return false;
    item = ItemAt(s, s.block.get() + Refs(s)[s.nextRef++].offset);
    return true;
  }
  Merge m{s.readers, s.tree};
  return NextMerged(s, m, s.advance, item, rc);
}

void SortEnd(ExternalSort& s) {
  s.block.reset();
  s.used = s.refs = s.largest = 0;
  s.count = s.comparisons = 0;
  FileClose(s.scratch);
  s.scratchEnd = 0;
  s.runs.clear();
  s.spills = 0;
  s.merging = false;
  s.nextRef = 0;
  s.readers.clear();
  s.tree.clear();
  s.advance = false;
}
