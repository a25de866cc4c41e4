/*
 * Serves the records of a data file out of a chunk buffer. NextRecord steps through the chunk and
 * turns to NextRecordSlow when no whole record is left in it. The views handed out point into the
 * scan's own buffers, which a later call may overwrite; TakeRecord copies a record that must last.
 */
#include "store/record_scan.h"

#include <algorithm>
#include <cstring>

#include "errors/errors.h"

namespace {

constexpr size_t kChunk = 1 << 20;

}  // namespace

bool NextRecordSlow(Ui& ui, CardData& data, RecordScan& scan, std::string_view& record) {
  const size_t length = static_cast<size_t>(data.recordLength);
  if (length == 0) return false;
  // For 300-byte records the chunk is 1048576 / 300 * 300 = 1048500 bytes. A record longer than
  // kChunk makes the product 0, and max then leaves room for one.
  if (scan.chunk.empty()) {
    // Whole records per chunk, so that none is cut between two reads.
    scan.chunk.resize(std::max(length, kChunk / length * length));
  }
  if (scan.at >= scan.fill) {
    const int64_t next = scan.chunkStart + static_cast<int64_t>(scan.fill);
    if (next >= data.length) return false;
    const size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(scan.chunk.size()), data.length - next));
    size_t got = 0;
    if (!Succeeded(ui, FileReadAt(data.file, next, scan.chunk.data(), want, got)) || got == 0) return false;
    scan.chunkStart = next;
    scan.fill = got;
    scan.at = 0;
  }
  const char* r = scan.chunk.data() + scan.at;
  const size_t have = std::min(length, scan.fill - scan.at);
  scan.position = scan.chunkStart + static_cast<int64_t>(scan.at) + 1;
  // After a cut-off record this puts `at` beyond `fill`, so the next call looks for more file
  // instead of returning it again.
  scan.at += length;
  if (have == length) {
    record = std::string_view(r, length);
  } else {
    scan.partial.assign(r, have);
    scan.partial.resize(length, ' ');
    record = scan.partial;
  }
  return true;
}

bool AllBlanks(std::string_view record) {
  // A record longer than kMaxRecordLength is reported as not blank, since the comparison text ends
  // there.
  static const std::string blanks(kMaxRecordLength, ' ');
  return record.size() <= blanks.size() && std::memcmp(record.data(), blanks.data(), record.size()) == 0;
}

void TakeRecord(CardData& data, std::string_view record) {
  if (data.record.size() < record.size()) data.record.resize(record.size(), ' ');
  std::memcpy(data.record.data(), record.data(), record.size());
}
