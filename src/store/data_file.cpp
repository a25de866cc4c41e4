#include "store/data_file.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "errors/errors.h"
#include "platform/sjis.h"
#include "store/own_files.h"
#include "types/ui.h"

namespace {

// A scan reads one record after the other: a window of this size turns it into a memory
// copy per record and one system call per few thousand records.
constexpr size_t kReadAhead = 256 * 1024;
constexpr int kCoProcessLength = 50;
constexpr unsigned char kDeletedMark = 255;

// The bytes of the record that the buffer holds: the card's record length, never more than
// the buffer.
size_t RecordBytes(const CardData& data) {
  if (data.recordLength <= 0) return 0;
  return std::min(static_cast<size_t>(data.recordLength), data.record.size());
}

// The record buffer keeps its 4096 bytes whatever a caller did with it, so that every
// record operation can rely on the record fitting.
void KeepBufferSize(std::string& buffer) {
  if (buffer.size() < static_cast<size_t>(kMaxRecordLength))
    buffer.resize(static_cast<size_t>(kMaxRecordLength), ' ');
}

// ---- The kept bytes of deleted records ----------------------------------------------
//
// Text, one line per deleted record, after a first line naming the record length the
// record numbers belong to:
//   TOMOSU-DEL 82
//   1 140 225
// record number, the byte 255 replaced, and byte 2 as it stood then (-1 for a record of one
// byte). A damaged or foreign line is ignored: the record then restores with a blank, as it
// always did without this file.

constexpr std::string_view kDeletedHeader = "TOMOSU-DEL ";

bool ParseNumber(std::string_view& rest, int64_t& value) {
  size_t i = 0;
  while (i < rest.size() && rest[i] == ' ') ++i;
  const char* begin = rest.data() + i;
  const char* end = rest.data() + rest.size();
  auto [ptr, ec] = std::from_chars(begin, end, value);
  if (ec != std::errc() || ptr == begin) return false;
  rest.remove_prefix(static_cast<size_t>(ptr - rest.data()));
  return true;
}

void ParseDeletedBytes(std::string_view text, int recordLength, std::vector<DeletedByte>& out) {
  out.clear();
  size_t eol = text.find('\n');
  std::string_view first = text.substr(0, eol);
  if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
  if (first.substr(0, kDeletedHeader.size()) != kDeletedHeader) return;
  std::string_view rest = first.substr(kDeletedHeader.size());
  int64_t length = 0;
  // Numbers that belong to another record length describe other records.
  if (!ParseNumber(rest, length) || length != recordLength) return;
  while (eol != std::string_view::npos) {
    text.remove_prefix(eol + 1);
    eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    int64_t record = 0, byte = 0, next = 0;
    if (!ParseNumber(line, record) || !ParseNumber(line, byte) || !ParseNumber(line, next)) continue;
    if (record < 1 || byte < 0 || byte > 254 || byte == ' ' || next < -1 || next > 255) continue;
    if ((recordLength == 1) != (next == -1)) continue;
    out.push_back({record, static_cast<int>(byte), static_cast<int>(next)});
  }
  std::stable_sort(out.begin(), out.end(),
            [](const DeletedByte& a, const DeletedByte& b) { return a.record < b.record; });
  // A record named twice keeps its last line.
  auto last = std::unique(out.rbegin(), out.rend(), [](const DeletedByte& a, const DeletedByte& b) {
    return a.record == b.record;
  });
  out.erase(out.begin(), last.base());
}

std::vector<DeletedByte>::iterator FindDeleted(std::vector<DeletedByte>& kept, int64_t record) {
  auto it = std::lower_bound(kept.begin(), kept.end(), record,
                             [](const DeletedByte& d, int64_t r) { return d.record < r; });
  return it != kept.end() && it->record == record ? it : kept.end();
}

}  // namespace

// Writes the kept bytes through a temporary file and a rename, or removes the file when
// nothing is kept. The file is never needed to read the data, but without it a restore puts
// a blank for the first byte: a failure to write it is told like any other.
int SaveDeletedBytes(const CardData& data) {
  std::string side = DeletedBytesFileName(data.name);
  if (data.deletedBytes.empty()) return FileExists(side) ? FileDelete(side) : kOk;
  std::string text(kDeletedHeader);
  text += std::to_string(data.recordLength);
  text += '\n';
  for (const DeletedByte& d : data.deletedBytes) {
    text += std::to_string(d.record);
    text += ' ';
    text += std::to_string(d.byte);
    text += ' ';
    text += std::to_string(d.next);
    text += '\n';
  }
  return FileReplaceWhole(side, text);
}

namespace {

// A live record written over a record number makes what was kept for it meaningless. Left
// in the side file, the line is harmless (only a deleted record reads it, and its next
// deletion writes over it), but a failure to drop it is told.
bool ForgetDeleted(Ui& ui, CardData& data, int64_t record) {
  auto it = FindDeleted(data.deletedBytes, record);
  if (it == data.deletedBytes.end()) return true;
  data.deletedBytes.erase(it);
  return Succeeded(ui, SaveDeletedBytes(data));
}

// No more than a line per record of the data file can mean anything: a side file beyond
// that (damaged, or not ours) is read only that far.
size_t DeletedBytesLimit(const CardData& data) {
  constexpr int64_t kLineBytes = 48;  // "record byte next" with room to spare
  const int64_t records = data.recordLength > 0 ? data.length / data.recordLength : 0;
  return static_cast<size_t>((records + 2) * kLineBytes);
}

bool ValidPosition(Ui& ui, int64_t position) {
  if (position >= 1) return true;
  HandleError(ui, kIllegalFunctionCall);
  return false;
}

}  // namespace

std::string DeletedBytesFileName(std::string_view dataFile) {
  return std::string(dataFile) + ".DEL";
}

bool CardIsUsable(const CardDef& card) {
  const int64_t length = card.recordLength;
  if (length < 1 || length > kMaxRecordLength) return false;
  if (card.fieldCount < 1 || card.fieldCount > kMaxFields) return false;
  if (card.coProcess == 1 && length < kCoProcessLength) return false;
  for (int i = 1; i <= card.fieldCount; ++i) {
    const FieldDef& f = card.field[i];
    if (f.position < 1 || f.length < 0 || f.repeat < 0) return false;
    int64_t end = static_cast<int64_t>(f.position) - 1 + static_cast<int64_t>(f.length) * Repeats(f);
    if (end > length) return false;
  }
  return true;
}

namespace {

bool OpenData(Ui& ui, CardData& data, const CardDef& card, OpenMode mode) {
  CloseDataFile(data);
  data.name = card.dataFile;
  if (!CardIsUsable(card)) {
    HandleError(ui, kIllegalFunctionCall);
    return false;
  }
  // A catalogue from elsewhere may name the catalogue itself, the table, a list file or a
  // file outside the directory: records appended there would destroy it, or the next list
  // output or printout would land in the records.
  if (!MayBeDataFile(card.dataFile)) {
    HandleError(ui, kBadFileName);
    return false;
  }
  KeepBufferSize(data.record);
  KeepBufferSize(data.previous);
  data.recordLength = card.recordLength;
  const int rc = FileOpen(data.file, card.dataFile, mode);
  // A card without records may have no data file yet: to a reader it is empty.
  if (mode == OpenMode::Read && rc == kFileNotFound) return true;
  if (!Succeeded(ui, rc)) return false;
  if (!Succeeded(ui, FileLength(data.file, data.length))) {
    FileClose(data.file);
    return false;
  }
  FileSetReadAhead(data.file, kReadAhead);
  if (mode == OpenMode::Read) return true;
  // Without the side file a restore would put a blank for each deleted record's first
  // byte: one that is there but cannot be read is a failure, one that is missing is not.
  std::string side;
  const int sideRead = FileReadWhole(DeletedBytesFileName(data.name), side, DeletedBytesLimit(data));
  if (sideRead != kOk && sideRead != kFileNotFound) {
    CloseDataFile(data);
    HandleError(ui, sideRead);
    return false;
  }
  ParseDeletedBytes(side, data.recordLength, data.deletedBytes);
  return true;
}

}  // namespace

bool OpenDataFile(Ui& ui, CardData& data, const CardDef& card) { return OpenData(ui, data, card, OpenMode::ReadWrite); }

bool OpenDataFileToRead(Ui& ui, CardData& data, const CardDef& card) { return OpenData(ui, data, card, OpenMode::Read); }

void CloseDataFile(CardData& data) {
  FileClose(data.file);
  data.length = 0;
  data.deletedBytes.clear();
}

bool ReadRecord(Ui& ui, CardData& data, int64_t position) {
  KeepBufferSize(data.record);
  const size_t n = RecordBytes(data);
  char* out = data.record.data();
  if (!ValidPosition(ui, position)) {
    std::memset(out, ' ', n);
    return false;
  }
  const int64_t offset = position - 1;
  File& f = data.file;
  // Going backwards, the window is moved to end at this record, so a reverse scan also
  // costs one system call per window rather than one per record.
  if (f.windowSize > 0 && f.windowFill > 0 && offset < f.windowStart &&
      offset + static_cast<int64_t>(f.windowSize) > f.windowStart) {
    int64_t start = offset + static_cast<int64_t>(n) - static_cast<int64_t>(f.windowSize);
    char probe;
    size_t ignored = 0;
    FileReadAt(f, start < 0 ? 0 : start, &probe, 1, ignored);
  }
  size_t got = 0;
  int rc = FileReadAt(f, offset, out, n, got);
  // What the file cannot deliver (a partial record at its end, or a failed read) reads as
  // blanks: such a record is never mistaken for the one read before it.
  if (rc != kOk) got = 0;
  if (got < n) std::memset(out + got, ' ', n - got);
  return Succeeded(ui, rc);
}

bool WriteRecord(Ui& ui, CardData& data, int64_t position) {
  if (!ValidPosition(ui, position)) return false;
  KeepBufferSize(data.record);
  const size_t n = RecordBytes(data);
  if (n == 0) {
    HandleError(ui, kIllegalFunctionCall);
    return false;
  }
  const int rc = FileWriteAt(data.file, position - 1, data.record.data(), n);
  // A record that was to lengthen the file and did not arrive whole (a full disk) is cut off
  // again: a torn record at the end would shift nothing, but it would read as a record.
  if (rc != kOk && position - 1 + static_cast<int64_t>(n) > data.length) FileTruncate(data.file, data.length);
  if (!Succeeded(ui, rc)) return false;
  data.length = std::max(data.length, position - 1 + static_cast<int64_t>(n));
  if (!data.deletedBytes.empty() && !IsDeleted(data)) return ForgetDeleted(ui, data, RecordNumber(data, position));
  return true;
}

int64_t AppendPosition(const CardData& data) {
  if (data.recordLength <= 0) return 1;
  return data.length / data.recordLength * data.recordLength + 1;
}

int64_t RecordNumber(const CardData& data, int64_t position) {
  if (data.recordLength <= 0) return 0;
  int64_t p = position - 1;
  int64_t q = p / data.recordLength;
  if (p < 0 && q * data.recordLength != p) --q;  // floor, also before the first byte
  return q + 1;
}

bool IsEmpty(const CardData& data) {
  const size_t n = RecordBytes(data);
  const char* r = data.record.data();
  for (size_t i = 0; i < n; ++i)
    if (r[i] != ' ') return false;
  return true;
}

bool IsDeleted(const CardData& data) {
  return !data.record.empty() && static_cast<unsigned char>(data.record[0]) == kDeletedMark;
}

bool DeleteRecord(Ui& ui, CardData& data, int64_t position) {
  if (!ValidPosition(ui, position) || RecordBytes(data) == 0) return false;
  const int64_t record = RecordNumber(data, position);
  const unsigned char first = static_cast<unsigned char>(data.record[0]);
  bool kept = false;
  if (first != kDeletedMark) {
    // The byte is kept before the mark goes in, so a deleted record never loses it: when it
    // cannot be kept, the record is not deleted.
    const std::vector<DeletedByte> before = data.deletedBytes;
    auto it = FindDeleted(data.deletedBytes, record);
    if (first == ' ') {
      // A blank is what a restore writes anyway; an old entry would be wrong now.
      if (it != data.deletedBytes.end()) data.deletedBytes.erase(it);
    } else {
      DeletedByte d{record, first, data.recordLength > 1 ? static_cast<unsigned char>(data.record[1]) : -1};
      if (it != data.deletedBytes.end()) {
        *it = d;
      } else {
        data.deletedBytes.insert(std::lower_bound(data.deletedBytes.begin(), data.deletedBytes.end(), record,
                                                  [](const DeletedByte& e, int64_t r) { return e.record < r; }),
                                 d);
      }
      kept = true;
    }
    if (data.deletedBytes != before) {
      const int rc = SaveDeletedBytes(data);
      if (rc != kOk) {
        data.deletedBytes = before;
        HandleError(ui, rc);
        return false;
      }
    }
  }
  data.record[0] = static_cast<char>(kDeletedMark);
  if (WriteRecord(ui, data, position)) return true;
  // The record stays as it was: so does the buffer, and nothing is kept for it.
  data.record[0] = static_cast<char>(first);
  if (kept) ForgetDeleted(ui, data, record);
  return false;
}

bool RestoreRecord(Ui& ui, CardData& data, int64_t position) {
  if (!ValidPosition(ui, position) || RecordBytes(data) == 0) return false;
  if (!IsDeleted(data)) return true;
  data.record[0] = KeptFirstByte(data, RecordNumber(data, position));
  // Writing the live record drops the kept byte.
  if (WriteRecord(ui, data, position)) return true;
  data.record[0] = static_cast<char>(kDeletedMark);
  return false;
}

char KeptFirstByte(const CardData& data, int64_t record) {
  auto it = std::lower_bound(data.deletedBytes.begin(), data.deletedBytes.end(), record,
                             [](const DeletedByte& d, int64_t r) { return d.record < r; });
  if (it == data.deletedBytes.end() || it->record != record) return ' ';
  // A record changed after its deletion (byte 2 differs) no longer owns the kept byte.
  const int next = data.recordLength > 1 ? static_cast<unsigned char>(data.record[1]) : -1;
  return it->next == next ? static_cast<char>(it->byte) : ' ';
}

bool DropDeletedBytes(Ui& ui, CardData& data) {
  data.deletedBytes.clear();
  return Succeeded(ui, SaveDeletedBytes(data));
}

std::string_view FieldValue(const CardDef& card, std::string_view record, int i, int j) {
  if (i < 1 || i > kMaxFields || j < 1) return {};
  const FieldDef& f = card.field[i];
  if (f.position < 1 || f.length <= 0) return {};
  int64_t size = static_cast<int64_t>(record.size());
  if (card.recordLength > 0 && card.recordLength < size) size = card.recordLength;
  int64_t start = static_cast<int64_t>(f.position) - 1 + static_cast<int64_t>(j - 1) * f.length;
  if (start >= size) return {};
  int64_t end = std::min(start + f.length, size);
  return record.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
}

void SetFieldValue(const CardDef& card, std::string& record, int i, int j, std::string_view text) {
  if (i < 1 || i > kMaxFields || j < 1) return;
  const FieldDef& f = card.field[i];
  if (f.position < 1 || f.length <= 0) return;
  int64_t size = static_cast<int64_t>(record.size());
  if (card.recordLength > 0 && card.recordLength < size) size = card.recordLength;
  int64_t start = static_cast<int64_t>(f.position) - 1 + static_cast<int64_t>(j - 1) * f.length;
  if (start >= size) return;
  const size_t room = static_cast<size_t>(std::min(start + f.length, size) - start);
  // Cut at a whole character: a lead byte never stands alone at the end of a value. A text
  // that fits is taken whole without a look at its characters (a copy of a whole card sets
  // every value of every record).
  size_t n = text.size() <= room ? text.size() : 0;
  while (n < text.size()) {
    size_t len = CharLength(text, n);
    if (n + len > room) break;
    n += len;
  }
  char* out = record.data() + start;
  std::memcpy(out, text.data(), n);
  std::memset(out + n, ' ', room - n);
}

std::string_view CoProcessArea(const CardDef& card, std::string_view record) {
  if (card.coProcess != 1 || card.recordLength < kCoProcessLength) return {};
  const size_t length = static_cast<size_t>(card.recordLength);
  if (record.size() < length) return {};
  return record.substr(length - kCoProcessLength, kCoProcessLength);
}
