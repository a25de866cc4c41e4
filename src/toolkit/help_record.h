// One record of the help file TOMOSU.HLP, as the help build writes it and the help viewer
// reads it: record n is topic n, 740 bytes of Shift-JIS, the title blank-padded to 20 bytes
// and then 18 lines blank-padded to 40 bytes each, which is what the help window has room
// for.
#pragma once
#include <cstddef>

constexpr size_t kHelpTitleBytes = 20;
constexpr size_t kHelpLineBytes = 40;
constexpr size_t kHelpLines = 18;
constexpr size_t kHelpRecordBytes = kHelpTitleBytes + kHelpLines * kHelpLineBytes;  // 740

// Where line k (1-based) of a record starts.
constexpr size_t HelpLineOffset(size_t k) { return kHelpTitleBytes + (k - 1) * kHelpLineBytes; }
