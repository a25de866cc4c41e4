// The CSV line of a record, as the export writes it and the import reads it back.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "store/data_file.h"
#include "toolkit/blanks.h"
#include "types/card_definition.h"

// "CTBL" + card number + ".CSV".
std::string CsvFileName(int card);
// TOMOSU_CSV_ENCODING=UTF-8 has the export write UTF-8 instead of Shift-JIS, after a
// byte-order mark (by which spreadsheets know the file is UTF-8).
bool CsvExportsUtf8();
// TOMOSU_CSV_HEADER=1 has the export write the column titles as its first line.
bool CsvExportsHeader();

// The columns, of the CSV file and of the workbook alike: one per value of every field that
// is not hidden, in field order, then the co-process area when the card has one. Their
// titles in Shift-JIS: the field name, with the value's number after it for a field of
// several values ("名前1", "名前2" ...), and "コプロセス" for the co-process area.
std::vector<std::string> CsvColumnNames(const CardDef& card);
// What an export column holds.
enum class ColumnKind { Text, Number, CoProcess };

// Calls each(kind, value) for the columns of a record in order, as CsvColumnNames names
// them: a value of a text field without its trailing blanks, a number's value as stored
// (right-aligned), the co-process area without blanks around it.
template <class Each>
void ForEachExportValue(const CardDef& card, std::string_view record, Each&& each) {
  for (int i = 1; i <= card.fieldCount && i <= kMaxFields; ++i) {
    const FieldDef& f = card.field[i];
    if (f.type == kHidden) continue;
    const ColumnKind kind = f.type == kText ? ColumnKind::Text : ColumnKind::Number;
    for (int j = 1; j <= Repeats(f); ++j) each(kind, TrimTrailingBlanks(FieldValue(card, record, i, j)));
  }
  if (card.coProcess == 1) each(ColumnKind::CoProcess, TrimBlanks(CoProcessArea(card, record)));
}

// Appends Shift-JIS text in the file's encoding: as it is, or as UTF-8 (bytes without a
// character shown as '?').
void AppendExportText(std::string_view sjis, bool utf8, std::string& out);
// Appends the line of column titles, each quoted as text, CR LF included.
void AppendCsvHeader(const CardDef& card, bool utf8, std::string& out);
// Appends the CSV line of a record, CR LF included: one column per value of every field
// that is not hidden, text quoted, then the co-process area when the card has one. A quote
// inside a quoted value is doubled, so that the line reads back as it went out. `trim`:
// numbers without the blanks that right-align them.
void AppendCsvLine(const CardDef& card, std::string_view record, bool utf8, std::string& out, bool trim = false);
// The same as tab-separated values, the form of Unix tools: LF at the end, and a value
// quoted (its quotes doubled) only when it holds a tab, a quote or a line break.
void AppendTsvHeader(const CardDef& card, bool utf8, std::string& out);
void AppendTsvLine(const CardDef& card, std::string_view record, bool utf8, std::string& out, bool trim = false);
