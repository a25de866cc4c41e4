// CSV export: every live record of the current card as one line of a comma-separated
// file, the system's interchange and backup format (the import reads it back).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "catalogue/tomosu_state.h"

// "CTBL" + card number + ".CSV".
std::string CsvFileName(int card);
// TOMOSU_CSV_ENCODING=UTF-8 has the export write UTF-8 instead of Shift-JIS, after a
// byte-order mark (by which spreadsheets know the file is UTF-8).
bool CsvExportsUtf8();
// TOMOSU_CSV_HEADER=1 has the export write the column titles as its first line.
bool CsvExportsHeader();
// Appends Shift-JIS text in the file's encoding: as it is, or as UTF-8 (bytes without a
// character shown as '?').
void AppendExportText(std::string_view sjis, bool utf8, std::string& out);
// Appends the line of column titles, each quoted as text, CR LF included.
void AppendCsvHeader(const CardDef& card, bool utf8, std::string& out);
// Appends the CSV line of a record, CR LF included: one column per value of every field
// that is not hidden, text quoted, then the co-process area when the card has one. A quote
// inside a quoted value is doubled, so that the line reads back as it went out.
void AppendCsvLine(const CardDef& card, std::string_view record, bool utf8, std::string& out);

// F2 on the command screen: asks for the file name and writes the card to it.
void ExportCsv(Tomosu& t);
// Writes every live, non-empty record of the open data file to the file, replacing it; a
// name ending in ".xlsx" gets a workbook instead. ESC stops between records; the file then
// holds the records written so far. The record buffer holds the last record read. False
// when nothing could be written. `written`, when given, gets the number of records.
bool WriteCsv(Tomosu& t, const std::string& name, int64_t* written = nullptr);
// The same CSV lines written in order to a descriptor that may be a pipe (standard output
// of a command-line export); what went out before a failure stays out.
bool WriteCsvStream(Tomosu& t, int fd, int64_t* written = nullptr);
