#include "output/csv_export.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "store/data_file.h"
#include "entry/record_display.h"
#include "errors/errors.h"
#include "entry/long_job.h"
#include "store/files_in_use.h"
#include "store/record_scan.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "toolkit/blanks.h"
#include "toolkit/draw.h"
#include "toolkit/keys.h"
#include "toolkit/progress_line.h"
#include "toolkit/prompts.h"

namespace {

constexpr size_t kWriteChunk = 1 << 20;

struct CsvFile {
  File file;
  int64_t written = 0;
  std::string temp;    // written here and renamed over the name at the end
  std::string target;
  std::string buffer;
};

int Write(CsvFile& f) {
  int rc = FileWriteAt(f.file, f.written, f.buffer.data(), f.buffer.size());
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
  FileClose(f.file);
  unlink(f.temp.c_str());
}

int Finish(CsvFile& f) {
  int rc = Write(f);
  // A close that fails (a full disk seen only now) is a failed export too.
  if (close(f.file.fd) != 0 && rc == kOk) rc = ErrnoToCode(errno);
  f.file.fd = -1;
  if (rc == kOk && rename(f.temp.c_str(), f.target.c_str()) != 0) rc = ErrnoToCode(errno);
  if (rc != kOk) unlink(f.temp.c_str());
  return rc;
}

}  // namespace

bool WriteCsv(Tomosu& t, const std::string& name) {
  Ui& ui = t.ui;
  CardData& data = t.data;
  // The card's own files and the system's are never an export target.
  if (IsOwnFile(t.ui, t.catalogue, t.data, name)) {
    HandleError(ui, kAccessError);
    BeepUi(ui);
    return false;
  }
  CsvFile out;
  int rc = Create(out, name);
  if (rc != kOk) {
    HandleError(ui, rc);
    BeepUi(ui);
    return false;
  }
  PrintAt(ui, 24, 15, "SAVE " + name);
  const std::string word = Sjis("出力中");
  const bool utf8 = CsvExportsUtf8();
  JobProgress progress;
  int64_t count = 0, notShown = 0;
  ClearErrorFlag(ui);
  RecordScan scan;
  std::string_view record;
  while (!EscWaiting(ui) && NextRecord(ui, data, scan, record)) {
    const bool draw = ProgressDue(progress);
    if (draw) ShowRecordProgress(ui, word, RecordNumber(data, scan.position), false);
    if (IsDeletedRecord(record) || IsBlankRecord(record)) continue;
    AppendCsvLine(t.current, record, utf8, out.buffer);
    ++count;
    if (draw) {
      TakeRecord(data, record);
      ShowRecord(ui, t.current, data.record, 1);
    }
    notShown = draw ? 0 : scan.position;
    if (out.buffer.size() >= kWriteChunk && (rc = Write(out)) != kOk) {
      Drop(out);
      HandleError(ui, rc);
      return false;
    }
  }
  // A data file that cannot be read to its end gives no file that looks complete.
  if (ErrorFlagSet(ui)) {
    Drop(out);
    BeepUi(ui);
    return false;
  }
  EndRecordJob(t, notShown, record);
  ShowRecordProgress(ui, word, count, false);
  Locate(ui, 23, 1);
  SetColour(ui, 2);
  rc = Finish(out);
  HandleError(ui, rc);
  return rc == kOk;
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
