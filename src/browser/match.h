// The match test of the card browser: texts are compared after every single-byte
// character with a full-width form has been replaced by it and every Latin letter has been
// turned into lower case. A search prepares its tables once; the scan then tests records
// without allocating.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// One byte that can begin the raw form of the search text, with the bytes that can follow
// it there (any byte when anyNext).
struct StartByte {
  unsigned char byte = 0;
  bool anyNext = true;
  unsigned char nextCount = 0;
  std::array<unsigned char, 8> next{};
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
