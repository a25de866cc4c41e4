#include "entry/csv_import.h"

#include <algorithm>
#include <cstring>

#include "entry/csv_import_lines.h"
#include "entry/long_job.h"
#include "entry/record_display.h"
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
// first new record was written over, is put back.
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

bool FlushAppend(Ui& ui, CardData& data, Appending& a) {
  if (a.pending.empty()) return true;
  size_t written = 0;
  int rc = FileWriteAt(data.file, a.at, a.pending.data(), a.pending.size(), written);
  if (rc != kOk) {
    const size_t length = static_cast<size_t>(data.recordLength);
    a.at += static_cast<int64_t>(written / length * length);
    int64_t end = a.at;
    if (a.at == a.start && !a.tail.empty() && FileWriteAt(data.file, a.at, a.tail.data(), a.tail.size()) == kOk)
      end += static_cast<int64_t>(a.tail.size());
    FileTruncate(data.file, end);
    data.length = end;
    a.pending.clear();
    HandleError(ui, rc);
    return false;
  }
  a.at += static_cast<int64_t>(a.pending.size());
  data.length = std::max(data.length, a.at);
  a.pending.clear();
  return true;
}

void SayReplaced(Ui& ui, int64_t replaced) {
  if (replaced == 0) return;
  TextPrompt(ui, 24, 2, "", 0, Colour(ui, kCommentTitle),
             Sjis("Shift-JISにない文字") + NumberText(replaced) + Sjis("字を〓にしました"));
}

// What a read that came to its end, or was stopped, leaves in the card: the new data file
// put in place or abandoned, the appended records written out. false when the file could
// not be read to its end or the records did not all get there (result says what changed).
bool EndCsvRead(Ui& ui, const CardDef& current, CardData& data, int rc, bool replace, bool stopped,
                NewDataFile& fresh, Appending& append, int64_t lengthBefore, CsvImport& result) {
  if (rc != kOk) {
    // A file that cannot be read to its end leaves the card as it was when replacing.
    if (replace) AbandonNewDataFile(fresh);
    else FlushAppend(ui, data, append);
    result.changed = !replace && data.length != lengthBefore;
    HandleError(ui, rc);
    return false;
  }
  if (replace) {
    if (stopped) {
      AbandonNewDataFile(fresh);
      return false;
    }
    if (!CommitNewDataFile(ui, fresh, data, current)) return false;
    result.changed = true;
    return true;
  }
  const bool flushed = FlushAppend(ui, data, append);
  result.changed = data.length != lengthBefore;
  if (!flushed) result.records = (append.at - append.start) / data.recordLength;
  return flushed;
}

}  // namespace

CsvImport ReadCsv(Ui& ui, const CardDef& current, CardData& data, const std::string& name, bool replace) {
  CsvImport result;
  ClearErrorFlag(ui);
  CsvLines in;
  int rc = OpenCsvLines(in, name);
  if (rc != kOk) {
    HandleError(ui, rc);
    return result;
  }
  result.opened = true;
  const size_t length = static_cast<size_t>(data.recordLength);
  NewDataFile fresh;
  Appending append;
  const int64_t lengthBefore = data.length;
  if (replace ? !BeginNewDataFile(ui, fresh, data) : !StartAppend(ui, data, append)) return result;
  const std::string word = Sjis("入力中");
  StartLongWork(ui.console);
  std::string column;
  std::string& record = data.record;
  int64_t next = replace ? 0 : append.at;  // 0-based offset of the next record
  int64_t notShown = 0;
  bool stopped = false;
  bool seenLine = false;
  while (!(stopped = EscPressed(ui.console))) {
    const bool draw = ProgressDue(ui.console);
    if (draw) ShowRecordProgress(ui, word, next / static_cast<int64_t>(length) + 1, false, 3);
    if (!NextCsvLine(in, rc)) break;
    // A blank line gives no record: it would only be an empty one, which no scan shows.
    if (in.line.empty()) continue;
    // The titles a spreadsheet's file starts with are no record.
    const bool first = !seenLine;
    seenLine = true;
    if (first && IsCsvHeader(current, in.line, column)) continue;
    std::memset(record.data(), ' ', length);
    CsvLineToRecord(current, in.line, record, column);
    ++result.records;
    if (draw) ShowRecord(ui, current, record, 1);
    notShown = draw ? 0 : next + 1;
    const std::string_view bytes(record.data(), length);
    if (replace) {
      if (!AddRecord(ui, fresh, bytes)) return result;
    } else {
      append.pending.append(bytes);
      if (append.pending.size() >= kWriteChunk && !FlushAppend(ui, data, append)) {
        result.records = (append.at - append.start) / static_cast<int64_t>(length);
        result.changed = data.length != lengthBefore;
        return result;
      }
    }
    next += static_cast<int64_t>(length);
  }
  result.replaced = in.replaced;
  FileClose(in.file);
  if (!EndCsvRead(ui, current, data, rc, replace, stopped, fresh, append, lengthBefore, result)) return result;
  result.complete = !stopped;
  if (notShown != 0) ShowRecord(ui, current, record, 1);
  ShowRecordProgress(ui, word, result.records, false, 3);
  return result;
}

void ImportCsv(Ui& ui, Catalogue& catalogue, CardDef& current, CardData& data) {
  const int titleColour = Colour(ui, kCommentTitle);
  std::string typed = TextPrompt(ui, 24, 33, "N", 0, titleColour, Sjis("現在のカードに上書きしますか？ YES= Y (ESC)"));
  if (!Accepted(ui)) return;
  const bool replace = ui.lastKey.empty() && (typed == "Y" || typed == "y");
  if (!replace) {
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
    CsvImport done = ReadCsv(ui, current, data, Trim(name), replace);
    if (!done.opened) {
      TextPrompt(ui, 24, 40, "", 0, titleColour, Sjis("ファイルが有りません"));
      continue;
    }
    if (done.changed) RebuildSetIndexes(ui, card, current, data);
    // The file was there, but its records could not all be stored (the error flag tells).
    if (ErrorFlagSet(ui)) BeepUi(ui);
    SayReplaced(ui, done.replaced);
    return;
  }
}
