// The CSV line of a record, as the export writes it and the import reads it back.
#pragma once
#include <string>
#include <string_view>

#include "types/card_definition.h"

// "CTBL" + card number + ".CSV".
std::string CsvFileName(int card);
// TOMOSU_CSV_ENCODING=UTF-8 has the export write UTF-8 instead of Shift-JIS.
bool CsvExportsUtf8();
// Appends the CSV line of a record, CR LF included: one column per value of every field
// that is not hidden, text quoted, then the co-process area when the card has one. A quote
// inside a quoted value is doubled, so that the line reads back as it went out.
void AppendCsvLine(const CardDef& card, std::string_view record, bool utf8, std::string& out);
