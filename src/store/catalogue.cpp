#include "store/catalogue.h"

#include <sys/file.h>

#include <algorithm>
#include <cerrno>

#include "errors/errors.h"
#include "platform/sjis.h"
#include "types/ui.h"

namespace {

constexpr const char* kCatalogueName = "TOMOSU.FMR";

// Why the catalogue could not be opened, for the message on stderr before the screen starts.
const char* OpenFailure(int code) {
  switch (code) {
    case kAccessError: return "access denied, or not a file";
    case kFileNotFound:
    case kPathNotFound: return "no such directory";
    case kWriteProtected: return "read-only file system";
    case kDiskFull: return "disk full";
    case kBadFileName: return "bad file name";
    default: return "input/output error";
  }
}

// Where each member lies in the 1024-byte record (0-based offset, width).
constexpr int kName = 1, kFile1 = 17, kRecLen = 29, kFieldCount = 33, kChild = 35, kKey = 37,
              kPartner = 39, kRight = 41, kBottom = 43, kCoProcess = 45, kPages = 47,
              kFile2 = 48, kSearchMode = 56, kIndex = 58, kFieldName = 64, kType = 464,
              kPage = 504, kPosition = 544, kLength = 704, kRepeat = 784, kColumn = 864,
              kRow = 944;

// Digits of a number field: blanks are skipped, reading stops at anything that is not a
// digit, a field without digits reads as 0.
int ReadNumber(const std::string& rec, int offset, int width) {
  int value = 0;
  for (int i = offset; i < offset + width; ++i) {
    char c = rec[static_cast<size_t>(i)];
    if (c == ' ') continue;
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::string ReadText(const std::string& rec, int offset, int width) {
  return TrimRight(std::string_view(rec).substr(static_cast<size_t>(offset), static_cast<size_t>(width)));
}

// Digits without sign, left-aligned; a value with more digits keeps its leading ones.
void PutNumber(std::string& rec, int offset, int width, int value) {
  std::string digits = std::to_string(value < 0 ? -static_cast<long long>(value) : value);
  if (static_cast<int>(digits.size()) > width) digits.resize(static_cast<size_t>(width));
  rec.replace(static_cast<size_t>(offset), digits.size(), digits);
}

void PutText(std::string& rec, int offset, int width, std::string_view text) {
  std::string_view cut = text.substr(0, std::min(text.size(), static_cast<size_t>(width)));
  rec.replace(static_cast<size_t>(offset), cut.size(), cut);
}

bool IsFreeRow(const FieldDef& f) {
  return f.name.empty() && f.type == 0 && f.page == 0 && f.position == 0 && f.length == 0 &&
         f.repeat == 0 && f.column == 0 && f.row == 0;
}

void ReadCommon(const std::string& image, CardDef& card) {
  card.preserved = TrimRight(image.substr(0, 1));
  card.dataFile = TrimRight(image.substr(kFile1, 12) + image.substr(kFile2, 8));
  card.recordLength = ReadNumber(image, kRecLen, 4);
  card.fieldCount = ReadNumber(image, kFieldCount, 2);
  card.childCard = ReadNumber(image, kChild, 2);
  card.windowRight = ReadNumber(image, kRight, 2);
  card.windowBottom = ReadNumber(image, kBottom, 2);
  card.pageCount = ReadNumber(image, kPages, 1);
  for (int i = 1; i <= kMaxFields; ++i) {
    FieldDef& f = card.field[i];
    f.name = ReadText(image, kFieldName + 10 * (i - 1), 10);
    f.type = ReadNumber(image, kType + (i - 1), 1);
    f.page = ReadNumber(image, kPage + (i - 1), 1);
    f.position = ReadNumber(image, kPosition + 4 * (i - 1), 4);
    f.length = ReadNumber(image, kLength + 2 * (i - 1), 2);
    f.repeat = ReadNumber(image, kRepeat + 2 * (i - 1), 2);
    f.column = ReadNumber(image, kColumn + 2 * (i - 1), 2);
    f.row = ReadNumber(image, kRow + 2 * (i - 1), 2);
  }
}

}  // namespace

void RecordToCard(const std::string& image, CardDef& card, std::string& name) {
  name = ReadText(image, kName, 16);
  ReadCommon(image, card);
  card.keyField = ReadNumber(image, kKey, 2);
  card.partnerKeyField = ReadNumber(image, kPartner, 2);
  card.coProcess = ReadNumber(image, kCoProcess, 2);
  card.searchMode = ReadNumber(image, kSearchMode, 2);
  for (int k = 1; k <= 3; ++k) card.indexField[k] = ReadNumber(image, kIndex + 2 * (k - 1), 2);
}

std::string CardToRecord(const CardDef& card, const std::string& name) {
  std::string rec(kCatalogueRecord, ' ');
  PutText(rec, 0, 1, card.preserved);
  PutText(rec, kName, 16, name);
  std::string file = card.dataFile;
  PutText(rec, kFile1, 12, file);
  if (file.size() > 12) PutText(rec, kFile2, 8, std::string_view(file).substr(12));
  PutNumber(rec, kRecLen, 4, card.recordLength);
  PutNumber(rec, kFieldCount, 2, card.fieldCount);
  PutNumber(rec, kChild, 2, card.childCard);
  PutNumber(rec, kKey, 2, card.keyField);
  PutNumber(rec, kPartner, 2, card.partnerKeyField);
  PutNumber(rec, kRight, 2, card.windowRight);
  PutNumber(rec, kBottom, 2, card.windowBottom);
  PutNumber(rec, kCoProcess, 2, card.coProcess);
  PutNumber(rec, kPages, 1, card.pageCount);
  PutNumber(rec, kSearchMode, 2, card.searchMode);
  for (int k = 1; k <= 3; ++k) PutNumber(rec, kIndex + 2 * (k - 1), 2, card.indexField[k]);
  for (int i = 1; i <= kMaxFields; ++i) {
    const FieldDef& f = card.field[i];
    // A free field row stays all blanks, as the designer leaves the rows after the last
    // field and a deleted card's rows, so that a record comes back byte for byte. The rows
    // after the last field are free whatever the table left in them (the position of a
    // deleted row, a type typed on an empty row).
    if (i > card.fieldCount || IsFreeRow(f)) continue;
    PutText(rec, kFieldName + 10 * (i - 1), 10, f.name);
    PutNumber(rec, kType + (i - 1), 1, f.type);
    PutNumber(rec, kPage + (i - 1), 1, f.page);
    PutNumber(rec, kPosition + 4 * (i - 1), 4, f.position);
    PutNumber(rec, kLength + 2 * (i - 1), 2, f.length);
    PutNumber(rec, kRepeat + 2 * (i - 1), 2, f.repeat);
    PutNumber(rec, kColumn + 2 * (i - 1), 2, f.column);
    PutNumber(rec, kRow + 2 * (i - 1), 2, f.row);
  }
  return rec;
}

bool CatalogueOpen(Ui& ui, Catalogue& cat) {
  // Opened already by CatalogueLock before the console started: reopening would drop the
  // lock, which belongs to this descriptor.
  if (FileIsOpen(cat.file)) return true;
  return Succeeded(ui, FileOpen(cat.file, kCatalogueName, OpenMode::ReadWrite));
}

bool CatalogueLock(Catalogue& cat, std::string& message) {
  if (!FileIsOpen(cat.file)) {
    int rc = FileOpen(cat.file, kCatalogueName, OpenMode::ReadWrite);
    if (rc != kOk) {
      message = std::string("cannot open or create ") + kCatalogueName + " in this directory (" +
                OpenFailure(rc) + ")";
      return false;
    }
  }
  // The descriptor is close-on-exec; at the hand-over it is passed on open, so the lock
  // stays with the session.
  int rc;
  do {
    rc = flock(cat.file.fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0 && errno == EWOULDBLOCK) {
    FileClose(cat.file);
    message = "TOMOSU or TOMOSOVL is already running in this directory";
    return false;
  }
  // A file system without locks (some network mounts) still lets the user work.
  return true;
}

void CatalogueClose(Catalogue& cat) { FileClose(cat.file); }

int CatalogueRecordCount(Ui& ui, Catalogue& cat) {
  int64_t length = 0;
  if (!Succeeded(ui, FileLength(cat.file, length))) return 0;
  return static_cast<int>(length / kCatalogueRecord);
}

bool CatalogueReadImage(Ui& ui, Catalogue& cat, int n, std::string& image) {
  if (n < 1 || n > kMaxCards) return Succeeded(ui, kIllegalFunctionCall);
  std::string buf(kCatalogueRecord, ' ');
  size_t got = 0;
  if (!Succeeded(ui, FileReadAt(cat.file, static_cast<int64_t>(n - 1) * kCatalogueRecord,
                                buf.data(), buf.size(), got)))
    return false;
  if (got != buf.size()) return Succeeded(ui, kReadPastEnd);
  image = std::move(buf);
  return true;
}

bool CatalogueWriteImage(Ui& ui, Catalogue& cat, int n, const std::string& image) {
  if (n < 1 || n > kMaxCards || image.size() != kCatalogueRecord) return Succeeded(ui, kIllegalFunctionCall);
  int64_t offset = static_cast<int64_t>(n - 1) * kCatalogueRecord;
  int64_t length = 0;
  if (!Succeeded(ui, FileLength(cat.file, length))) return false;
  if (length < offset) {
    // Records skipped over become blank records, never-designed cards, rather than holes of
    // zero bytes that would read back as a card name of control codes.
    std::string blanks(static_cast<size_t>(offset - length), ' ');
    if (!Succeeded(ui, FileWriteAt(cat.file, length, blanks.data(), blanks.size()))) return false;
  }
  return Succeeded(ui, FileWriteAt(cat.file, offset, image.data(), image.size()));
}

bool CatalogueRead(Ui& ui, Catalogue& cat, int n, CardDef& current) {
  std::string image;
  if (!CatalogueReadImage(ui, cat, n, image)) return false;
  RecordToCard(image, current, ui.env.cardName[n]);
  return true;
}

bool CatalogueReadOther(Ui& ui, Catalogue& cat, int n, CardDef& other) {
  std::string image;
  if (!CatalogueReadImage(ui, cat, n, image)) return false;
  ReadCommon(image, other);
  return true;
}

bool CatalogueWrite(Ui& ui, Catalogue& cat, int n, const CardDef& current) {
  if (n < 1 || n > kMaxCards) return Succeeded(ui, kIllegalFunctionCall);
  return CatalogueWriteImage(ui, cat, n, CardToRecord(current, ui.env.cardName[n]));
}

bool RecoverCardNames(Ui& ui, Catalogue& cat) {
  const std::string flag = ui.errorFlag;
  const int records = std::min(CatalogueRecordCount(ui, cat), kMaxCards);
  // One read for the whole catalogue: at most 45 records.
  std::string all(static_cast<size_t>(records) * kCatalogueRecord, ' ');
  size_t got = 0;
  bool recovered = false;
  if (records > 0 && FileReadAt(cat.file, 0, all.data(), all.size(), got) == kOk) {
    for (int n = 1; n <= records && static_cast<size_t>(n) * kCatalogueRecord <= got; ++n) {
      std::string& slot = ui.env.cardName[n];
      if (!Trim(slot).empty()) continue;
      std::string name = ReadText(all.substr(static_cast<size_t>(n - 1) * kCatalogueRecord, kCatalogueRecord), kName, 16);
      if (Trim(name).empty()) continue;
      slot = name;
      recovered = true;
    }
  }
  ui.errorFlag = flag;
  return recovered;
}
