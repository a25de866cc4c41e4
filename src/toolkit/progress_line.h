#pragma once
#include <cstdint>
#include <string_view>

#include "types/ui.h"

// Row 24 while records are read one by one: `word` (may be empty), then n as the screens
// write numbers (a sign or blank, the digits, a blank), then `blanks` more blanks, from
// column 1. Formatted in place: long work calls it once per record.
void ShowRecordProgress(Ui& ui, std::string_view word, int64_t n, bool lineEnd, int blanks = 0);
