#include "output/csv_export.h"

#include <strings.h>

#include <cstdlib>

#include "browser/card_table_list.h"
#include "browser/data_file.h"
#include "entry/record_display.h"
#include "errors/errors.h"
#include "output/long_job.h"
#include "output/own_files.h"
#include "output/record_scan.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "toolkit/blanks.h"
#include "toolkit/draw.h"
#include "toolkit/keys.h"
#include "toolkit/prompts.h"

namespace {

constexpr size_t kWriteChunk = 1 << 20;

// One value's bytes, in the file's encoding.
void AppendText(std::string_view sjis, bool utf8, std::string& out) {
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

void AppendQuoted(std::string_view value, bool utf8, std::string& out) {
  out += '"';
  for (size_t from = 0;;) {
    size_t quote = value.find('"', from);
    AppendText(value.substr(from, quote == std::string_view::npos ? quote : quote - from + 1), utf8, out);
    if (quote == std::string_view::npos) break;
    out += '"';
    from = quote + 1;
  }
  out += '"';
}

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

std::string CsvFileName(int card) { return "CTBL" + std::to_string(card) + ".CSV"; }

bool CsvExportsUtf8() {
  const char* setting = std::getenv("TOMOSU_CSV_ENCODING");
  return setting && (strcasecmp(setting, "UTF-8") == 0 || strcasecmp(setting, "UTF8") == 0);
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
        AppendText(value, utf8, out);
    }
  }
  if (card.coProcess == 1) {
    if (!first) out += ',';
    AppendQuoted(TrimBlanks(CoProcessArea(card, record)), utf8, out);
  }
  out += "\r\n";
}

bool WriteCsv(Tomosu& t, const std::string& name) {
  Ui& ui = t.ui;
  CardData& data = t.data;
  // The card's own files and the system's are never an export target.
  if (IsOwnFile(t, name)) {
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
