#include "entry/csv_import.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "entry/csv_rows.h"
#include "entry/import_input.h"
#include "entry/import_report.h"
#include "entry/jsonl_rows.h"
#include "entry/long_job.h"
#include "entry/record_display.h"
#include "entry/workbook_rows.h"
#include "errors/errors.h"
#include "platform/pace.h"
#include "platform/sjis.h"
#include "store/csv_line.h"
#include "store/data_file.h"
#include "store/files_in_use.h"
#include "store/index_file.h"
#include "store/new_data_file.h"
#include "toolkit/draw.h"
#include "toolkit/help.h"
#include "toolkit/keys.h"
#include "toolkit/progress_line.h"
#include "toolkit/prompts.h"

namespace {

constexpr size_t kWriteChunk = 1 << 20;

// Records appended to the data file a megabyte at a time. A write that fails part way (a
// disk that fills up) keeps the whole records it got into the file and cuts off the torn
// one. When not one got in, the piece of a record that ended the file before, which the
// first new record was written over, is put back; so it is when the import is taken back.
struct Appending {
  std::string pending;
  int64_t at = 0;     // 0-based offset of pending in the data file
  int64_t start = 0;  // where the first new record went
  std::string tail;   // the bytes after the last whole record before the import
};

bool StartAppend(Ui& ui, CardData& data, Appending& a) {
  a.start = a.at = AppendPosition(data) - 1;
  a.tail.assign(static_cast<size_t>(data.length - a.start), ' ');
  if (a.tail.empty()) return true;
  size_t got = 0;
  int rc = FileReadAt(data.file, a.start, a.tail.data(), a.tail.size(), got);
  if (rc != kOk) {
    HandleError(ui, rc);
    return false;
  }
  a.tail.resize(got);
  return true;
}

// The data file as it was before the first new record: its length and its last bytes.
void EndAt(CardData& data, Appending& a, int64_t end) {
  if (end == a.start && !a.tail.empty() && FileWriteAt(data.file, end, a.tail.data(), a.tail.size()) == kOk)
    end += static_cast<int64_t>(a.tail.size());
  FileTruncate(data.file, end);
  data.length = end;
  a.pending.clear();
}

bool FlushAppend(Ui& ui, CardData& data, Appending& a) {
  if (a.pending.empty()) return true;
  size_t written = 0;
  int rc = FileWriteAt(data.file, a.at, a.pending.data(), a.pending.size(), written);
  if (rc != kOk) {
    const size_t length = static_cast<size_t>(data.recordLength);
    a.at += static_cast<int64_t>(written / length * length);
    EndAt(data, a, a.at);
    // The records that went in stay: a job says so with the failure, which is the card's
    // file's, not the one it reads.
    if (a.at > a.start && ui.console.keys.kind == KeySourceKind::Job)
      ui.console.failureNote = StoredBeforeFailure((a.at - a.start) / data.recordLength, ui.console.jobFile);
    HandleFileError(ui, rc, data.name);
    return false;
  }
  a.at += static_cast<int64_t>(a.pending.size());
  data.length = std::max(data.length, a.at);
  a.pending.clear();
  return true;
}

// Where the records go: a new data file (replacing), the end of the data file (appending),
// or nowhere (a check, or once a strict import has met a loss). Begun with the first record,
// so that a file refused by its first row touches nothing.
struct Writer {
  enum class State { NotBegun, Writing, Off } state = State::NotBegun;
  bool replace = false;
  NewDataFile fresh;
  Appending append;
  int64_t lengthBefore = 0;
};

bool Begin(Ui& ui, CardData& data, Writer& w) {
  if (w.state != Writer::State::NotBegun) return true;
  w.state = Writer::State::Writing;
  return w.replace ? BeginNewDataFile(ui, w.fresh, data) : StartAppend(ui, data, w.append);
}

// Takes back what was written: nothing of the file stays in the card.
void TakeBack(CardData& data, Writer& w) {
  if (w.state == Writer::State::Writing) {
    if (w.replace) AbandonNewDataFile(w.fresh);
    else EndAt(data, w.append, w.append.start);
  }
  w.state = Writer::State::Off;
}

bool Add(Ui& ui, CardData& data, Writer& w, std::string_view record) {
  if (w.replace) return AddRecord(ui, w.fresh, record);
  w.append.pending.append(record);
  return w.append.pending.size() < kWriteChunk || FlushAppend(ui, data, w.append);
}

struct Progress {
  std::string word = Sjis("入力中");
  int64_t base = 0;      // records before the first one read
  int64_t notShown = 0;  // a record stored but not drawn: the screen shows it at the end
};

// What the rows of the file give, record by record, into the writer. False when the file
// was refused, could not be read to its end (readCode) or the card could not take a record
// (the error handler has been told).
bool ReadRows(Ui& ui, const CardDef& current, CardData& data, RowReader& rows, const ImportOptions& o, Writer& w,
              CsvImport& result, bool& stopped, int& readCode) {
  ImportColumns columns;
  StartImportColumns(columns, current, o.dropExtra);
  ImportRow row;
  Progress progress;
  progress.base = w.replace || o.check ? 0 : (AppendPosition(data) - 1) / data.recordLength;
  std::string& record = data.record;
  const size_t length = static_cast<size_t>(data.recordLength);
  StartLongWork(ui.console);
  while (!(stopped = EscPressed(ui.console))) {
    const bool draw = ProgressDue(ui.console);
    if (draw) ShowRecordProgress(ui, progress.word, progress.base + result.counts.records + 1, false, 3);
    const RowStatus status = rows.Next(row, readCode);
    if (status == RowStatus::End) break;
    if (status == RowStatus::Failed) {
      if (readCode == kOk) {
        result.refusal = Refusal::Damaged;
        result.names = rows.damage;
      }
      return false;
    }
    const RowUse use = UseRow(columns, row, rows.shortRowsLose, record, result.counts, result.refusal);
    result.titled = columns.titled;
    if (use == RowUse::Refused) {
      result.names = columns.names;
      return false;
    }
    if (use == RowUse::None) continue;
    if (o.strict && Losses(result.counts) > 0) TakeBack(data, w);
    if (w.state != Writer::State::Off &&
        (!Begin(ui, data, w) || !Add(ui, data, w, std::string_view(record.data(), length))))
      return false;
    if (draw) ShowRecord(ui, current, record, 1);
    progress.notShown = draw ? 0 : 1;
  }
  if (progress.notShown != 0) ShowRecord(ui, current, record, 1);
  ShowRecordProgress(ui, progress.word, result.counts.records, false, 3);
  return true;
}

// The records read put in place: the new data file takes the old one's place, the last
// appended ones go out. On the screen, records that lost values replace the card's only
// when the user says so.
bool PutInPlace(Ui& ui, const CardDef& current, CardData& data, const ImportOptions& o, Writer& w,
                CsvImport& result) {
  if (w.state == Writer::State::Off) return true;
  // A file without a record would empty the card: asked about as a file that lost values.
  if (w.replace && o.ask && (Losses(result.counts) > 0 || result.counts.records == 0) &&
      !AskToReplace(ui, current, result)) {
    TakeBack(data, w);
    result.kept = true;
    return true;
  }
  if (!Begin(ui, data, w)) return false;
  if (!w.replace) return FlushAppend(ui, data, w.append);
  if (!CommitNewDataFile(ui, w.fresh, data, current)) return false;
  result.changed = true;
  return true;
}

// The reader of the rows, for what the input is and what the import was asked to read. Null
// when it cannot be read: `refusal` says why, or the code of the error table it returns.
std::unique_ptr<RowReader> OpenRows(ImportInput& in, const CardDef& card, std::string_view cardName,
                                    ImportFormat format, Refusal& refusal, int& code) {
  refusal = Refusal::None;
  code = kOk;
  const bool anyForm = format == ImportFormat::CsvOrWorkbook || format == ImportFormat::ByContent;
  if (in.kind == InputKind::Workbook && (anyForm || format == ImportFormat::Workbook)) {
    auto rows = std::make_unique<WorkbookRows>();
    code = OpenWorkbookRows(*rows, in, cardName, refusal);
    if (code == kOk && refusal == Refusal::None) return rows;
    return nullptr;
  }
  if (in.kind != InputKind::Text || format == ImportFormat::Workbook) {
    refusal = Refusal::NotCsvOrWorkbook;
    return nullptr;
  }
  const std::string_view start = std::string_view(in.buffer).substr(in.at, in.ready - in.at);
  const bool jsonLines =
      format == ImportFormat::JsonLines || (format == ImportFormat::ByContent && LooksLikeJsonLines(start));
  if (jsonLines) {
    std::vector<std::string> titles;
    for (const std::string& t : CsvColumnNames(card)) titles.push_back(SjisToUtf8(t));
    return OpenJsonLines(in, std::move(titles));
  }
  const char separator = format == ImportFormat::Tsv ? '\t' : anyForm ? SeparatorOf(start) : ',';
  return std::make_unique<CsvRows>(in, separator);
}

}  // namespace

CsvImport ReadCsv(Ui& ui, const CardDef& current, CardData& data, const std::string& name,
                  const ImportOptions& options) {
  CsvImport result;
  ClearErrorFlag(ui);
  ImportInput in;
  const int rc = OpenImportInput(in, name, options.pipes);
  if (rc != kOk) {
    HandleError(ui, rc);
    return result;
  }
  result.opened = true;
  int code = kOk;
  std::unique_ptr<RowReader> rows =
      OpenRows(in, current, ui.env.cardName[ui.env.currentCard], options.format, result.refusal, code);
  if (!rows) {
    HandleError(ui, code);
    return result;
  }
  Writer w;
  w.replace = options.replace;
  w.lengthBefore = data.length;
  if (options.check) w.state = Writer::State::Off;
  bool stopped = false;
  int readCode = kOk;
  if (!ReadRows(ui, current, data, *rows, options, w, result, stopped, readCode)) {
    // A refused file leaves the card as it was, and so does any failure when replacing.
    // Appending, the records that went in before a failure stay.
    if (result.refusal != Refusal::None || w.replace) TakeBack(data, w);
    else if (w.state == Writer::State::Writing) FlushAppend(ui, data, w.append);
    // Neither refused nor unreadable: the card could not take a record.
    result.cardFailed = result.refusal == Refusal::None && readCode == kOk;
    HandleError(ui, readCode);
  } else if (stopped && w.replace) {
    TakeBack(data, w);
  } else if (w.replace && !options.ask && result.counts.records == 0) {
    // Nothing has been begun: the card keeps its records. The screen asks instead.
    result.refusal = Refusal::NoRecords;
  } else if (PutInPlace(ui, current, data, options, w, result)) {
    result.complete = !stopped;
  } else {
    result.cardFailed = true;
  }
  if (!w.replace) {
    result.changed = data.length != w.lengthBefore;
    if (!result.complete && w.state == Writer::State::Writing)
      result.counts.records = (w.append.at - w.append.start) / data.recordLength;
  }
  return result;
}

std::string StoredBeforeFailure(int64_t records, const std::string& file) {
  return std::to_string(records) + " records read from " + file + " are stored; the rest of the file is not";
}

void ImportCsv(Ui& ui, Catalogue& catalogue, CardDef& current, CardData& data) {
  const int titleColour = Colour(ui, kCommentTitle);
  std::string typed = TextPrompt(ui, 24, 33, "N", 0, titleColour, Sjis("現在のカードに上書きしますか？ YES= Y (ESC)"));
  if (!Accepted(ui)) return;
  ImportOptions options;
  options.replace = ui.lastKey.empty() && (typed == "Y" || typed == "y");
  options.ask = true;
  if (!options.replace) {
    TextPrompt(ui, 24, 33, "", 0, titleColour, Sjis("現在のカードに追加します"));
    if (!Accepted(ui)) return;
  }
  const int card = ui.env.currentCard;
  for (;;) {
    std::string name = TextPrompt(ui, 24, 10, CsvFileName(card), 52, titleColour, Sjis("読込ファイル"));
    if (KeyIs(ui, "HELP")) {
      ShowHelp(ui, HelpTopic::kCsvImport);
      DrawCardScreen(ui, current, ui.env.cardName[card], 1);
      continue;
    }
    if (!Accepted(ui)) return;
    // CTBLn.DAT is a slip of the keys away from CTBLn.CSV.
    if (IsOwnFile(ui, catalogue, data, Trim(name))) {
      SayFileIsTaken(ui, 24, 2, titleColour, Trim(name));
      continue;
    }
    CsvImport done = ReadCsv(ui, current, data, Trim(name), options);
    if (!done.opened) {
      TextPrompt(ui, 24, 40, "", 0, titleColour, Sjis("ファイルが有りません"));
      continue;
    }
    if (done.refusal != Refusal::None) {
      SayRefused(ui, done);
      continue;
    }
    if (done.changed) RebuildSetIndexes(ui, card, current, data);
    // The file was there, but its records could not all be stored (the error flag tells).
    if (ErrorFlagSet(ui)) BeepUi(ui);
    else if (!options.replace && Losses(done.counts) > 0) ShowWhatWasLost(ui, current, done);
    return;
  }
}
