// The match test of the card browser: texts are compared after every single-byte
// character with a full-width form has been replaced by it and every Latin letter has been
// turned into lower case. A search prepares its tables once; the scan then tests records
// without allocating.
#pragma once
#include <string>
#include <string_view>

struct SearchPattern {
  std::string text;        // the search text as typed (Shift-JIS)
  std::string normalised;  // its normalised form
  // Implementation tables (filled by PrepareSearch) follow; callers only read the above.
  std::string codes;       // normalised search text as 16-bit character codes, packed
};

std::string NormaliseText(std::string_view sjis);
void PrepareSearch(SearchPattern& pattern, std::string_view searchText);
// 1-based character position at which the normalised pattern starts in the normalised
// form of `raw` (on a character boundary), 0 when it does not occur. An empty pattern is
// found at position 1.
int FindNormalised(const SearchPattern& pattern, std::string_view raw);
