// Which fields of a record the search text matched, for the match bars.
#pragma once
#include <array>

#include "types/card_definition.h"

struct FieldMarks {
  std::array<int, kMaxFields + 1> field{};  // [1..40]: 0 = no match
  bool recordMatch = false;
};
