// The JSON Lines form of a card's records, for jq and the programs of the web: one object
// per record, UTF-8, its keys the column titles as the CSV header line writes them.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "types/card_definition.h"

// The keys of the columns (CsvColumnNames), each made once as the JSON text `"title":`.
std::vector<std::string> JsonLineKeys(const CardDef& card);

// Appends the object of a record and LF. Texts go without their padding blanks, numbers
// as JSON numbers when they are whole numbers written the one way JSON writes them (no
// zeros in front, no plus sign) that a JSON reader holds exactly; any other value of a
// number field (a fraction, 007, a field of "*", nothing) stays a string, so that it
// reads back as the same bytes.
void AppendJsonLine(const CardDef& card, const std::vector<std::string>& keys, std::string_view record,
                    std::string& out);

// Whether a number field's value (without blanks) goes out as a JSON number.
bool IsJsonWholeNumber(std::string_view value);
