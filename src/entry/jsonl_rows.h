// JSON Lines as rows of cells, as the JSON Lines export writes them and jq and the programs
// of the web do: one object a line, its keys the column titles. The first row is the titles:
// the first object's keys in their order, then the card's column titles that it lacks, so
// that a later object may hold a key the first one left out. Each object then gives its
// values in the titles' columns, a key it lacks an empty cell; a key that is no title at all
// comes after them and is dropped and counted as a column the card has no place for.
//
// Values as text: a string as it reads, a whole number in its digits, a fraction in its
// shortest JSON form (2.5), true and false so spelled, null nothing, an array or an object
// its JSON text. Blank lines are passed over. A line that is not a JSON object (or not
// UTF-8) is damage: the reader then fails and says which line.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "entry/import_input.h"
#include "entry/import_rows.h"

// `titles`: the card's column titles in UTF-8 (CsvColumnNames).
std::unique_ptr<RowReader> OpenJsonLines(ImportInput& input, std::vector<std::string> titles);

// Whether a text that starts so is JSON Lines rather than CSV: its first character beyond
// blanks and line ends is "{".
bool LooksLikeJsonLines(std::string_view start);
