// Whole numbers shown through a format of zeros: a spreadsheet keeps a postal code or a
// product code typed as a number (0600001) as 600001, and shows its zeros in front again
// through the cell's format ("0000000", "000-0000"). The import reads such a cell as the
// sheet shows it, as it reads a date through its format.
#pragma once
#include <string>
#include <string_view>

// Whether a format code shows a number through zeros, with hyphens between them ("00000",
// "000-0000", written "000\-0000" too); "0" alone shows no more than the number does.
bool IsZerosFormat(std::string_view code);
// The whole number `digits` (a minus in front or not) as the zeros format `code` shows it:
// each zero takes a digit from the right, a zero when they have run out; the digits beyond
// the format's zeros stand in front of them.
std::string ShowThroughZeros(std::string_view digits, std::string_view code);
