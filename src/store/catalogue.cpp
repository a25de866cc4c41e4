#include "store/catalogue.h"

#include <sys/file.h>
#include <time.h>

#include <algorithm>
#include <cerrno>

#include "errors/errors.h"
#include "platform/clock.h"
#include "platform/file_calls.h"
#include "platform/sjis.h"
#include "types/ui.h"

namespace {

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

// Where each member lies in the 1024-byte record (0-based offset, width). The reader and
// the writer both go through these tables.
constexpr int kName = 1, kNameWidth = 16;
// The data file name: 12 characters here, the rest (up to 8) further on.
constexpr int kFile1 = 17, kFile1Width = 12, kFile2 = 48, kFile2Width = 8;
constexpr int kIndex = 58;  // index fields 1-3, 2 digits each
constexpr int kFieldName = 64, kFieldNameWidth = 10;

struct CardNumber {
  int offset;
  int width;
  int CardDef::*member;
  bool otherToo;  // read for the other card too (it has no key fields, co-process, search)
};
constexpr CardNumber kCardNumbers[] = {
    {29, 4, &CardDef::recordLength, true},     {33, 2, &CardDef::fieldCount, true},
    {35, 2, &CardDef::childCard, true},        {37, 2, &CardDef::keyField, false},
    {39, 2, &CardDef::partnerKeyField, false}, {41, 2, &CardDef::windowRight, true},
    {43, 2, &CardDef::windowBottom, true},     {45, 2, &CardDef::coProcess, false},
    {47, 1, &CardDef::pageCount, true},        {56, 2, &CardDef::searchMode, false},
};

// The numbers of field i lie at offset + width * (i - 1).
struct FieldNumber {
  int offset;
  int width;
  int FieldDef::*member;
};
constexpr FieldNumber kFieldNumbers[] = {
    {464, 1, &FieldDef::type},   {504, 1, &FieldDef::page},   {544, 4, &FieldDef::position},
    {704, 2, &FieldDef::length}, {784, 2, &FieldDef::repeat}, {864, 2, &FieldDef::column},
    {944, 2, &FieldDef::row},
};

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

// The members the other card has too; the others only with `all`.
void ReadMembers(const std::string& image, CardDef& card, bool all) {
  card.preserved = TrimRight(image.substr(0, 1));
  card.dataFile = TrimRight(image.substr(kFile1, kFile1Width) + image.substr(kFile2, kFile2Width));
  for (const CardNumber& n : kCardNumbers) {
    if (all || n.otherToo) card.*n.member = ReadNumber(image, n.offset, n.width);
  }
  if (all) {
    for (int k = 1; k <= 3; ++k) card.indexField[k] = ReadNumber(image, kIndex + 2 * (k - 1), 2);
  }
  for (int i = 1; i <= kMaxFields; ++i) {
    FieldDef& f = card.field[i];
    f.name = ReadText(image, kFieldName + kFieldNameWidth * (i - 1), kFieldNameWidth);
    for (const FieldNumber& n : kFieldNumbers) f.*n.member = ReadNumber(image, n.offset + n.width * (i - 1), n.width);
  }
}

}  // namespace

void RecordToCard(const std::string& image, CardDef& card, std::string& name) {
  name = ReadText(image, kName, kNameWidth);
  ReadMembers(image, card, true);
}

std::string CardToRecord(const CardDef& card, const std::string& name) {
  std::string rec(kCatalogueRecord, ' ');
  PutText(rec, 0, 1, card.preserved);
  PutText(rec, kName, kNameWidth, name);
  std::string file = card.dataFile;
  PutText(rec, kFile1, kFile1Width, file);
  if (file.size() > static_cast<size_t>(kFile1Width))
    PutText(rec, kFile2, kFile2Width, std::string_view(file).substr(static_cast<size_t>(kFile1Width)));
  for (const CardNumber& n : kCardNumbers) PutNumber(rec, n.offset, n.width, card.*n.member);
  for (int k = 1; k <= 3; ++k) PutNumber(rec, kIndex + 2 * (k - 1), 2, card.indexField[k]);
  for (int i = 1; i <= kMaxFields; ++i) {
    const FieldDef& f = card.field[i];
    // A free field row stays all blanks, as the designer leaves the rows after the last
    // field and a deleted card's rows, so that a record comes back byte for byte. The rows
    // after the last field are free whatever the table left in them (the position of a
    // deleted row, a type typed on an empty row).
    if (i > card.fieldCount || IsFreeRow(f)) continue;
    PutText(rec, kFieldName + kFieldNameWidth * (i - 1), kFieldNameWidth, f.name);
    for (const FieldNumber& n : kFieldNumbers) PutNumber(rec, n.offset + n.width * (i - 1), n.width, f.*n.member);
  }
  return rec;
}

bool CatalogueOpen(Ui& ui, Catalogue& cat) {
  // Opened already by CatalogueLock before the console started: reopening would drop the
  // lock, which belongs to this descriptor.
  if (FileIsOpen(cat.file)) return true;
  return Succeeded(ui, FileOpen(cat.file, kCatalogueName, OpenMode::ReadWrite));
}

bool CatalogueLock(Catalogue& cat, LockKind kind, double waitSeconds, std::string& message) {
  const bool shared = kind == LockKind::Shared;
  if (!FileIsOpen(cat.file)) {
    const int rc = FileOpen(cat.file, kCatalogueName, shared ? OpenMode::Read : OpenMode::ReadWrite);
    if (rc != kOk) {
      message = std::string(shared ? "cannot open " : "cannot open or create ") + kCatalogueName +
                " in this directory (" + OpenFailure(rc) + ")";
      return false;
    }
  }
  // The descriptor is close-on-exec; at the hand-over it is passed on open, so the lock
  // stays with the session. A wait looks again after a short while, then less often: no
  // signal or timer of the program's is taken for it.
  const int64_t deadline = MonotonicNs() + static_cast<int64_t>(std::max(waitSeconds, 0.0) * 1e9);
  int64_t pause = 5'000'000;
  for (;;) {
    if (FileOs().flock(cat.file.fd, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    // A file system without locks (some network mounts) still lets the user work.
    if (errno != EWOULDBLOCK) return true;
    const int64_t left = deadline - MonotonicNs();
    if (left <= 0) break;
    const int64_t nap = std::min(pause, left);
    const timespec ts{static_cast<time_t>(nap / 1'000'000'000), static_cast<long>(nap % 1'000'000'000)};
    nanosleep(&ts, nullptr);
    pause = std::min<int64_t>(pause * 2, 200'000'000);
  }
  FileClose(cat.file);
  // The holder may be a session of either program or a job from the shell: the message is
  // true of each.
  message = "another TOMOSU program or job is using this directory";
  return false;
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
  ReadMembers(image, other, false);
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
      std::string name = ReadText(all.substr(static_cast<size_t>(n - 1) * kCatalogueRecord, kCatalogueRecord), kName, kNameWidth);
      if (Trim(name).empty()) continue;
      slot = name;
      recovered = true;
    }
  }
  ui.errorFlag = flag;
  return recovered;
}
