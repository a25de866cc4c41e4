/*
 * Turns the counts, titles and refusal that an import leaves in CsvImport into words, and changes
 * neither the card nor the counts. The screen functions share one page of counts and end in a
 * prompt on row 24; the job functions return strings and draw nothing. Both sides walk the fields
 * in the same order and take field 0, the co-process area, last. Text for the screen is Shift-JIS
 * and text for a job is UTF-8, so titles and field names are converted on their way into a job's
 * lines.
 */
#include "entry/import_report.h"

#include <algorithm>

#include "platform/sjis.h"
#include "toolkit/blanks.h"
#include "toolkit/draw.h"
#include "toolkit/prompts.h"

namespace {

// Entries fill rows 3 to 22, which leaves row 23 for the dropped columns and short lines and row
// 24 for the prompt. A larger value would draw over those.
constexpr int kEntriesPerColumn = 20;

// The marks of the kinds of loss, in the order of LossKind.
constexpr const char* kMarks[kLossKinds] = {"切", "＊", "数", "改", "〓", "式"};

std::string FieldName(const CardDef& card, int field) {
  return field == 0 ? Sjis("コプロセス") : std::string(TrimBlanks(card.field[field].name));
}

bool FieldLost(const ImportCounts& counts, int field) {
  for (const auto& kind : counts.byField)
    if (kind[static_cast<size_t>(field)] > 0) return true;
  return false;
}

// One line of a field that lost values: its number, its name and each kind with its count.
std::string Entry(const CardDef& card, const ImportCounts& counts, int field) {
  // The number, the name and the blanks after them take 2 + 1 + 10 + 1 = 14 bytes. With the 25
  // bytes of the note an entry ends at column 39, clear of the second column at 41.
  std::string line = (field == 0 ? std::string("  ") : RightAligned(field, 2)) + " " +
                     PadToBytes(FieldName(card, field), 10) + " ";
  std::string note;
  for (int k = 0; k < kLossKinds; ++k) {
    const int64_t n = counts.byField[static_cast<size_t>(k)][static_cast<size_t>(field)];
    if (n > 0) note += Sjis(kMarks[k]) + Digits(n);
  }
  // With large counts of several kinds, the kinds that come last in LossKind are the ones cut off
  // here.
  return line + CutToBytes(note, 25);
}

// `replacing`: the records read are to take the place of the card's.
void DrawCounts(Ui& ui, const CardDef& card, const CsvImport& done, bool replacing) {
  const ImportCounts& counts = done.counts;
  ClearScreen(ui, Colour(ui, kScreenBackground));
  // An empty file being replaced takes precedence over how the columns were matched, as it is what
  // the user must know before answering Y.
  SetColour(ui, Colour(ui, kKeyHelp));
  // Replacing the card's records with none at all is said before the question.
  const char* how = replacing && counts.records == 0 ? "ファイルにレコードがありません。カードが空になります"
                    : done.titled        ? "列は見出しの項目名で"
                                         : "列は並び順で";
  PrintAt(ui, 1, 1, Sjis("ファイルの読込  ") + NumberText(counts.records) + Sjis("件  ") + Sjis(how));
  PrintAt(ui, 2, 1, Sjis("切:切った文字 ＊:桁あふれ 数:数値でない 改:改行→空白 〓:ない文字 式:未計算の式"));
  SetColour(ui, 7);
  int shown = 0;
  // Runs one past the last field, and that extra step becomes field 0, so byField is not read
  // beyond fieldCount. Fields that lost nothing take no room; once 40 entries are drawn, the
  // remaining fields are left out.
  for (int field = 1; field <= card.fieldCount + 1 && shown < 2 * kEntriesPerColumn; ++field) {
    const int f = field > card.fieldCount ? 0 : field;
    if (!FieldLost(counts, f)) continue;
    // The first 20 entries go down the left half and the next 20 down the right: entry 19 stands
    // on row 22 at column 1, entry 20 on row 3 at column 41.
    PrintAt(ui, 3 + shown % kEntriesPerColumn, shown < kEntriesPerColumn ? 1 : 41, Entry(card, counts, f));
    ++shown;
  }
  std::string rows;
  if (counts.extra > 0) rows += Sjis("捨てた余分な列の値 ") + Digits(counts.extra) + "  ";
  if (counts.shortRows > 0) rows += Sjis("列の足りない行 ") + Digits(counts.shortRows);
  if (!rows.empty()) PrintAt(ui, 23, 1, rows);
}

// The titles of a refusal, as many as fit after the text before them.
std::string Names(const std::string& names, size_t room) {
  // `room` must be at least 3, or the subtraction wraps round. With 40, a longer list keeps up to
  // 37 bytes, cut by CutToBytes, and then the dots.
  return names.size() <= room ? names : CutToBytes(names, room - 3) + "...";
}

std::string Count(int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

bool AskToReplace(Ui& ui, const CardDef& card, const CsvImport& done) {
  DrawCounts(ui, card, done, true);
  BeepUi(ui);
  // The field starts with N, so confirming it untouched keeps the card. A typed Y counts only if
  // lastKey is empty: a prompt left by a key recorded there is a no, whatever stands in the field.
  const std::string typed =
      TextPrompt(ui, 24, 2, "N", 0, Colour(ui, kCommentTitle), Sjis("これで現在のカードに上書きしますか？ YES= Y (ESC)"));
  return ui.lastKey.empty() && (typed == "Y" || typed == "y");
}

void ShowWhatWasLost(Ui& ui, const CardDef& card, const CsvImport& done) {
  DrawCounts(ui, card, done, false);
  BeepUi(ui);
  TextPrompt(ui, 24, 2, "", 0, Colour(ui, kCommentTitle), Sjis("追加しました。何かキーを押してください"));
}

// Without a refusal it returns before the beep and the prompt, so nothing waits for a key.
void SayRefused(Ui& ui, const CsvImport& done) {
  std::string text;
  switch (done.refusal) {
    case Refusal::NotCsvOrWorkbook: text = Sjis("CSVファイルでもワークブックでもありません"); break;
    case Refusal::UnknownTitles: text = Sjis("項目名にない見出し: ") + Names(done.names, 40); break;
    case Refusal::RepeatedTitle: text = Sjis("二つの列に同じ見出し: ") + Names(done.names, 40); break;
    case Refusal::Damaged: text = Sjis("ファイルが壊れています"); break;
    case Refusal::NoRecords: text = Sjis("ファイルにレコードがありません"); break;
    case Refusal::None: return;
  }
  BeepUi(ui);
  TextPrompt(ui, 24, 2, "", 0, Colour(ui, kCommentTitle), text);
}

// The reasons are phrases without a capital or a full stop, and the result is empty when nothing
// was refused.
std::string RefusalReason(const CsvImport& done, ImportFormat format) {
  const std::string names = SjisToUtf8(done.names);
  switch (done.refusal) {
    case Refusal::NotCsvOrWorkbook:
      // Read as one form because the job said so, the file is refused as not that form.
      switch (format) {
        case ImportFormat::Workbook: return "not a workbook; nothing was changed (--format xlsx)";
        case ImportFormat::Csv: return "not a CSV file; nothing was changed (--format csv)";
        case ImportFormat::Tsv: return "not a TSV file; nothing was changed (--format tsv)";
        case ImportFormat::JsonLines: return "not JSON Lines; nothing was changed (--format jsonl)";
        case ImportFormat::CsvOrWorkbook:
        case ImportFormat::ByContent: break;
      }
      // Reached for the two formats that leave the inner switch by break, where the job did not
      // tie the file to a single form.
      return "not a CSV file or workbook; nothing was changed";
    case Refusal::UnknownTitles:
      return "no field of the card has the title " + names +
             "; nothing was changed (--drop-extra drops such columns)";
    case Refusal::RepeatedTitle: return "the title " + names + " stands over two columns; nothing was changed";
    case Refusal::Damaged:
      return names.empty() ? "the file is damaged; nothing was changed"
                           : "the file is damaged: " + names + "; nothing was changed";
    case Refusal::NoRecords: return "holds no records; nothing was changed (--replace would have emptied the card)";
    case Refusal::None: break;
  }
  return "";
}

// Lines come in the order of LossKind, then dropped values, then short lines. Kinds with a count
// of zero give no line, so an import that lost nothing returns an empty list.
std::vector<std::string> LossLines(const CardDef& card, const ImportCounts& counts, bool nothingStored) {
  // [nothing stored][kind][one, many]: a checked or refused import says what would have
  // happened, not that it did.
  static const char* const kWhat[2][kLossKinds][2] = {
      {
          {"text cut to the length of its field", "texts cut to the length of their field"},
          {"number too long for its field, stored as *", "numbers too long for their field, stored as *"},
          {"value that is no number in a number field, stored as *",
           "values that are no numbers in number fields, stored as *"},
          {"line break inside a value, stored as a blank", "line breaks inside values, stored as blanks"},
          {"character without a Shift-JIS form, stored as 〓", "characters without a Shift-JIS form, stored as 〓"},
          {"cell holds a formula without its computed value, stored blank",
           "cells hold a formula without its computed value, stored blank"},
      },
      {
          {"text that would be cut to the length of its field", "texts that would be cut to the length of their field"},
          {"number too long for its field, would be stored as *", "numbers too long for their field, would be stored as *"},
          {"value that is no number in a number field, would be stored as *",
           "values that are no numbers in number fields, would be stored as *"},
          {"line break inside a value, would be stored as a blank", "line breaks inside values, would be stored as blanks"},
          {"character without a Shift-JIS form, would be stored as 〓",
           "characters without a Shift-JIS form, would be stored as 〓"},
          {"cell holds a formula without its computed value, would be stored blank",
           "cells hold a formula without its computed value, would be stored blank"},
      },
  };
  // A new LossKind needs its wording in both halves of the table and a mark in kMarks: the arrays
  // are sized by kLossKinds, so a forgotten entry is a null pointer that the string building would
  // then read.
  const auto& what = kWhat[nothingStored ? 1 : 0];
  std::vector<std::string> lines;
  for (int k = 0; k < kLossKinds; ++k) {
    const auto& byField = counts.byField[static_cast<size_t>(k)];
    // The total picks singular or plural and the fields follow in brackets: 2 cut texts in one
    // field and 1 in the co-process area give "3 texts cut ... (書名 2, コプロセス 1)".
    const int64_t total = LossesOf(counts, static_cast<LossKind>(k));
    if (total == 0) continue;
    std::string fields;
    for (int f = 1; f <= card.fieldCount + 1; ++f) {
      const int field = f > card.fieldCount ? 0 : f;
      const int64_t n = byField[static_cast<size_t>(field)];
      if (n == 0) continue;
      if (!fields.empty()) fields += ", ";
      fields += SjisToUtf8(FieldName(card, field)) + " " + std::to_string(n);
    }
    lines.push_back(Count(total, what[k][0], what[k][1]) + " (" + fields + ")");
  }
  const std::string dropped = nothingStored ? ", would be dropped" : ", dropped";
  const std::string blank = nothingStored ? ", the rest would be left blank" : ", the rest left blank";
  if (counts.extra > 0)
    lines.push_back(Count(counts.extra, "value in a column the card has no place for", "values in columns the card has no place for") +
                    dropped);
  if (counts.shortRows > 0)
    lines.push_back(Count(counts.shortRows, "line with fewer columns than the card", "lines with fewer columns than the card") +
                    blank);
  return lines;
}
