#include "output/csv_export.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "browser/card_table_list.h"
#include "browser/data_file.h"
#include "entry/csv_columns.h"
#include "entry/record_display.h"
#include "errors/errors.h"
#include "output/long_job.h"
#include "output/own_files.h"
#include "output/record_scan.h"
#include "output/xlsx_export.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "toolkit/blanks.h"
#include "toolkit/draw.h"
#include "toolkit/keys.h"
#include "toolkit/prompts.h"

namespace {

constexpr size_t kWriteChunk = 1 << 20;

void AppendQuoted(std::string_view value, bool utf8, std::string& out) {
  out += '"';
  for (size_t from = 0;;) {
    size_t quote = value.find('"', from);
    AppendExportText(value.substr(from, quote == std::string_view::npos ? quote : quote - from + 1), utf8, out);
    if (quote == std::string_view::npos) break;
    out += '"';
    from = quote + 1;
  }
  out += '"';
}

struct CsvFile {
  File file;
  int stream = -1;     // a pipe or terminal written in order instead (standard output)
  int64_t written = 0;
  std::string temp;    // written here and renamed over the name at the end
  std::string target;
  std::string buffer;
};

int WriteStream(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? ErrnoToCode(errno) : kDeviceIo;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return kOk;
}

int Write(CsvFile& f) {
  int rc = f.stream >= 0 ? WriteStream(f.stream, f.buffer)
                         : FileWriteAt(f.file, f.written, f.buffer.data(), f.buffer.size());
  f.written += static_cast<int64_t>(f.buffer.size());
  f.buffer.clear();
  return rc;
}

// The file is written beside its name and renamed at the end, so that a failed export
// never leaves half a file where an earlier, whole one was.
int Create(CsvFile& f, const std::string& name) {
  f.target = OsName(name);
  f.temp = f.target + ".tmp-" + std::to_string(getpid());
  f.file.fd = open(f.temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (f.file.fd < 0) return ErrnoToCode(errno);
  f.buffer.reserve(kWriteChunk + 4 * kMaxRecordLength);
  return kOk;
}

void Drop(CsvFile& f) {
  if (f.stream >= 0) return;
  FileClose(f.file);
  unlink(f.temp.c_str());
}

int Finish(CsvFile& f) {
  int rc = Write(f);
  if (f.stream >= 0) return rc;
  // A close that fails (a full disk seen only now) is a failed export too.
  if (close(f.file.fd) != 0 && rc == kOk) rc = ErrnoToCode(errno);
  f.file.fd = -1;
  if (rc == kOk && rename(f.temp.c_str(), f.target.c_str()) != 0) rc = ErrnoToCode(errno);
  if (rc != kOk) unlink(f.temp.c_str());
  return rc;
}

}  // namespace

void AppendExportText(std::string_view sjis, bool utf8, std::string& out) {
  if (!utf8) {
    out.append(sjis);
    return;
  }
  for (size_t i = 0; i < sjis.size();) {
    const unsigned char b = static_cast<unsigned char>(sjis[i]);
    const size_t len = CharLength(sjis, i);
    if (b < 0x80) {
      out += static_cast<char>(b);
    } else {
      char32_t cp = len == 2 ? SjisToCodePoint(b, static_cast<unsigned char>(sjis[i + 1])) : SjisByteToCodePoint(b);
      if (cp == 0) out += '?';
      else AppendUtf8(out, cp);
    }
    i += len;
  }
}

std::string CsvFileName(int card) { return "CTBL" + std::to_string(card) + ".CSV"; }

bool CsvExportsUtf8() {
  const char* setting = std::getenv("TOMOSU_CSV_ENCODING");
  return setting && (strcasecmp(setting, "UTF-8") == 0 || strcasecmp(setting, "UTF8") == 0);
}

bool CsvExportsHeader() {
  const char* setting = std::getenv("TOMOSU_CSV_HEADER");
  return setting && std::strcmp(setting, "1") == 0;
}

void AppendCsvHeader(const CardDef& card, bool utf8, std::string& out) {
  bool first = true;
  for (const std::string& title : CsvColumnNames(card)) {
    if (!first) out += ',';
    first = false;
    AppendQuoted(title, utf8, out);
  }
  out += "\r\n";
}

void AppendCsvLine(const CardDef& card, std::string_view record, bool utf8, std::string& out) {
  bool first = true;
  for (int i = 1; i <= card.fieldCount && i <= kMaxFields; ++i) {
    const FieldDef& f = card.field[i];
    if (f.type == kHidden) continue;
    for (int j = 1; j <= Repeats(f); ++j) {
      if (!first) out += ',';
      first = false;
      std::string_view value = TrimTrailingBlanks(FieldValue(card, record, i, j));
      // A number goes bare; one that holds a comma or a quote (typed into a number field
      // through an import) would not read back as one column, so it is quoted like text.
      if (f.type == kText || value.find_first_of(",\"") != std::string_view::npos)
        AppendQuoted(value, utf8, out);
      else
        AppendExportText(value, utf8, out);
    }
  }
  if (card.coProcess == 1) {
    if (!first) out += ',';
    AppendQuoted(TrimBlanks(CoProcessArea(card, record)), utf8, out);
  }
  out += "\r\n";
}

namespace {

// The records into a CSV file or stream (book null) or a workbook.
bool WriteRecords(Tomosu& t, const std::string& name, CsvFile& out, WorkbookFile* book, int64_t* written) {
  Ui& ui = t.ui;
  CardData& data = t.data;
  const bool workbook = book != nullptr;
  const bool utf8 = CsvExportsUtf8();
  int rc = kOk;
  if (!workbook) {
    if (utf8) out.buffer += "\xEF\xBB\xBF";
    if (CsvExportsHeader()) AppendCsvHeader(t.current, utf8, out.buffer);
  }
  PrintAt(ui, 24, 15, "SAVE " + name);
  const std::string word = Sjis("出力中");
  JobProgress progress;
  int64_t count = 0, notShown = 0;
  ClearErrorFlag(ui);
  RecordScan scan;
  std::string_view record;
  while (!EscWaiting(ui) && NextRecord(ui, data, scan, record)) {
    const bool draw = ProgressDue(progress);
    if (draw) ShowRecordProgress(ui, word, RecordNumber(data, scan.position), false);
    if (IsDeletedRecord(record) || IsBlankRecord(record)) continue;
    if (workbook) rc = WorkbookAddRecord(*book, t.current, record);
    else AppendCsvLine(t.current, record, utf8, out.buffer);
    ++count;
    if (draw) {
      TakeRecord(data, record);
      ShowRecord(ui, t.current, data.record, 1);
    }
    notShown = draw ? 0 : scan.position;
    if (rc == kOk && !workbook && out.buffer.size() >= kWriteChunk) rc = Write(out);
    if (rc != kOk) {
      if (workbook) WorkbookDrop(*book);
      else Drop(out);
      HandleError(ui, rc);
      return false;
    }
  }
  // A data file that cannot be read to its end gives no file that looks complete.
  if (ErrorFlagSet(ui)) {
    if (workbook) WorkbookDrop(*book);
    else Drop(out);
    BeepUi(ui);
    return false;
  }
  EndRecordJob(t, notShown, record);
  ShowRecordProgress(ui, word, count, false);
  Locate(ui, 23, 1);
  SetColour(ui, 2);
  rc = workbook ? WorkbookFinish(*book) : Finish(out);
  HandleError(ui, rc);
  if (rc == kOk && written) *written = count;
  return rc == kOk;
}

}  // namespace

bool WriteCsv(Tomosu& t, const std::string& name, int64_t* written) {
  Ui& ui = t.ui;
  if (written) *written = 0;
  // The card's own files and the system's are never an export target.
  if (IsOwnFile(t, name)) {
    HandleError(ui, kAccessError);
    BeepUi(ui);
    return false;
  }
  CsvFile out;
  WorkbookFile book;
  const bool workbook = IsWorkbookName(name);
  int rc = workbook ? WorkbookCreate(book, name, t.current, ui.env.cardName[ui.env.currentCard]) : Create(out, name);
  if (rc != kOk) {
    HandleError(ui, rc);
    BeepUi(ui);
    return false;
  }
  return WriteRecords(t, name, out, workbook ? &book : nullptr, written);
}

bool WriteCsvStream(Tomosu& t, int fd, int64_t* written) {
  if (written) *written = 0;
  CsvFile out;
  out.stream = fd;
  out.buffer.reserve(kWriteChunk + 4 * kMaxRecordLength);
  return WriteRecords(t, "-", out, nullptr, written);
}

void ExportCsv(Tomosu& t) {
  Ui& ui = t.ui;
  std::string name = TextPrompt(ui, 24, 10, CsvFileName(ui.env.currentCard), 52, Colour(ui, kCommentTitle),
                                Sjis("出力ファイル名"));
  if (!ui.lastKey.empty() && !KeyAccepts(ui, false)) return;
  name = Trim(name);
  if (name.empty()) return;
  ClearErrorFlag(ui);
  WriteCsv(t, name);
}
