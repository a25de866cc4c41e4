// The names of a card's sheets in a workbook, as the export writes them and the import
// looks for them: the card's name, and for a card with more records than a sheet has rows,
// the further sheets "蔵書 (2)", "蔵書 (3)" ...
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// A sheet holds at most this many characters of its name.
constexpr size_t kSheetNameMost = 31;

// The name (UTF-8) of sheet k (1, 2, ...) of the card named `cardName` (UTF-8), as
// spreadsheets allow it: at most 31 characters, none of []:*?/\, not starting or ending
// with an apostrophe; "Sheet1" when nothing is left. The number of a further sheet takes
// the place of the name's last characters, never of a part of one.
std::string WorkbookSheetName(std::string_view cardName, int k);
