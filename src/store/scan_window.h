// The forward scan of a search reads many whole records at once and lets the skip search
// pass over those that certainly fail the match test; only the others are read into the
// record buffer and tested one by one.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "store/match.h"
#include "types/card_definition.h"

struct ScanWindow {
  // kAnchorSlack bytes of slack, whole records, kAnchorSlack bytes of slack
  std::vector<unsigned char> bytes;
  int64_t start = 0;                 // file offset of the first record held
  size_t fill = 0;                   // bytes of whole records held (0: nothing read)
  // Where the field values the match test looks at lie in a record: coverEnd[b] is the
  // furthest end of a value that starts at or before byte b (0 when none does), and
  // valueBorders the starts and ends of the values inside the record (after byte 0, before
  // its end).
  std::vector<int> coverEnd;
  std::vector<int> valueBorders;
};

// Records the field values of the card (every value of every field that is not hidden).
void PlanScan(ScanWindow& window, const CardDef& card);

// The first record of `count` records of `length` bytes at `records` that may pass the match
// test with the prepared pattern (the others certainly fail it); count when none may. The
// bytes must be preceded and followed by kAnchorSlack readable bytes.
size_t NextCandidateRecord(const SearchPattern& pattern, const ScanWindow& plan, const unsigned char* records,
                           size_t count, size_t length);
