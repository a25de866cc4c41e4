// The skip search of the scan: where in a window of many records the anchor character of
// the search text (in any of its raw forms) stands, followed by a form of the character
// after it. It runs over the whole read window at once, 32 places per step where the CPU
// has AVX2; most steps end after the test for the anchor's own forms.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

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
// to go on (past the place, or n to stop).
template <class OnHit>
void ScanAnchorsScalar(const AnchorFilter& a, const unsigned char* p, size_t from, size_t n, OnHit& onHit) {
  for (size_t i = from; i < n;) i = AnchorAt(a, p + i) ? onHit(i) : i + 1;
}

#if defined(__x86_64__)
// One character's forms as vectors; a form the character lacks has an all-zero switch.
struct FormLanes {
  __m256i single0, single1, singleOn, lead0, lead1, trail0, trail1, doubleOn;
};

__attribute__((target("avx2"))) FormLanes Lanes(const CharForms& f) {
  const __m256i on = _mm256_set1_epi8(-1), off = _mm256_setzero_si256();
  return {_mm256_set1_epi8(static_cast<char>(f.single[0])), _mm256_set1_epi8(static_cast<char>(f.single[1])),
          f.hasSingle ? on : off, _mm256_set1_epi8(static_cast<char>(f.lead[0])),
          _mm256_set1_epi8(static_cast<char>(f.lead[1])), _mm256_set1_epi8(static_cast<char>(f.trail[0])), _mm256_set1_epi8(static_cast<char>(f.trail[1])),
          f.hasDouble ? on : off};
}

__attribute__((target("avx2"))) inline __m256i SingleLanes(const FormLanes& f, __m256i v) {
  return _mm256_and_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, f.single0), _mm256_cmpeq_epi8(v, f.single1)),
                          f.singleOn);
}

__attribute__((target("avx2"))) inline __m256i DoubleLanes(const FormLanes& f, __m256i v, __m256i after) {
  const __m256i pair0 = _mm256_and_si256(_mm256_cmpeq_epi8(v, f.lead0), _mm256_cmpeq_epi8(after, f.trail0));
  const __m256i pair1 = _mm256_and_si256(_mm256_cmpeq_epi8(v, f.lead1), _mm256_cmpeq_epi8(after, f.trail1));
  return _mm256_and_si256(_mm256_or_si256(pair0, pair1), f.doubleOn);
}

// The key bytes of the anchor as vectors, each with its offset into a form.
template <int kKeys>
struct KeyLanes {
  __m256i byte[kKeys > 0 ? kKeys : 1];
  size_t offset[kKeys > 0 ? kKeys : 1];
};

template <int kKeys>
__attribute__((target("avx2"))) KeyLanes<kKeys> Keys(const AnchorFilter& a) {
  KeyLanes<kKeys> k{};
  for (int j = 0; j < kKeys; ++j) {
    k.byte[j] = _mm256_set1_epi8(static_cast<char>(a.key[j]));
    k.offset[j] = a.keyOffset[j];
  }
  return k;
}

// Which of the 32 places from q may begin a form of the anchor, by its key bytes alone.
template <int kKeys>
__attribute__((target("avx2"))) inline __m256i KeyHits(const KeyLanes<kKeys>& k, const unsigned char* q) {
  __m256i hit = _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + k.offset[0])), k.byte[0]);
  for (int j = 1; j < kKeys; ++j)
    hit = _mm256_or_si256(
        hit, _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + k.offset[j])), k.byte[j]));
  return hit;
}

// One copy for each kind of neighbour and number of keys, so that the loop keeps only the
// vectors it needs. The loop passes over 64 places at a time while none holds a key byte,
// which costs what memchr costs; only the rest take the test of the forms.
template <Neighbour kSide, int kKeys, class OnHit>
__attribute__((target("avx2"))) void ScanAnchorsAvx2(const AnchorFilter& a, const unsigned char* p, size_t from,
                                                     size_t n, OnHit& onHit) {
  const FormLanes first = Lanes(a.first), other = Lanes(a.other);
  const KeyLanes<kKeys> keys = Keys<kKeys>(a);
  for (size_t i = from; i < n;) {
    if (kKeys > 0 && i + 64 <= n) {
      const __m256i keyed = _mm256_or_si256(KeyHits(keys, p + i), KeyHits(keys, p + i + 32));
      if (_mm256_testz_si256(keyed, keyed)) {
        i += 64;
        continue;
      }
    }
    const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 1));
    const __m256i single = SingleLanes(first, v0);
    const __m256i twin = DoubleLanes(first, v0, v1);
    __m256i hit = _mm256_or_si256(single, twin);
    if (_mm256_testz_si256(hit, hit)) {
      i += 32;
      continue;
    }
    if constexpr (kSide == Neighbour::Next) {
      const __m256i v2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 2));
      const __m256i v3 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 3));
      const __m256i after1 = _mm256_or_si256(SingleLanes(other, v1), DoubleLanes(other, v1, v2));
      const __m256i after2 = _mm256_or_si256(SingleLanes(other, v2), DoubleLanes(other, v2, v3));
      hit = _mm256_or_si256(_mm256_and_si256(single, after1), _mm256_and_si256(twin, after2));
    } else if constexpr (kSide == Neighbour::Previous) {
      const __m256i before1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i - 1));
      const __m256i before2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i - 2));
      hit = _mm256_and_si256(hit, _mm256_or_si256(SingleLanes(other, before1), DoubleLanes(other, before2, before1)));
    }
    uint32_t bits = static_cast<uint32_t>(_mm256_movemask_epi8(hit));
    if (n - i < 32) bits &= (1u << (n - i)) - 1;
    const size_t base = i;
    i += 32;
    while (bits != 0) {
      const size_t resume = onHit(base + static_cast<size_t>(__builtin_ctz(bits)));
      if (resume >= base + 32) {
        i = resume;
        break;
      }
      bits &= ~0u << (resume - base);
    }
  }
}

// Three probes of the needle: its first and last byte and the one between them that differs
// most from its neighbours' values (a rare digit of a code rather than its common letter).
__attribute__((target("avx2"))) bool FindBytesAvx2(const unsigned char* h, size_t n, const unsigned char* s,
                                                   size_t m, size_t from, size_t& done) {
  const size_t last = m - 1;
  size_t middle = m / 2;
  for (size_t k = 1; k < last; ++k)
    if (s[k] != s[0] && s[k] != s[last]) middle = k;
  const __m256i p0 = _mm256_set1_epi8(static_cast<char>(s[0])), p1 = _mm256_set1_epi8(static_cast<char>(s[middle])),
                p2 = _mm256_set1_epi8(static_cast<char>(s[last]));
  size_t i = from;
  for (; i + last + 32 <= n; i += 32) {
    __m256i hit = _mm256_and_si256(
        _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(h + i)), p0),
        _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(h + i + last)), p2));
    hit = _mm256_and_si256(hit, _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(h + i + middle)), p1));
    for (uint32_t bits = static_cast<uint32_t>(_mm256_movemask_epi8(hit)); bits != 0; bits &= bits - 1) {
      const size_t at = i + static_cast<size_t>(__builtin_ctz(bits));
      if (std::memcmp(h + at + 1, s + 1, m - 2) == 0) {
        done = at;
        return true;
      }
    }
  }
  done = i;
  return false;
}

template <Neighbour kSide, class OnHit>
void ScanAnchorsKeyed(const AnchorFilter& a, const unsigned char* p, size_t from, size_t n, OnHit& onHit) {
  switch (a.keyCount) {
    case 1: return ScanAnchorsAvx2<kSide, 1>(a, p, from, n, onHit);
    case 2: return ScanAnchorsAvx2<kSide, 2>(a, p, from, n, onHit);
    default: return ScanAnchorsAvx2<kSide, 0>(a, p, from, n, onHit);
  }
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// Whether any key byte stands in [from, n) at its offset, looked for from the end: the read
// that filled the window has just written its last part, which is still in the cache.
template <int kKeys>
__attribute__((target("avx2"))) bool AnyKeyFromTheEnd(const AnchorFilter& a, const unsigned char* p, size_t from,
                                                      size_t n) {
  const KeyLanes<kKeys> keys = Keys<kKeys>(a);
  size_t i = n;
  for (; i >= from + 128; i -= 128) {
    const unsigned char* q = p + i - 128;
    const __m256i keyed = _mm256_or_si256(_mm256_or_si256(KeyHits(keys, q), KeyHits(keys, q + 32)),
                                          _mm256_or_si256(KeyHits(keys, q + 64), KeyHits(keys, q + 96)));
    if (!_mm256_testz_si256(keyed, keyed)) return true;
  }
  for (size_t k = from; k < i; ++k)
    for (int j = 0; j < kKeys; ++j)
      if (p[k + a.keyOffset[j]] == a.key[j]) return true;
  return false;
}
#endif

// False only when no form of the anchor can stand in [from, n): most windows of a search
// for a text that no record holds are passed over by this one look.
bool MayHoldAnchor(const AnchorFilter& a, const unsigned char* p, size_t from, size_t n) {
#if defined(__x86_64__)
  if (HasAvx2()) {
    if (a.keyCount == 1) return AnyKeyFromTheEnd<1>(a, p, from, n);
    if (a.keyCount == 2) return AnyKeyFromTheEnd<2>(a, p, from, n);
  }
#else
  (void)a, (void)p, (void)from, (void)n;
#endif
  return true;
}

}  // namespace

size_t FindBytes(std::string_view hay, std::string_view needle, size_t from) {
  if (from > hay.size()) return std::string_view::npos;
#if defined(__x86_64__)
  if (needle.size() >= 3 && HasAvx2()) {
    size_t at = 0;
    if (FindBytesAvx2(reinterpret_cast<const unsigned char*>(hay.data()), hay.size(),
                      reinterpret_cast<const unsigned char*>(needle.data()), needle.size(), from, at))
      return at;
    from = at;  // the rest, shorter than one step, the plain way
  }
#endif
  return hay.find(needle, from);
}

template <class OnHit>
void ScanAnchors(const AnchorFilter& filter, const unsigned char* bytes, size_t from, size_t n, OnHit&& onHit) {
#if defined(__x86_64__)
  if (HasAvx2()) {
    switch (filter.neighbour) {
      case Neighbour::None: return ScanAnchorsKeyed<Neighbour::None>(filter, bytes, from, n, onHit);
      case Neighbour::Next: return ScanAnchorsKeyed<Neighbour::Next>(filter, bytes, from, n, onHit);
      case Neighbour::Previous: return ScanAnchorsKeyed<Neighbour::Previous>(filter, bytes, from, n, onHit);
    }
  }
#endif
  ScanAnchorsScalar(filter, bytes, from, n, onHit);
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
