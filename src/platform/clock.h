// The one clock by which the programs pace their work: the terminal's wait for the rest of
// an escape sequence, the looks for a waiting key and the progress of long work.
#pragma once
#include <cstdint>

// The monotonic clock in nanoseconds.
int64_t MonotonicNs();
