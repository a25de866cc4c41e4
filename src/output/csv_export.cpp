/*
 * Exports a card's records as CSV, TSV, JSON Lines or a workbook, to a named file or an open
 * descriptor. ExportCsv asks for a name, WriteCsv derives the options from it, and WriteExport
 * refuses the program's own files and creates the output; WriteExportStream starts from a
 * descriptor instead. Both ways meet in WriteRecords, which scans the data, formats each record
 * and then finishes or drops the output. Text gathers in CsvFile::buffer between writes.
 */
#include "output/csv_export.h"

#include <unistd.h>

#include <cerrno>

#include "entry/long_job.h"
#include "entry/record_display.h"
#include "errors/errors.h"
#include "output/xlsx_export.h"
#include "platform/file_calls.h"
#include "platform/files.h"
#include "platform/pace.h"
#include "platform/sjis.h"
#include "platform/text_encoding.h"
#include "store/data_file.h"
#include "store/files_in_use.h"
#include "store/json_line.h"
#include "store/record_scan.h"
#include "toolkit/blanks.h"
#include "toolkit/draw.h"
#include "toolkit/keys.h"
#include "toolkit/progress_line.h"
#include "toolkit/prompts.h"

namespace {

// A threshold of 1,048,576 bytes, not a maximum: the buffer is written once a finished line has
// brought it to this size or beyond.
constexpr size_t kWriteChunk = 1 << 20;

// The file is written beside its name and put in place at the end, so that a failed export
// never leaves half a file where an earlier, whole one was.
struct CsvFile {
  ReplacingFile file;
  int stream = -1;  // a pipe or terminal written in order instead (standard output)
  std::string buffer;
};

int WriteStream(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = FileOs().write(fd, bytes.data(), bytes.size());
    // A write may take fewer bytes than offered: if 4 of 10 go out, the loop offers the other 6.
    // An interrupted call is repeated. A result of 0 sets no errno and would loop forever, so it
    // becomes a device error.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? ErrnoToCode(errno) : kDeviceIo;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return kOk;
}

int Write(CsvFile& f) {
  const int rc = f.stream >= 0 ? WriteStream(f.stream, f.buffer) : ReplaceWrite(f.file, f.buffer);
  f.buffer.clear();
  return rc;
}

int Create(CsvFile& f, const std::string& name) {
  const int rc = ReplaceBegin(f.file, name, Reach::AsTyped);
  // The extra room takes the line that crosses the threshold, so that the buffer seldom has to
  // grow.
  if (rc == kOk) f.buffer.reserve(kWriteChunk + 4 * kMaxRecordLength);
  return rc;
}

void Drop(CsvFile& f) {
  // Bytes sent to a stream cannot be taken back, so there is nothing to undo.
  if (f.stream < 0) ReplaceAbandon(f.file);
}

int Finish(CsvFile& f) {
  int rc = Write(f);
  if (f.stream >= 0) return rc;
  // The file takes its name only after the last bytes are written; if that write fails, the
  // earlier file stays as it was.
  if (rc == kOk) return ReplaceCommit(f.file);
  Drop(f);
  return rc;
}

// The lines of a text export, in the form the options ask for.
struct LineWriter {
  // The card and the options are held by reference and must outlive the writer.
  const CardDef& card;
  const ExportOptions& options;
  std::vector<std::string> keys;  // JSON Lines: each column's key, made once

  LineWriter(const CardDef& c, const ExportOptions& o) : card(c), options(o) {
    if (o.format == ExportFormat::JsonLines) keys = JsonLineKeys(c);
  }
  void Start(std::string& out) const {
    // JSON Lines carries its keys in each object, so it gets neither a mark nor a title line,
    // whatever the options say.
    if (options.format == ExportFormat::JsonLines) return;
    if (options.utf8 && options.mark) out += kUtf8Mark;
    if (!options.header) return;
    if (options.format == ExportFormat::Tsv) AppendTsvHeader(card, options.utf8, out);
    else AppendCsvHeader(card, options.utf8, out);
  }
  void Line(std::string_view record, std::string& out) const {
    switch (options.format) {
      case ExportFormat::Tsv: AppendTsvLine(card, record, options.utf8, out, options.trim); break;
      case ExportFormat::JsonLines: AppendJsonLine(card, keys, record, out); break;
      case ExportFormat::Csv:
      // Workbook records normally go through WorkbookAddRecord. This case is reached when
      // WriteExportStream is given that format, as it has no book, and the lines then come out as
      // CSV.
      case ExportFormat::Workbook: AppendCsvLine(card, record, options.utf8, out, options.trim); break;
    }
  }
};

// The records into a text file or stream (book null) or a workbook.
bool WriteRecords(Ui& ui, const CardDef& current, CardData& data, const std::string& name, CsvFile& out,
                  WorkbookFile* book, const ExportOptions& options, int64_t* written) {
  const bool workbook = book != nullptr;
  const LineWriter lines(current, options);
  int rc = kOk;
  if (!workbook) lines.Start(out.buffer);
  PrintAt(ui, 24, 15, "SAVE " + name);
  const std::string word = Sjis("出力中");
  StartLongWork(ui.console);
  int64_t count = 0, notShown = 0;
  // Cleared so that the flag, when tested after the loop, speaks of this scan alone.
  ClearErrorFlag(ui);
  RecordScan scan;
  std::string_view record;
  // ESC ends the loop without an error: the output is still completed with the records so far, and
  // `written` gives their number.
  while (!EscPressed(ui.console) && NextRecord(ui, data, scan, record)) {
    const bool draw = ProgressDue(ui.console);
    if (draw) ShowRecordProgress(ui, word, RecordNumber(data, scan.position), false);
    // Skipped records are not counted, but the progress line has already shown their numbers.
    if (IsDeletedRecord(record) || IsBlankRecord(record)) continue;
    if (workbook) rc = WorkbookAddRecord(*book, current, record);
    else lines.Line(record, out.buffer);
    ++count;
    if (draw) {
      TakeRecord(data, record);
      ShowRecord(ui, current, data.record, 1);
    }
    // Remembers a record that was exported but not drawn, so that EndRecordJob can show it at the
    // end; 0 means that it is on the screen already.
    notShown = draw ? 0 : scan.position;
    if (rc == kOk && !workbook && out.buffer.size() >= kWriteChunk) rc = Write(out);
    if (rc != kOk) {
      if (workbook) WorkbookDrop(*book);
      else Drop(out);
      // The output is dropped before this call, because a fatal code does not return from it.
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
  EndRecordJob(ui, current, data, notShown, record);
  // Up to here the line gave record numbers in the data file; now it gives the count of records
  // exported.
  ShowRecordProgress(ui, word, count, false);
  Locate(ui, 23, 1);
  SetColour(ui, 2);
  rc = workbook ? WorkbookFinish(*book) : Finish(out);
  HandleError(ui, rc);
  // Set after the file is complete, so a failed export leaves the 0 that the callers stored.
  if (rc == kOk && written) *written = count;
  return rc == kOk;
}

}  // namespace

ExportOptions ScreenExportOptions(const std::string& name) {
  ExportOptions o;
  o.format = IsWorkbookName(name) ? ExportFormat::Workbook : ExportFormat::Csv;
  // The UTF-8 mark goes with the encoding: a Shift-JIS export from the screen has none.
  o.utf8 = o.mark = CsvExportsUtf8();
  o.header = CsvExportsHeader();
  return o;
}

bool WriteCsv(Ui& ui, Catalogue& catalogue, const CardDef& current, CardData& data, const std::string& name,
              int64_t* written) {
  return WriteExport(ui, catalogue, current, data, name, ScreenExportOptions(name), written);
}

bool WriteExport(Ui& ui, Catalogue& catalogue, const CardDef& current, CardData& data, const std::string& name,
                 const ExportOptions& options, int64_t* written) {
  if (written) *written = 0;
  // The card's own files and the system's are never an export target.
  if (IsOwnFile(ui, catalogue, data, name)) {
    // An access error belongs to the flag group, so this call returns and the message naming the
    // file can follow.
    HandleError(ui, kAccessError);
    SayFileIsTaken(ui, 24, 2, Colour(ui, kCommentTitle), name);
    return false;
  }
  CsvFile out;
  WorkbookFile book;
  const bool workbook = options.format == ExportFormat::Workbook;
  int rc = workbook ? WorkbookCreate(book, name, current, ui.env.cardName[ui.env.currentCard]) : Create(out, name);
  if (rc != kOk) {
    // Stored before HandleError, which prints the note when the code is fatal. The beep and
    // message below are reached for flag errors.
    if (!book.module.error.empty()) ui.console.failureNote = book.module.error;
    HandleError(ui, rc);
    BeepUi(ui);
    TellFlagError(ui);
    return false;
  }
  return WriteRecords(ui, current, data, name, out, workbook ? &book : nullptr, options, written);
}

bool WriteExportStream(Ui& ui, const CardDef& current, CardData& data, int fd, const ExportOptions& options,
                       int64_t* written) {
  if (written) *written = 0;
  CsvFile out;
  // A descriptor of 0 or more makes Write and Finish bypass the replacing file. It is not closed
  // here, so it remains the caller's.
  out.stream = fd;
  out.buffer.reserve(kWriteChunk + 4 * kMaxRecordLength);
  return WriteRecords(ui, current, data, "-", out, nullptr, options, written);
}

void ExportCsv(Ui& ui, Catalogue& catalogue, const CardDef& current, CardData& data) {
  std::string name = TextPrompt(ui, 24, 10, CsvFileName(ui.env.currentCard), 52, Colour(ui, kCommentTitle),
                                Sjis("出力ファイル名"));
  if (!Accepted(ui)) return;
  name = Trim(name);
  // A name of blanks alone counts as giving up, like a prompt that was not accepted.
  if (name.empty()) return;
  ClearErrorFlag(ui);
  WriteCsv(ui, catalogue, current, data, name);
}
