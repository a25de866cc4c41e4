// The lines of a CSV file as rows of cells, read as RFC 4180 has them and as spreadsheets
// write them: a quoted value may hold commas, doubled quotes and line breaks; lines end in
// CR LF, CR or LF; a line of any length is read in flat memory. Blank lines give no row,
// and blanks before a line's first column are passed over, as the old reader trimmed its
// lines.
//
// A text that starts with a UTF-8 byte-order mark, or whose first line beyond ASCII reads
// as UTF-8 together with what follows it (ReadsAsUtf8), and UTF-16, is UTF-8; anything else
// is Shift-JIS and stored as read.
#pragma once
#include <string>
#include <string_view>

#include "entry/import_input.h"
#include "entry/import_rows.h"

enum class CsvEncoding { Unknown, Sjis, Utf8 };

// The separator of a text whose first bytes these are, for an import that goes by the
// content: a tab when its first line has more tabs than commas outside quotes (as a
// spreadsheet's "Unicode text" and other tab-separated files have it, which quote no
// comma), else a comma.
char SeparatorOf(std::string_view start);

struct CsvRows final : RowReader {
  // `separator`: ',' for CSV, a tab for tab-separated values (quoted the same way).
  explicit CsvRows(ImportInput& input, char separator = ',');
  RowStatus Next(ImportRow& row, int& code) override;

  ImportInput& in;
  char separator;
  CsvEncoding encoding = CsvEncoding::Unknown;
  bool afterCr = false;  // the last line ended in CR: an LF right after it belongs to it
  ImportCell overflow;   // the cells of a row beyond what a row keeps
};
