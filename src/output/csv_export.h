// CSV export: every live record of the current card as one line of a comma-separated
// file, the system's interchange and backup format (the import reads it back).
#pragma once
#include <string>
#include <string_view>

#include "catalogue/tomosu_state.h"

// "CTBL" + card number + ".CSV".
std::string CsvFileName(int card);
// TOMOSU_CSV_ENCODING=UTF-8 has the export write UTF-8 instead of Shift-JIS.
bool CsvExportsUtf8();
// Appends the CSV line of a record, CR LF included: one column per value of every field
// that is not hidden, text quoted, then the co-process area when the card has one. A quote
// inside a quoted value is doubled, so that the line reads back as it went out.
void AppendCsvLine(const CardDef& card, std::string_view record, bool utf8, std::string& out);

// F2 on the command screen: asks for the file name and writes the card to it.
void ExportCsv(Tomosu& t);
// Writes every live, non-empty record of the open data file to the file, replacing it.
// ESC stops between records; the file then holds the records written so far. The record
// buffer holds the last record read. False when nothing could be written.
bool WriteCsv(Tomosu& t, const std::string& name);
