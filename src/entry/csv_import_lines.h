// Reading a CSV file for the import: its lines one by one with flat memory whatever the
// file's size, and the columns of a line put into a record.
//
// Lines end in CR LF, CR or LF. A file that starts with a UTF-8 byte-order mark, or whose
// first line beyond ASCII and what follows it read as UTF-8 (ReadsAsUtf8), is read as UTF-8
// and converted to Shift-JIS; a character without a Shift-JIS form becomes "〓" and is
// counted. Anything else is Shift-JIS and stored as read.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "types/card_definition.h"

// No card can take more from one line: bytes of a longer line beyond this are dropped.
constexpr size_t kMaxCsvLine = 64 * 1024;

enum class CsvEncoding { Unknown, Sjis, Utf8 };

struct CsvLines {
  File file;
  std::vector<char> buffer;
  size_t at = 0, end = 0;  // unread bytes of the buffer
  int64_t offset = 0;      // file offset of buffer[end]
  int64_t limit = 0;       // the file's length when it was opened: what is read
  bool afterCr = false;    // the last line ended in CR: an LF right after it belongs to it
  CsvEncoding encoding = CsvEncoding::Unknown;
  int64_t replaced = 0;    // characters that became "〓"
  std::string raw;         // the line as read
  std::string line;        // the line in Shift-JIS, blanks removed at both ends
};

// Opens a regular file for reading (a folder, a device or a pipe is refused, nothing waits
// on it). Returns 0 or a code of the error table.
int OpenCsvLines(CsvLines& in, std::string_view name);
// The next line into in.line; false at the end of the file (or a read error, code in rc).
bool NextCsvLine(CsvLines& in, int& rc);

// The columns of a line into a record buffer that is blank over the record length: one
// column per value of every field that is not hidden, then the co-process area when the
// card has one. Texts are stored left-aligned as read, numbers right-aligned, each cut at
// a whole character to its place. `column` is the work space.
void CsvLineToRecord(const CardDef& card, std::string_view line, std::string& record, std::string& column);

// Whether a line is the column titles of the card, exactly and in order (quoted or not),
// as the export writes as its first line when asked to: such a line is no record.
bool IsCsvHeader(const CardDef& card, std::string_view line, std::string& column);
