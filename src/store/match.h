// The match test of the card browser: texts are compared after every single-byte
// character with a full-width form has been replaced by it (a half-width kana with its
// voiced mark by the one voiced kana) and every Latin letter has been turned into lower
// case. A search prepares its tables once; the scan then tests records
// without allocating.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One byte that can begin the raw form of the search text, with the bytes that can follow
// it there (any byte when anyNext).
struct StartByte {
  unsigned char byte = 0;
  bool anyNext = true;
  unsigned char nextCount = 0;
  std::array<unsigned char, 8> next{};
};

// The raw forms of one character of the search text, for the scan's skip search: up to two
// single bytes and up to two pairs of bytes (a Latin letter: "a", "A", full-width lower and
// upper case; a voiced kana: its full-width form and the half-width kana with its mark).
// An absent form repeats a present one and is switched off by its flag, so that the vector
// test has a fixed shape.
struct CharForms {
  std::array<unsigned char, 2> single{};
  bool hasSingle = false;
  std::array<unsigned char, 2> lead{}, trail{};
  bool hasDouble = false;
};

// Where a match of the search text may lie: the raw forms of its rarest character (the
// anchor, character `anchor` of the text, 0-based) and of a neighbour, the character after
// it or the one before it. A match that starts at byte b has its anchor between
// b + anchor and b + 2 * anchor.
enum class Neighbour { None, Next, Previous };

struct AnchorFilter {
  bool usable = false;  // false: the text has a character no form describes; test every record
  bool sampled = false; // the anchor was chosen on the card's own bytes (ChooseAnchor)
  int anchor = 0;
  Neighbour neighbour = Neighbour::None;
  CharForms first, other;  // the anchor's forms and the neighbour's
  std::vector<CharForms> forms;  // of every character of the text
  // The first look of the skip search goes by one byte of each form of the anchor, the one
  // least often seen in the card, as grep goes by the rarest byte of its text: key[j]
  // stands keyOffset[j] bytes into a form. Most stretches of a card hold none of them.
  // No keys (keyCount 0) for an anchor of more than two forms, or where they are common.
  std::array<unsigned char, 4> key{}, keyOffset{};
  int keyCount = 0;
  std::array<uint32_t, 256> seen{};  // how often each byte stands in the sample (ChooseAnchor)
};

struct SearchPattern {
  std::string text;        // the search text as typed (Shift-JIS)
  std::string normalised;  // its normalised form
  // Implementation tables (filled by PrepareSearch) follow; callers only read the above.
  std::string codes;       // normalised search text as 16-bit character codes, packed
  // Prefilter: the byte pairs with which a raw text that normalises to the search text can
  // begin. A record without any of them cannot match, whatever its characters are.
  std::array<StartByte, 8> starts{};
  int startCount = 0;
  bool prefilter = false;  // false: every place is a candidate
  // The same bytes repeated over 16 lanes, ready for comparing 16 places at once.
  struct alignas(16) Lanes {
    std::array<unsigned char, 16> byte;
  };
  std::array<Lanes, 8> startLanes{};
  std::array<std::array<Lanes, 8>, 8> nextLanes{};
  AnchorFilter filter;
};

std::string NormaliseText(std::string_view sjis);
void PrepareSearch(SearchPattern& pattern, std::string_view searchText);
// 1-based character position at which the normalised pattern starts in the normalised
// form of `raw` (on a character boundary), 0 when it does not occur. An empty pattern is
// found at position 1.
int FindNormalised(const SearchPattern& pattern, std::string_view raw);
// A quick look whether `raw` may hold the pattern: false only when it certainly does not.
// `slack` bytes after the end of raw may be read (and are ignored), which lets the look
// go by whole blocks.
bool MayContain(const SearchPattern& pattern, std::string_view raw, size_t slack = 0);
// The end (offset past the last byte) of a match that starts at byte `at` of raw, which must
// be a character boundary; 0 when none starts there.
size_t MatchEndAt(const SearchPattern& pattern, std::string_view raw, size_t at);
// The first character boundary b in [from, last] (from being one) at which a match starts,
// with its end in `end`; last + 1 when there is none. The same as MatchEndAt at every
// boundary from `from` on, in one pass that reads each character once.
size_t NextMatchAt(const SearchPattern& pattern, std::string_view raw, size_t from, size_t last, size_t& end);
// The largest character boundary of raw at or before byte `at`, a half-width kana and its
// voiced mark being one character: only the run of bytes that may be lead bytes just
// before it needs to be looked at, since any other byte but a kana before its mark ends a
// character.
size_t BoundaryAtOrBefore(std::string_view raw, size_t at);
// The bytes of the character at raw[at] as the match test reads it: 2 for a double-byte
// character and for a half-width kana with its voiced mark, else 1.
size_t MatchCharLength(std::string_view raw, size_t at);

// The instructions the skip search runs on: AVX2 where the processor has it, SSE2 on
// other x86-64 processors, one byte at a time elsewhere.
enum class ScanLanes { Bytes, Sse2, Avx2 };
ScanLanes BestScanLanes();
// For tests: the instructions to use from now on (at first BestScanLanes()); returns the
// ones before. Each gives the same places.
ScanLanes SwapScanLanes(ScanLanes lanes);

// The first offset in [from, n) where the anchor of the filter may stand, n when none.
// Reads up to kAnchorSlack bytes before the bytes and after n (the caller's buffer has
// that slack); what lies there can only add candidates.
size_t NextAnchor(const AnchorFilter& filter, const unsigned char* bytes, size_t from, size_t n);
constexpr size_t kAnchorSlack = 40;
// The same test at one place, one byte at a time (ScanLanes::Bytes).
bool AnchorStandsAt(const AnchorFilter& filter, const unsigned char* at);
// Makes character k of the text (of filter.forms) the anchor, with the given neighbour.
void SetAnchor(AnchorFilter& filter, size_t k, Neighbour neighbour);
// Chooses the anchor and its neighbour by how often they are met in a sample of the card's
// records, which knows the card better than any table: the fewer places the skip search
// stops at, the faster it goes. The sample needs the slack.
void ChooseAnchor(AnchorFilter& filter, const unsigned char* sample, size_t n);

// The first place at or after `from` where the bytes of needle stand in hay, exactly;
// std::string_view::npos when none. Compares three bytes of the needle at 16 or 32 places
// at once (SSE2, AVX2), so that a byte common in the hay (the first letter of every code in
// an index) does not make every place a candidate.
size_t FindBytes(std::string_view hay, std::string_view needle, size_t from);
