#include "store/match.h"

#include <cstring>
#include <vector>

#include "platform/sjis.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Every character becomes one 16-bit code: a double-byte character its two bytes (lead in
// the high half), a single byte its full-width form when it has one and else itself. Codes
// of single bytes stay below 0x100, so they never equal a double-byte character's code.
struct NormalTable {
  std::array<uint16_t, 256> single{};
  // A half-width kana followed by the half-width voiced (0xDE) or semi-voiced (0xDF) mark
  // is one character to a reader: ﾀﾞ is ダ, ﾊﾟ is パ, ｳﾞ is ヴ. voiced[b][mark - 0xDE] is
  // the code of that character, 0 where the pair has none (the mark then stands alone).
  std::array<std::array<uint16_t, 2>, 256> voiced{};
};

constexpr unsigned char kVoicedMark = 0xDE, kSemiVoicedMark = 0xDF;

inline bool IsMark(unsigned char b) { return b == kVoicedMark || b == kSemiVoicedMark; }

constexpr uint16_t kFullUpperA = 0x8260, kFullUpperZ = 0x8279, kToLower = 0x8281 - 0x8260;

inline uint16_t LowerDouble(uint16_t code) {
  const unsigned offset = static_cast<unsigned>(code) - kFullUpperA;
  return static_cast<uint16_t>(offset <= kFullUpperZ - kFullUpperA ? code + kToLower : code);
}

// The full-width counterpart of a printable ASCII character (JIS X 0208).
char32_t FullWidthAscii(unsigned char b) {
  switch (b) {
    case ' ': return U'\u3000';
    case '\'': return U'\u00B4';
    case '"': return U'\u201D';
    case '\\': return U'\uFFE5';
    case '~': return U'\uFF5E';
    case '<': return U'\u3008';
    case '>': return U'\u3009';
    default: return 0xFEE0 + b;  // U+FF01 ... U+FF5E
  }
}

// Half-width katakana and punctuation 0xA1 ... 0xDF, one for one; a voiced-sound mark
// that follows no kana it can voice stays a separate mark.
constexpr std::u32string_view kFullWidthKana =
    U"。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン゛゜";
static_assert(kFullWidthKana.size() == 0xDF - 0xA1 + 1);

uint16_t ToCode(char32_t cp, unsigned char fallback) {
  std::string sjis;
  if (!CodePointToSjis(cp, sjis) || sjis.size() != 2) return fallback;
  return static_cast<uint16_t>((static_cast<unsigned char>(sjis[0]) << 8) | static_cast<unsigned char>(sjis[1]));
}

const NormalTable& Table() {
  static const NormalTable table = [] {
    NormalTable t;
    for (int b = 0; b < 256; ++b) t.single[b] = static_cast<uint16_t>(b);
    for (int b = 32; b <= 126; ++b)
      t.single[b] = LowerDouble(ToCode(FullWidthAscii(static_cast<unsigned char>(b)), static_cast<unsigned char>(b)));
    for (int b = 0xA1; b <= 0xDF; ++b)
      t.single[b] = ToCode(kFullWidthKana[b - 0xA1], static_cast<unsigned char>(b));
    // In the full-width table the voiced forms follow their kana: ガ is カ + 1, パ is ハ + 2.
    // ｶ ... ﾄ (0xB6 ... 0xC4) take the voiced mark, ﾊ ... ﾎ (0xCA ... 0xCE) both marks.
    for (int b = 0xB6; b <= 0xCE; ++b) {
      const char32_t kana = kFullWidthKana[b - 0xA1];
      if (b <= 0xC4 || b >= 0xCA) t.voiced[b][0] = ToCode(kana + 1, 0);
      if (b >= 0xCA) t.voiced[b][1] = ToCode(kana + 2, 0);
    }
    t.voiced[0xB3][0] = ToCode(U'ヴ', 0);  // ｳﾞ
    return t;
  }();
  return table;
}

// The code of the character at p[i] (n bytes in all); advances i past it.
inline uint16_t NextCode(const NormalTable& t, const unsigned char* p, size_t n, size_t& i) {
  unsigned char b = p[i];
  if (IsLeadByte(b) && i + 1 < n) {
    uint16_t code = static_cast<uint16_t>((b << 8) | p[i + 1]);
    i += 2;
    return LowerDouble(code);
  }
  ++i;
  if (i < n && IsMark(p[i])) {
    const uint16_t voiced = t.voiced[b][p[i] - kVoicedMark];
    if (voiced != 0) {
      ++i;
      return voiced;
    }
  }
  return t.single[b];
}

void AppendCode(std::string& out, uint16_t code) {
  if (code >= 0x100) out.push_back(static_cast<char>(code >> 8));
  out.push_back(static_cast<char>(code & 0xFF));
}

const uint16_t* PatternCodes(const SearchPattern& p, size_t& count) {
  count = p.codes.size() / sizeof(uint16_t);
  return reinterpret_cast<const uint16_t*>(p.codes.data());
}

// Every raw character that normalises to `code`: single bytes, and the two bytes of
// double-byte characters and of half-width kana with their voiced mark (first byte in the
// high half).
struct RawForms {
  std::vector<unsigned char> singles;
  std::vector<uint16_t> doubles;
};

RawForms RawFormsOf(const NormalTable& t, uint16_t code) {
  RawForms r;
  for (int b = 0; b < 256; ++b) {
    if (t.single[b] == code) r.singles.push_back(static_cast<unsigned char>(b));
    for (int mark = 0; mark < 2; ++mark)
      if (t.voiced[b][mark] == code && code != 0) r.doubles.push_back(static_cast<uint16_t>(b << 8 | (kVoicedMark + mark)));
  }
  if (code >= 0x100 && IsLeadByte(static_cast<unsigned char>(code >> 8))) {
    r.doubles.push_back(code);
    if (code >= kFullUpperA + kToLower && code <= kFullUpperZ + kToLower)
      r.doubles.push_back(static_cast<uint16_t>(code - kToLower));
  }
  return r;
}

StartByte* StartFor(SearchPattern& p, unsigned char byte) {
  for (int k = 0; k < p.startCount; ++k)
    if (p.starts[k].byte == byte) return &p.starts[k];
  if (p.startCount == static_cast<int>(p.starts.size())) return nullptr;
  StartByte& s = p.starts[p.startCount++];
  s = StartByte{};
  s.byte = byte;
  s.anyNext = false;
  return &s;
}

void AddNext(StartByte& s, unsigned char next) {
  if (s.anyNext) return;
  for (int k = 0; k < s.nextCount; ++k)
    if (s.next[k] == next) return;
  if (s.nextCount == static_cast<int>(s.next.size())) {
    s.anyNext = true;  // too many to test one by one: the exact test decides
    return;
  }
  s.next[s.nextCount++] = next;
}

void BuildPrefilter(SearchPattern& p, const NormalTable& t) {
  p.startCount = 0;
  p.prefilter = false;
  size_t m = 0;
  const uint16_t* codes = PatternCodes(p, m);
  if (m == 0) return;
  RawForms first = RawFormsOf(t, codes[0]);
  std::vector<unsigned char> secondStarts;
  if (m >= 2) {
    RawForms second = RawFormsOf(t, codes[1]);
    secondStarts = second.singles;
    for (uint16_t d : second.doubles) secondStarts.push_back(static_cast<unsigned char>(d >> 8));
  }
  for (unsigned char b : first.singles) {
    StartByte* s = StartFor(p, b);
    if (!s) return;
    if (m == 1) {
      s->anyNext = true;
    } else {
      for (unsigned char n : secondStarts) AddNext(*s, n);
    }
  }
  for (uint16_t d : first.doubles) {
    StartByte* s = StartFor(p, static_cast<unsigned char>(d >> 8));
    if (!s) return;
    AddNext(*s, static_cast<unsigned char>(d & 0xFF));
  }
  p.prefilter = p.startCount > 0;
  for (int k = 0; k < p.startCount; ++k) {
    p.startLanes[k].byte.fill(p.starts[k].byte);
    for (int j = 0; j < p.starts[k].nextCount; ++j) p.nextLanes[k][j].byte.fill(p.starts[k].next[j]);
  }
}

// How often a byte is met in card files, roughly: blanks fill most fields, digits and the
// lead bytes of hiragana, katakana and symbols are common, kanji spread over many codes.
// Only the order matters: it picks the character whose forms the skip search looks for.
double ByteWeight(unsigned char b) {
  if (b == ' ') return 1000;
  if (b >= '0' && b <= '9') return 50;
  if (b >= 'a' && b <= 'z') return 20;
  if (b >= 'A' && b <= 'Z') return 10;
  if (b >= 0xA1 && b <= 0xDF) return 10;
  if (b > ' ' && b < 0x7F) return 10;
  return 1;
}

double LeadWeight(unsigned char lead) {
  switch (lead) {
    case 0x81: return 100;
    case 0x82: return 200;
    case 0x83: return 150;
    default: return 20;
  }
}

// The forms of a code as the skip search tests them; false when they do not fit its shape.
bool FormsOf(const NormalTable& t, uint16_t code, CharForms& f, double& weight) {
  // A lead byte that stands alone (only ever at the very end of a text) decodes
  // differently in a field than in the record around it: such texts take the plain test.
  if (code < 0x100 && IsLeadByte(static_cast<unsigned char>(code))) return false;
  RawForms r = RawFormsOf(t, code);
  if (r.singles.size() > 2 || r.doubles.size() > 2 || (r.singles.empty() && r.doubles.empty())) return false;
  f = CharForms{};
  weight = 0;
  for (size_t k = 0; k < 2; ++k) {
    if (!r.singles.empty()) f.single[k] = r.singles[k < r.singles.size() ? k : 0];
    if (!r.doubles.empty()) {
      const uint16_t d = r.doubles[k < r.doubles.size() ? k : 0];
      f.lead[k] = static_cast<unsigned char>(d >> 8);
      f.trail[k] = static_cast<unsigned char>(d & 0xFF);
    }
  }
  f.hasSingle = !r.singles.empty();
  f.hasDouble = !r.doubles.empty();
  for (unsigned char b : r.singles) weight += ByteWeight(b);
  for (uint16_t d : r.doubles) {
    const auto first = static_cast<unsigned char>(d >> 8);
    weight += IsLeadByte(first) ? LeadWeight(first) / 190.0 : ByteWeight(first) / 4.0;
  }
  return true;
}

}  // namespace

namespace {

void AddKey(AnchorFilter& filter, unsigned char byte, unsigned char offset) {
  for (int j = 0; j < filter.keyCount; ++j)
    if (filter.key[j] == byte && filter.keyOffset[j] == offset) return;
  filter.key[filter.keyCount] = byte;
  filter.keyOffset[filter.keyCount++] = offset;
}

}  // namespace

void SetAnchor(AnchorFilter& filter, size_t k, Neighbour neighbour) {
  filter.anchor = static_cast<int>(k);
  filter.first = filter.forms[k];
  filter.neighbour = neighbour;
  if (neighbour == Neighbour::Next) filter.other = filter.forms[k + 1];
  if (neighbour == Neighbour::Previous) filter.other = filter.forms[k - 1];
  const CharForms& f = filter.first;
  filter.keyCount = 0;
  for (int j = 0; j < 2; ++j) {
    if (f.hasSingle) AddKey(filter, f.single[j], 0);
    // Of a pair the rarer byte; unseen, the second, since first bytes of kanji and kana are
    // shared by many characters.
    if (f.hasDouble) {
      const bool lead = filter.seen[f.lead[j]] < filter.seen[f.trail[j]];
      AddKey(filter, lead ? f.lead[j] : f.trail[j], lead ? 0 : 1);
    }
  }
  // Four looks cost what the test of the forms costs: a Latin letter goes without.
  if (filter.keyCount > 2) filter.keyCount = 0;
}

namespace {

void BuildAnchorFilter(SearchPattern& p, const NormalTable& t) {
  AnchorFilter& a = p.filter;
  a.usable = a.sampled = false;
  a.seen.fill(0);
  a.keyCount = 0;
  a.neighbour = Neighbour::None;
  a.anchor = 0;
  a.forms.clear();
  size_t m = 0;
  const uint16_t* codes = PatternCodes(p, m);
  if (m == 0) return;
  std::vector<CharForms>& forms = a.forms;
  forms.assign(m, CharForms{});
  std::vector<double> weights(m);
  for (size_t k = 0; k < m; ++k)
    if (!FormsOf(t, codes[k], forms[k], weights[k])) return;
  size_t best = 0;
  for (size_t k = 1; k < m; ++k)
    if (weights[k] < weights[best]) best = k;
  a.usable = true;
  SetAnchor(a, best, best + 1 < m ? Neighbour::Next : Neighbour::None);
}

inline bool StartsHere(const SearchPattern& p, const unsigned char* q, bool hasNext) {
  for (int k = 0; k < p.startCount; ++k) {
    const StartByte& s = p.starts[k];
    if (q[0] != s.byte) continue;
    if (s.anyNext) return true;
    if (!hasNext) continue;
    for (int j = 0; j < s.nextCount; ++j)
      if (q[1] == s.next[j]) return true;
  }
  return false;
}

}  // namespace

std::string NormaliseText(std::string_view sjis) {
  const NormalTable& t = Table();
  const auto* p = reinterpret_cast<const unsigned char*>(sjis.data());
  std::string out;
  out.reserve(sjis.size() * 2);
  for (size_t i = 0; i < sjis.size();) AppendCode(out, NextCode(t, p, sjis.size(), i));
  return out;
}

void PrepareSearch(SearchPattern& pattern, std::string_view searchText) {
  const NormalTable& t = Table();
  pattern.text.assign(searchText);
  pattern.normalised.clear();
  std::vector<uint16_t> codes;
  const auto* p = reinterpret_cast<const unsigned char*>(searchText.data());
  for (size_t i = 0; i < searchText.size();) {
    uint16_t code = NextCode(t, p, searchText.size(), i);
    codes.push_back(code);
    AppendCode(pattern.normalised, code);
  }
  pattern.codes.assign(reinterpret_cast<const char*>(codes.data()), codes.size() * sizeof(uint16_t));
  BuildPrefilter(pattern, t);
  BuildAnchorFilter(pattern, t);
}

size_t MatchEndAt(const SearchPattern& pattern, std::string_view raw, size_t at) {
  size_t m = 0;
  const uint16_t* codes = PatternCodes(pattern, m);
  const NormalTable& t = Table();
  const auto* p = reinterpret_cast<const unsigned char*>(raw.data());
  const size_t n = raw.size();
  size_t i = at;
  for (size_t j = 0; j < m; ++j)
    if (i >= n || NextCode(t, p, n, i) != codes[j]) return 0;
  return i;
}

size_t NextMatchAt(const SearchPattern& pattern, std::string_view raw, size_t from, size_t last, size_t& end) {
  size_t m = 0;
  const uint16_t* codes = PatternCodes(pattern, m);
  const NormalTable& t = Table();
  const auto* p = reinterpret_cast<const unsigned char*>(raw.data());
  const size_t n = raw.size();
  // The code of the character at b also gives the next boundary, so the walk and the test
  // of the first character read it once; most boundaries fail there.
  for (size_t b = from; b <= last && b < n;) {
    size_t i = b;
    const bool first = m == 0 || NextCode(t, p, n, i) == codes[0];
    const size_t next = m == 0 ? b + MatchCharLength(raw, b) : i;
    if (first) {
      size_t j = 1;
      while (j < m && i < n && NextCode(t, p, n, i) == codes[j]) ++j;
      const size_t stop = m == 0 ? b : i;
      if (j >= m && stop != 0) {
        end = stop;
        return b;
      }
    }
    b = next;
  }
  return last + 1;
}

namespace {

// The same without the voiced pairs: only the bytes of double-byte characters pair up.
size_t ByteBoundaryAtOrBefore(std::string_view raw, size_t at) {
  size_t x = at;
  while (x > 0 && IsLeadByte(static_cast<unsigned char>(raw[x - 1]))) --x;
  // From x on every byte is a lead byte, so characters pair them off from x.
  return (at - x) % 2 == 0 ? at : at - 1;
}

inline bool VoicesAt(const NormalTable& t, const unsigned char* p, size_t n, size_t i) {
  return i + 1 < n && IsMark(p[i + 1]) && t.voiced[p[i]][p[i + 1] - kVoicedMark] != 0;
}

}  // namespace

size_t BoundaryAtOrBefore(std::string_view raw, size_t at) {
  const size_t b = ByteBoundaryAtOrBefore(raw, at);
  // A mark belongs to the half-width kana before it when that kana starts a character, and
  // is no trail byte of a double-byte one. A kana is no lead byte, so the byte after a
  // double-byte character never pairs with it.
  const auto* p = reinterpret_cast<const unsigned char*>(raw.data());
  if (b == at && at > 0 && VoicesAt(Table(), p, raw.size(), at - 1) && ByteBoundaryAtOrBefore(raw, at - 1) == at - 1)
    return at - 1;
  return b;
}

size_t MatchCharLength(std::string_view raw, size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(raw.data());
  return CharLength(raw, at) == 2 || VoicesAt(Table(), p, raw.size(), at) ? 2 : 1;
}

int FindNormalised(const SearchPattern& pattern, std::string_view raw) {
  size_t m = 0;
  const uint16_t* codes = PatternCodes(pattern, m);
  if (m == 0) return 1;
  const NormalTable& t = Table();
  const auto* p = reinterpret_cast<const unsigned char*>(raw.data());
  const size_t n = raw.size();
  int position = 1;
  for (size_t start = 0; start < n; ++position) {
    size_t i = start;
    uint16_t code = NextCode(t, p, n, i);
    const size_t next = i;
    if (code == codes[0]) {
      size_t j = 1;
      while (j < m && i < n && NextCode(t, p, n, i) == codes[j]) ++j;
      if (j == m) return position;
    }
    start = next;
  }
  return 0;
}

bool MayContain(const SearchPattern& pattern, std::string_view raw, size_t slack) {
  if (!pattern.prefilter) return true;
  const auto* p = reinterpret_cast<const unsigned char*>(raw.data());
  const size_t n = raw.size();
  size_t i = 0;
#if defined(__SSE2__)
  // Sixteen places at a time: a lane is a candidate when its byte is a start byte and the
  // byte after it may follow that start. The two loads read up to 16 bytes past the place
  // of the last lane, which the slack allows; lanes past the end are masked off (the last
  // place has no next byte of its own, and only a start that takes any next byte can
  // begin a match there). Most blocks hold no start byte at all and are passed over after
  // the first comparisons.
  const auto lanes = [](const SearchPattern::Lanes& l) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(l.byte.data()));
  };
  const int starts = pattern.startCount;
  for (; i < n && i + 17 <= n + slack; i += 16) {
    __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    __m128i any = _mm_setzero_si128();
    for (int k = 0; k < starts; ++k) any = _mm_or_si128(any, _mm_cmpeq_epi8(v0, lanes(pattern.startLanes[k])));
    const unsigned keep = n - i < 16 ? (1u << (n - i)) - 1 : 0xFFFFu;
    if ((static_cast<unsigned>(_mm_movemask_epi8(any)) & keep) == 0) continue;
    __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
    __m128i hit = _mm_setzero_si128();
    for (int k = 0; k < starts; ++k) {
      const StartByte& s = pattern.starts[k];
      __m128i at = _mm_cmpeq_epi8(v0, lanes(pattern.startLanes[k]));
      if (!s.anyNext) {
        __m128i follows = _mm_setzero_si128();
        for (int j = 0; j < s.nextCount; ++j)
          follows = _mm_or_si128(follows, _mm_cmpeq_epi8(v1, lanes(pattern.nextLanes[k][j])));
        at = _mm_and_si128(at, follows);
      }
      hit = _mm_or_si128(hit, at);
    }
    if ((static_cast<unsigned>(_mm_movemask_epi8(hit)) & keep) != 0) return true;
  }
#endif
  for (; i < n; ++i)
    if (StartsHere(pattern, p + i, i + 1 < n)) return true;
  return false;
}
