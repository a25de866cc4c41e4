// The skip search of the scan: where in a window of many records the anchor character of
// the search text (in any of its raw forms) stands, followed by a form of the character
// after it. It runs over the whole read window at once, 32 places per step where the CPU
// has AVX2, 16 with SSE2 (every x86-64 has it), one at a time elsewhere; most steps end
// after the test for the anchor's own forms.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/sjis.h"
#include "store/match.h"
#include "store/scan_window.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

inline bool Single(const CharForms& f, unsigned char b) { return f.hasSingle && (b == f.single[0] || b == f.single[1]); }

inline bool Double(const CharForms& f, const unsigned char* q) {
  return f.hasDouble && ((q[0] == f.lead[0] && q[1] == f.trail[0]) || (q[0] == f.lead[1] && q[1] == f.trail[1]));
}

inline bool FormAt(const CharForms& f, const unsigned char* q) { return Single(f, q[0]) || Double(f, q); }

inline bool FormEndsAt(const CharForms& f, const unsigned char* q) { return Single(f, q[-1]) || Double(f, q - 2); }

inline bool AnchorAt(const AnchorFilter& a, const unsigned char* q) {
  switch (a.neighbour) {
    case Neighbour::Next:
      return (Single(a.first, q[0]) && FormAt(a.other, q + 1)) || (Double(a.first, q) && FormAt(a.other, q + 2));
    case Neighbour::Previous: return FormAt(a.first, q) && FormEndsAt(a.other, q);
    case Neighbour::None: break;
  }
  return FormAt(a.first, q);
}

// Calls onHit with every place of the anchor in [from, n), in order; onHit answers where
// to go on (past the place, or n to stop). With key bytes, only the places where one
// stands are tested, found by memchr, which the C library runs on the vector unit of
// whatever processor it is built for.
template <class OnHit>
void ScanAnchorsScalar(const AnchorFilter& a, const unsigned char* p, size_t from, size_t n, OnHit& onHit) {
  if (a.keyCount == 0) {
    for (size_t i = from; i < n;) i = AnchorAt(a, p + i) ? onHit(i) : i + 1;
    return;
  }
  // The next place at or after i where key j stands, for each key.
  std::array<size_t, 4> next{};
  std::array<bool, 4> known{};
  for (size_t i = from; i < n;) {
    size_t place = n;
    for (int j = 0; j < a.keyCount; ++j) {
      const size_t offset = a.keyOffset[static_cast<size_t>(j)];
      if (!known[static_cast<size_t>(j)] || next[static_cast<size_t>(j)] < i) {
        const void* hit = std::memchr(p + i + offset, a.key[static_cast<size_t>(j)], n - i);
        next[static_cast<size_t>(j)] = hit ? static_cast<size_t>(static_cast<const unsigned char*>(hit) - p) - offset : n;
        known[static_cast<size_t>(j)] = true;
      }
      place = std::min(place, next[static_cast<size_t>(j)]);
    }
    if (place >= n) return;
    i = AnchorAt(a, p + place) ? onHit(place) : place + 1;
  }
}

#if defined(__x86_64__)
// SSE2, which every x86-64 processor has: 16 places a step.
namespace sse2_lanes {
using V = __m128i;
constexpr size_t kWidth = 16;
inline V Set1(unsigned char b) { return _mm_set1_epi8(static_cast<char>(b)); }
inline V Load(const unsigned char* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
inline V Eq(V a, V b) { return _mm_cmpeq_epi8(a, b); }
inline V And(V a, V b) { return _mm_and_si128(a, b); }
inline V Or(V a, V b) { return _mm_or_si128(a, b); }
inline V Zero() { return _mm_setzero_si128(); }
inline V Ones() { return _mm_set1_epi8(-1); }
inline uint32_t Bits(V v) { return static_cast<uint32_t>(_mm_movemask_epi8(v)); }
inline bool None(V v) { return Bits(v) == 0; }
#include "store/anchor_lanes.inc"
}  // namespace sse2_lanes

// AVX2, where the processor has it: 32 places a step. Each function of these lanes is
// compiled for it (g++ and clang spell that differently), and called only when the
// processor says it has AVX2.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace avx2_lanes {
using V = __m256i;
constexpr size_t kWidth = 32;
inline V Set1(unsigned char b) { return _mm256_set1_epi8(static_cast<char>(b)); }
inline V Load(const unsigned char* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
inline V Eq(V a, V b) { return _mm256_cmpeq_epi8(a, b); }
inline V And(V a, V b) { return _mm256_and_si256(a, b); }
inline V Or(V a, V b) { return _mm256_or_si256(a, b); }
inline V Zero() { return _mm256_setzero_si256(); }
inline V Ones() { return _mm256_set1_epi8(-1); }
inline uint32_t Bits(V v) { return static_cast<uint32_t>(_mm256_movemask_epi8(v)); }
inline bool None(V v) { return _mm256_testz_si256(v, v) != 0; }
#include "store/anchor_lanes.inc"
}  // namespace avx2_lanes
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif

ScanLanes& LanesInUse() {
  static ScanLanes lanes = BestScanLanes();
  return lanes;
}

// False only when no form of the anchor can stand in [from, n): most windows of a search
// for a text that no record holds are passed over by this one look.
bool MayHoldAnchor(const AnchorFilter& a, const unsigned char* p, size_t from, size_t n) {
  switch (LanesInUse()) {
#if defined(__x86_64__)
    case ScanLanes::Avx2: return avx2_lanes::MayHoldAnchor(a, p, from, n);
    case ScanLanes::Sse2: return sse2_lanes::MayHoldAnchor(a, p, from, n);
#endif
    default: return true;
  }
}

template <class OnHit>
void ScanAnchors(const AnchorFilter& filter, const unsigned char* bytes, size_t from, size_t n, OnHit&& onHit) {
  switch (LanesInUse()) {
#if defined(__x86_64__)
    case ScanLanes::Avx2: return avx2_lanes::ScanAnchors(filter, bytes, from, n, onHit);
    case ScanLanes::Sse2: return sse2_lanes::ScanAnchors(filter, bytes, from, n, onHit);
#endif
    default: return ScanAnchorsScalar(filter, bytes, from, n, onHit);
  }
}

}  // namespace

ScanLanes BestScanLanes() {
#if defined(__x86_64__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? ScanLanes::Avx2 : ScanLanes::Sse2;
#else
  return ScanLanes::Bytes;
#endif
}

ScanLanes SwapScanLanes(ScanLanes lanes) { return std::exchange(LanesInUse(), lanes); }

size_t FindBytes(std::string_view hay, std::string_view needle, size_t from) {
  if (from > hay.size()) return std::string_view::npos;
#if defined(__x86_64__)
  if (needle.size() >= 3 && LanesInUse() != ScanLanes::Bytes) {
    const auto* h = reinterpret_cast<const unsigned char*>(hay.data());
    const auto* s = reinterpret_cast<const unsigned char*>(needle.data());
    size_t at = 0;
    const bool found = LanesInUse() == ScanLanes::Avx2 ? avx2_lanes::FindBytes(h, hay.size(), s, needle.size(), from, at)
                                                        : sse2_lanes::FindBytes(h, hay.size(), s, needle.size(), from, at);
    if (found) return at;
    from = at;  // the rest, shorter than one step, the plain way
  }
#endif
  return hay.find(needle, from);
}

bool AnchorStandsAt(const AnchorFilter& filter, const unsigned char* at) { return AnchorAt(filter, at); }

size_t NextAnchor(const AnchorFilter& filter, const unsigned char* bytes, size_t from, size_t n) {
  size_t found = n;
  ScanAnchors(filter, bytes, from, n, [&](size_t at) {
    found = at;
    return n;
  });
  return found;
}

namespace {

// How many key bytes of the filter's anchor the sample holds.
size_t KeyBytesSeen(const AnchorFilter& f) {
  size_t keyed = 0;
  for (int j = 0; j < f.keyCount; ++j) keyed += f.seen[f.key[j]];
  return keyed;
}

// The look by key bytes pays where most stretches of 64 places hold none of them; where
// they are common (blanks, digits, the first bytes of kana) it only adds to every step.
// (An anchor of more than two forms, a Latin letter, has no keys: their look would cost
// as much as the test of the forms.)
bool KeysPay(size_t keyed, size_t n) { return keyed < n / 128; }

}  // namespace

void ChooseAnchor(AnchorFilter& filter, const unsigned char* sample, size_t n) {
  filter.sampled = true;
  if (!filter.usable) return;
  filter.seen.fill(0);
  for (size_t i = 0; i < n; ++i) ++filter.seen[sample[i]];
  // In units of the look by key bytes at 64 places: the test of the forms at 32 places
  // costs one, three more when one of the anchor's own forms stands there; each place that
  // passes the whole test costs ten, the check of the text.
  const size_t m = filter.forms.size();
  size_t bestScore = SIZE_MAX, best = 0;
  Neighbour bestNeighbour = Neighbour::None;
  AnchorFilter f = filter;
  for (size_t k = 0; k < m; ++k) {
    SetAnchor(f, k, Neighbour::None);
    const size_t keyed = KeyBytesSeen(f);
    size_t steps = n / 128 * static_cast<size_t>(1 + f.keyCount) + 4 * keyed;
    if (f.keyCount == 0 || !KeysPay(keyed, n)) {
      f.keyCount = 0;
      size_t step = SIZE_MAX;
      steps = n / 32;
      ScanAnchors(f, sample, 0, n, [&](size_t at) {
        if (at / 32 != step) steps += 3;
        step = at / 32;
        return steps > bestScore ? n : at + 1;
      });
    }
    for (Neighbour side : {Neighbour::None, Neighbour::Next, Neighbour::Previous}) {
      if ((side == Neighbour::Next && k + 1 == m) || (side == Neighbour::Previous && k == 0)) continue;
      SetAnchor(f, k, side);
      if (!KeysPay(keyed, n)) f.keyCount = 0;  // as the steps were counted
      size_t score = steps;
      ScanAnchors(f, sample, 0, n, [&](size_t at) {
        score += 10;
        return score > bestScore ? n : at + 1;
      });
      if (score < bestScore) {
        bestScore = score;
        best = k;
        bestNeighbour = side;
      }
    }
  }
  SetAnchor(filter, best, bestNeighbour);
  if (!KeysPay(KeyBytesSeen(filter), n)) filter.keyCount = 0;
}

namespace {

// A field value is marked when the search text lies inside it. A value that starts and ends
// on character boundaries of the record decodes as the record does, so its matches are
// matches of the record that lie inside it; one whose border cuts a character (a double-byte
// one, or a half-width kana from its voiced mark) is left to the plain test. Only a lead byte
// before a border or a mark after it can cut one, so most borders need one look.
bool BordersOnBoundaries(const std::vector<int>& borders, std::string_view record) {
  for (int border : borders) {
    const auto at = static_cast<size_t>(border);
    const auto before = static_cast<unsigned char>(record[at - 1]), after = static_cast<unsigned char>(record[at]);
    if ((IsLeadByte(before) || (after & 0xFE) == 0xDE) && BoundaryAtOrBefore(record, at) != at) return false;
  }
  return true;
}

}  // namespace

size_t NextCandidateRecord(const SearchPattern& pattern, const ScanWindow& plan, const unsigned char* records,
                           size_t count, size_t length) {
  const AnchorFilter& filter = pattern.filter;
  if (!filter.usable || length == 0 || plan.coverEnd.size() != length + 1) return 0;
  const size_t n = count * length;
  if (!MayHoldAnchor(filter, records, 0, n)) return count;
  const size_t anchor = static_cast<size_t>(filter.anchor);
  const size_t rest = pattern.codes.size() / sizeof(uint16_t) - anchor;  // characters from the anchor on
  const char* const text = reinterpret_cast<const char*>(records);
  const int* const cover = plan.coverEnd.data();
  // The record of the last anchor; before the first one a record ends at byte 0.
  size_t r = SIZE_MAX, recordStart = 0, recordEnd = 0;
  size_t candidate = count;
  // An anchor where a value could hold the text, but no match of the record that lies in a
  // value: a value whose border cuts a character decodes otherwise and may hold one there.
  // The record also needs a match of its own somewhere, which an anchor that no value can
  // hold was not checked for. Then the plain test decides.
  bool unsure = false, matched = false, unchecked = false;
  auto leaveRecord = [&] {
    if (unsure && (matched || unchecked) &&
        !BordersOnBoundaries(plan.valueBorders, std::string_view(text + recordStart, length)))
      candidate = r;
    unsure = matched = unchecked = false;
    return candidate < count;
  };
  ScanAnchors(filter, records, 0, n, [&](size_t at) -> size_t {
    if (at >= recordEnd) {
      if (leaveRecord()) return n;
      // Anchors are met in order, often one a record: the next record needs no division.
      if (at - recordEnd < length) {
        ++r;
        recordStart = recordEnd;
      } else {
        r = at / length;
        recordStart = r * length;
      }
      recordEnd = recordStart + length;
    }
    // A match that has its anchor here, however the bytes before it pair into characters,
    // starts between anchor and 2 * anchor bytes before and goes on for at least one byte a
    // character. A value that holds it starts before it and reaches that far; where none
    // does, no field can be marked through this anchor.
    const size_t offset = at - recordStart;
    if (offset < anchor) return at + 1;
    const size_t last = offset - anchor;
    if (static_cast<size_t>(cover[last]) < offset + rest) {
      unchecked = true;
      return at + 1;
    }
    unsure = true;
    const std::string_view record(text + recordStart, length);
    size_t end = 0;
    for (size_t b = NextMatchAt(pattern, record, BoundaryAtOrBefore(record, offset >= 2 * anchor ? offset - 2 * anchor : 0),
                                last, end);
         b <= last; b = NextMatchAt(pattern, record, b + MatchCharLength(record, b), last, end)) {
      matched = true;
      if (static_cast<size_t>(cover[b]) >= end) {
        candidate = r;
        return n;
      }
    }
    return at + 1;
  });
  if (candidate == count) leaveRecord();
  return candidate;
}
