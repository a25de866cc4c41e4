#include "store/label_format.h"

#include <algorithm>
#include <cstdlib>

#include "errors/errors.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "toolkit/blanks.h"
#include "types/card_definition.h"

namespace {

// Offsets of the record.
constexpr size_t kMarkAt = 0, kNameAt = 2, kLayoutAt = 22, kItemsAt = 38, kUnitsAt = 178,
                 kHeaderAt = 238;
constexpr size_t kNameBytes = 20, kHeaderBytes = 70, kUnitBytes = 6, kColumnBytes = 20;
constexpr const char kInUseMark[] = "\x81\xA6";  // "※"

// The unit of item n starts at area position 6n - 1 (1-based), so item 1 sits at 182 and
// the area's first four bytes are unused; item 10 has only the two bytes before the header.
size_t UnitAt(int n) { return kUnitsAt + 6 * static_cast<size_t>(n) - 2; }
size_t UnitBytes(int n) { return std::min(kUnitBytes, kHeaderAt - UnitAt(n)); }

size_t ItemAt(int column, int n) {
  return kItemsAt + kColumnBytes * static_cast<size_t>(column) + 2 * static_cast<size_t>(n - 1);
}

// Bytes [at, at + n) of a record, as far as it has them.
std::string_view Part(std::string_view record, size_t at, size_t n) {
  if (at >= record.size()) return {};
  return record.substr(at, n);
}

// The decimal number at the start of a field; blanks read as 0.
int ReadNumber(std::string_view field) {
  size_t i = 0;
  while (i < field.size() && field[i] == ' ') ++i;
  bool negative = false;
  if (i < field.size() && (field[i] == '-' || field[i] == '+')) negative = field[i++] == '-';
  int value = 0;
  for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) value = value * 10 + (field[i] - '0');
  return negative ? -value : value;
}

void Put(std::string& record, size_t at, std::string_view bytes, size_t width) {
  record.replace(at, width, PadToBytes(bytes, width));
}

// Digits without sign, left-aligned; a value too long for the field keeps its first digits.
void PutNumber(std::string& record, size_t at, int value, size_t width) {
  std::string digits = std::to_string(std::abs(static_cast<long long>(value)));
  Put(record, at, digits.substr(0, width), width);
}

}  // namespace

int LabelRecordNumber(int card, int number) {
  if (card < 1 || card > kMaxCards || number < 0 || number >= kFormatsPerCard) return 0;
  return (card - 1) * kFormatsPerCard + number + 1;
}

bool LabelRecordInUse(std::string_view record) {
  return TrimRight(Part(record, kMarkAt, 2)) == kInUseMark;
}

LabelFormat DecodeLabelFormat(std::string_view record) {
  LabelFormat f;
  f.name = TrimRight(Part(record, kNameAt, kNameBytes));
  for (int k = 1; k <= 8; ++k) f.layout[k] = ReadNumber(Part(record, kLayoutAt + 2 * (k - 1), 2));
  for (int n = 1; n <= kLabelItems; ++n) {
    LabelItem& item = f.item[n];
    for (int c = 0; c < 7; ++c) item.*kItemNumbers[c] = ReadNumber(Part(record, ItemAt(c, n), 2));
    item.unit = TrimRight(Part(record, UnitAt(n), UnitBytes(n)));
  }
  f.header = TrimRight(Part(record, kHeaderAt, kHeaderBytes));
  return f;
}

void EncodeLabelFormat(const LabelFormat& f, std::string& record) {
  record.resize(kLabelRecord, '\0');
  Put(record, kMarkAt, kInUseMark, 2);
  Put(record, kNameAt, f.name, kNameBytes);
  for (int k = 1; k <= 8; ++k) PutNumber(record, kLayoutAt + 2 * (k - 1), f.layout[k], 2);
  for (int n = 1; n <= kLabelItems; ++n)
    for (int c = 0; c < 7; ++c) PutNumber(record, ItemAt(c, n), f.item[n].*kItemNumbers[c], 2);
  // The unit area is one field: its unused first bytes are blanks too.
  Put(record, kUnitsAt, "", kHeaderAt - kUnitsAt);
  for (int n = 1; n <= kLabelItems; ++n) Put(record, UnitAt(n), f.item[n].unit, UnitBytes(n));
  Put(record, kHeaderAt, f.header, kHeaderBytes);
}

bool LoadLabelFormat(Ui& ui, LabelFormatState& s, int card, int number) {
  s.format = LabelFormat{};
  s.loadedRecord = 0;
  const int n = LabelRecordNumber(card, number);
  if (n == 0) return true;
  ClearErrorFlag(ui);
  File f;
  int rc = FileOpen(f, kLabelFormatFile, OpenMode::Read);
  // A file that is not there yet holds only empty formats.
  if (rc == kFileNotFound) {
    s.loadedRecord = n;
    return true;
  }
  std::string bytes(kLabelRecord, ' ');
  size_t got = 0;
  if (rc == kOk) rc = FileReadAt(f, static_cast<int64_t>(n - 1) * kLabelRecord, bytes.data(), bytes.size(), got);
  if (!Succeeded(ui, rc)) return false;
  // A record cut short by the end of the file is as good as absent.
  if (got == bytes.size()) {
    s.record = bytes;
    if (LabelRecordInUse(bytes)) s.format = DecodeLabelFormat(bytes);
  }
  s.loadedRecord = n;
  return true;
}

bool SaveLabelFormat(Ui& ui, LabelFormatState& s, int card, int number) {
  const int n = LabelRecordNumber(card, number);
  if (n == 0) return false;
  EncodeLabelFormat(s.format, s.record);
  ClearErrorFlag(ui);
  File f;
  int rc = FileOpen(f, kLabelFormatFile, OpenMode::ReadWrite);
  if (rc == kOk) rc = FileWriteAt(f, static_cast<int64_t>(n - 1) * kLabelRecord, s.record.data(), s.record.size());
  if (!Succeeded(ui, rc)) return false;
  FileClose(f);
  s.loadedRecord = n;
  return true;
}
