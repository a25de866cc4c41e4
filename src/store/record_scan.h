// The records of a data file one after the other for the jobs over a whole card (export,
// purge, bulk output): read a megabyte at a time straight from the file, so that a record
// costs a pointer step rather than a system call or a copy. A partial record at the end of
// the file reads as padded with blanks, as ReadRecord gives it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/data_file.h"
#include "types/ui.h"

struct RecordScan {
  std::vector<char> chunk;
  size_t fill = 0;         // bytes of the chunk read
  size_t at = 0;           // offset in the chunk of the next record
  int64_t chunkStart = 0;  // file offset of the chunk
  std::string partial;     // the last record when the file ends inside it
  int64_t position = 0;    // 1-based position of the record last returned
};

// Reads the next chunk, or ends the last record of the file; false at the end or after a
// read error, which has gone through the error handler (error flag set).
bool NextRecordSlow(Ui& ui, CardData& data, RecordScan& scan, std::string_view& record);

// The next record (recordLength bytes) into `record`; false at the end of the file or
// after a read error. Inside a chunk a record costs a pointer step.
inline bool NextRecord(Ui& ui, CardData& data, RecordScan& scan, std::string_view& record) {
  const size_t length = static_cast<size_t>(data.recordLength);
  if (length == 0 || scan.at + length > scan.fill) return NextRecordSlow(ui, data, scan, record);
  record = std::string_view(scan.chunk.data() + scan.at, length);
  scan.position = scan.chunkStart + static_cast<int64_t>(scan.at) + 1;
  scan.at += length;
  return true;
}

bool AllBlanks(std::string_view record);
// Most records begin with what is not a blank, which the first byte tells without a call.
inline bool IsBlankRecord(std::string_view record) {
  return (record.empty() || record[0] == ' ') && AllBlanks(record);
}
inline bool IsDeletedRecord(std::string_view record) {
  return !record.empty() && static_cast<unsigned char>(record[0]) == 255;
}
// The record into the record buffer (for drawing it, or to leave it there at the end).
void TakeRecord(CardData& data, std::string_view record);
