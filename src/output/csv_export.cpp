#include "output/csv_export.h"

#include <strings.h>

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

// The file is written beside its name and put in place at the end, so that a failed export
// never leaves half a file where an earlier, whole one was.
struct CsvFile {
  ReplacingFile file;
  std::string buffer;
};

int Write(CsvFile& f) {
  const int rc = ReplaceWrite(f.file, f.buffer);
  f.buffer.clear();
  return rc;
}

int Create(CsvFile& f, const std::string& name) {
  const int rc = ReplaceBegin(f.file, name);
  if (rc == kOk) f.buffer.reserve(kWriteChunk + 4 * kMaxRecordLength);
  return rc;
}

void Drop(CsvFile& f) { ReplaceAbandon(f.file); }

int Finish(CsvFile& f) {
  int rc = Write(f);
  if (rc == kOk) return ReplaceCommit(f.file);
  Drop(f);
  return rc;
}

}  // namespace

bool WriteCsv(Ui& ui, Catalogue& catalogue, const CardDef& current, CardData& data, const std::string& name) {
  // The card's own files and the system's are never an export target.
  if (IsOwnFile(ui, catalogue, data, name)) {
    HandleError(ui, kAccessError);
    SayFileIsTaken(ui, 24, 2, Colour(ui, kCommentTitle), name);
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
    AppendCsvLine(current, record, utf8, out.buffer);
    ++count;
    if (draw) {
      TakeRecord(data, record);
      ShowRecord(ui, current, data.record, 1);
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
  EndRecordJob(ui, current, data, notShown, record);
  ShowRecordProgress(ui, word, count, false);
  Locate(ui, 23, 1);
  SetColour(ui, 2);
  rc = Finish(out);
  HandleError(ui, rc);
  return rc == kOk;
}

void ExportCsv(Ui& ui, Catalogue& catalogue, const CardDef& current, CardData& data) {
  std::string name = TextPrompt(ui, 24, 10, CsvFileName(ui.env.currentCard), 52, Colour(ui, kCommentTitle),
                                Sjis("出力ファイル名"));
  if (!ui.lastKey.empty() && !KeyAccepts(ui, false)) return;
  name = Trim(name);
  if (name.empty()) return;
  ClearErrorFlag(ui);
  WriteCsv(ui, catalogue, current, data, name);
}
