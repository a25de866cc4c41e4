// A number as a number field holds it: its digits right-aligned in the field's length, the
// zeros in front of them dropped when that makes it fit. A number that still does not fit
// fills the field with "*", never a shorter, other number. Record entry, the design
// conversion and the import all store numbers so.
#pragma once
#include <cstddef>
#include <string_view>

// Whether a text (without blanks around it) is a number: digits with an optional sign and
// at most one decimal point.
bool IsNumberText(std::string_view text);

// Writes the number `text` (without blanks around it) into `length` bytes at `place`.
// False when it did not fit and the place was filled with "*".
bool PutNumber(char* place, size_t length, std::string_view text);

// Fills `length` bytes at `place` with "*": the mark of a value that is no number the
// field could hold.
void MarkNumber(char* place, size_t length);
