#include "output/list_output.h"

#include "entry/record_display.h"
#include "errors/errors.h"
#include "output/labels.h"
#include "platform/files.h"
#include "platform/printer.h"
#include "platform/sjis.h"
#include "store/data_file.h"
#include "store/environment_table.h"
#include "store/files_in_use.h"
#include "store/own_files.h"
#include "toolkit/blanks.h"
#include "toolkit/draw.h"
#include "toolkit/help.h"
#include "toolkit/keys.h"
#include "toolkit/prompts.h"

namespace {

constexpr int kPackedWidth = 80;
constexpr size_t kWriteChunk = 1 << 20;

bool ToPrinter(int mode) { return mode >= 1 && mode <= 3; }

// A job's printout to standard output takes the list file's lines as well.
bool ToStream(const OutputState& output) { return output.printer.stream >= 0; }

// One finished line: to the printer (modes 1-3) or the list file (4-6).
void PutLine(Ui& ui, OutputState& output, ListOutput& out, int mode, std::string_view line) {
  if (ToPrinter(mode) || ToStream(output)) {
    output.printer.columns = LabelPrinterWidth(ui.env);
    HandlePrinterError(ui, output.printer, PrinterWriteLine(output.printer, line));
    return;
  }
  out.pending.append(line);
  out.pending += "\r\n";
}

void FlushListFile(Ui& ui, ListOutput& out) {
  if (out.pending.empty() || !FileIsOpen(out.file)) {
    out.pending.clear();
    return;
  }
  HandleError(ui, FileAppend(out.file, out.pending));
  out.pending.clear();
}

void PutValue(Ui& ui, OutputState& output, ListOutput& out, int mode, std::string_view name, int number,
              std::string_view value) {
  std::string& line = out.line;
  switch (mode) {
    case 1:
    case 4:
      // The colon stands in column 14 in both forms.
      line.assign(name);
      if (number == 0) {
        line.resize(std::max<size_t>(line.size(), 13), ' ');
      } else {
        line.resize(std::max<size_t>(line.size(), 11), ' ');
        line += RightAligned(number, 2);
      }
      line += ':';
      line.append(TrimTrailingBlanks(value));
      PutLine(ui, output, out, mode, line);
      break;
    case 2:
    case 5:
      PutLine(ui, output, out, mode, value);
      break;
    case 3:
    case 6:
      if (out.packed.size() + 1 + value.size() > kPackedWidth) {
        PutLine(ui, output, out, mode, out.packed);
        out.packed.assign(value);
      } else {
        out.packed += ' ';
        out.packed.append(value);
      }
      break;
    default:
      break;
  }
}

void PlaceOnLabel(Ui& ui, OutputState& output, const CardDef& current, const CardData& data) {
  OutputState& o = output;
  o.printerUsed = true;
  PlaceLabel(ui, output, current, data);
  // PlaceLabel has read the card's format: a row is full at its labels across.
  if (o.labelCounter1 == o.labelFormat.format.layout[kLabelsAcross]) {
    ++o.labelCounter2;
    o.labelCounter1 = 0;
    PrintLabelRow(ui, output);
  }
}

// A list file or printer's file that is a card's data (an old catalogue may name CTBL2.TXT
// or TOMOSU.PRN as one) or a file the system lives on would take the lines as records: the
// user is told, and nothing goes out in this output.
bool MayAppendTo(Ui& ui, Catalogue& catalogue, const CardData& data, ListOutput& out, const std::string& file) {
  if (file.empty() || !IsOwnFile(ui, catalogue, data, file)) return true;
  // The error flag too, so that a job run from the command line fails.
  HandleError(ui, kAccessError);
  SayFileIsTaken(ui, 24, 2, Colour(ui, kCommentTitle), file);
  out.refused = true;
  out.told = true;
  return false;
}

}  // namespace

std::string ListFileName(int card) { return "CTBL" + std::to_string(card) + ".TXT"; }

void RecordOutput(Ui& ui, Catalogue& catalogue, OutputState& output, const CardDef& current, const CardData& data,
                  ListOutput& out) {
  const int mode = ui.env.listMode;
  if (mode < 1 || mode > 7 || out.refused) return;
  if ((mode == 7 || ToPrinter(mode)) && !ToStream(output)) {
    if (!out.checked && !MayAppendTo(ui, catalogue, data, out, PrinterFileName())) return;
    out.checked = true;
  }
  if (mode == 7) {
    PlaceOnLabel(ui, output, current, data);
    return;
  }
  // To standard output, the list file's lines go as the file would take them: with no form
  // feed after them.
  if (ToPrinter(mode)) {
    output.printerUsed = true;
  } else if (!ToStream(output) && !FileIsOpen(out.file)) {
    const std::string name = ListFileName(ui.env.currentCard);
    if (!MayAppendTo(ui, catalogue, data, out, name)) return;
    ClearErrorFlag(ui);
    // A list file that cannot be opened (a folder of that name, no access) takes nothing.
    if (!Succeeded(ui, FileOpen(out.file, name, OpenMode::Append))) {
      out.refused = true;
      return;
    }
    // Jobs that share the directory may put out the same card at once: each output reaches
    // the file whole, one after the other.
    HoldFileAlone(out.file);
  }
  const CardDef& card = current;
  const std::string& record = data.record;
  out.packed.clear();
  for (int i = 1; i <= card.fieldCount && i <= kMaxFields; ++i) {
    const FieldDef& f = card.field[i];
    if (f.type == kHidden || f.column == 0) continue;
    const std::string_view name = TrimTrailingBlanks(std::string_view(f.name).substr(0, 10));
    const bool numbered = f.repeat > 1 || static_cast<int>(name.size()) + f.length > 78;
    if (!numbered) {
      PutValue(ui, output, out, mode, name, 0, FieldValue(card, record, i, 1));
      continue;
    }
    for (int j = 1; j <= Repeats(f); ++j) PutValue(ui, output, out, mode, name, j, FieldValue(card, record,
         i, j));
  }
  // A record's last packed line is its own: packing never joins two records.
  if (!out.packed.empty()) PutLine(ui, output, out, mode, out.packed);
  out.packed.clear();
  if (out.pending.size() >= kWriteChunk) FlushListFile(ui, out);
}

void EndListOutput(Ui& ui, OutputState& output, ListOutput& out) {
  FlushListFile(ui, out);
  FileClose(out.file);
  // Nothing went to the list file: the user hears it, once, rather than nothing at all.
  if (out.refused && !out.told) BeepUi(ui);
  // What was printed is on its way when the output ends, not only when the printout does:
  // TOMOSU.PRN shows the record at once, and a printer that fails says so now.
  HandlePrinterError(ui, output.printer, PrinterFlush(output.printer));
}

void HandlePrinterError(Ui& ui, const Printer& printer, int code) {
  if (code == kOk) return;
  // Every failure of the printer is the printer error; why, when it is a file's (a full
  // disk, no access), goes with it on standard error.
  if (!printer.pdfRenderer.error.empty()) {
    ui.console.failureNote = printer.pdfRenderer.error;
  } else if (code != kPrinterTimeout) {
    const std::string where = printer.stream >= 0 ? "standard output" : printer.target;
    ui.console.failureNote = where + ": " + ErrorConditionWithCode(code);
  }
  HandleError(ui, kPrinterTimeout);
}

void RecordOutput(Ui& ui, Catalogue& catalogue, OutputState& output, const CardDef& current, const CardData& data) {
  ListOutput out;
  RecordOutput(ui, catalogue, output, current, data, out);
  EndListOutput(ui, output, out);
}

void FinishPrintout(Ui& ui, OutputState& output) {
  OutputState& o = output;
  if (o.printerUsed) {
    // Labels placed before the list mode was changed are still waiting in the line
    // buffers: they go out now, or they would be lost here and show up on the next sheet.
    if (ui.env.listMode == 7 || o.labelCounter1 > 0) {
      FinishLabels(ui, output);
    } else {
      HandlePrinterError(ui, o.printer, PrinterFormFeed(o.printer));
      o.printerUsed = false;
    }
  }
  // Whatever the printer still holds goes out now; a command that failed says so here.
  HandlePrinterError(ui, o.printer, PrinterClose(o.printer));
}

void ListFormatMenu(Ui& ui, Catalogue& catalogue, CardDef& current, const CardData& data,
                    OutputState& output, int card) {
  DrawWindow(ui, 4, 4, 14, 40, 2, 0, 6, 0, Sjis("一覧書式設定"));
  SetColour(ui, 7);
  PrintAt(ui, 14, 30, Sjis("書式選択:"));
  static const char* const kModes[] = {
      "1:項目タイトル有り印刷",         "2:項目タイトル無し印刷", "3:桁詰め印刷",
      "4:項目タイトル有りファイル出力", "5:項目タイトル無しファイル出力",
      "6:桁詰めファイル出力",           "7:ラベル印刷(書式設定可能)"};
  for (int k = 0; k < 7; ++k) PrintAt(ui, 6 + k, 6, Sjis(kModes[k]));
  bool help = false;
  for (bool reading = true; reading;) {
    int n = NumberField(ui, 14, 39, ui.env.listMode, 0, 6, 0);
    if (KeyIs(ui, "ESC") || KeyIs(ui, "↑")) break;
    if (KeyIs(ui, "HELP")) {
      ShowHelp(ui, HelpTopic::kListFormat);
      help = true;
      break;
    }
    if (!Accepted(ui)) continue;
    // A digit key gives its number, another character key 0 (the menu closes unchanged),
    // RETURN and ↓ the current mode (7 opens the label format editor again).
    reading = false;
    if (n == 0) break;
    if (n >= 1 && n <= 6) {
      ui.env.listMode = n;
    } else if (n == 7) {
      ui.env.listMode = 7;
      ClearErrorFlag(ui);
      if (!CatalogueRead(ui, catalogue, card, current)) {
        TextPrompt(ui, 24, 2, "", 0, Colour(ui, kCommentTitle), Sjis("このカードは未登録です"));
      } else {
        LabelFormatEditor(ui, catalogue, current, data, output.labelFormat, card);
      }
    } else {
      BeepUi(ui);
      reading = true;
    }
  }
  ClearErrorFlag(ui);
  WriteEnvironment(ui);
  DrawWindow(ui, 4, 4, 14, 40, 0, 0, 0, 0, "");
  if (help) ui.lastKey = Sjis("HELP");
}

void ListFormatOnRecord(Ui& ui, Catalogue& catalogue, CardDef& current, const CardData& data,
                        OutputState& output, int page) {
  const std::string& name = ui.env.cardName[ui.env.currentCard];
  for (;;) {
    ListFormatMenu(ui, catalogue, current, data, output, ui.env.currentCard);
    if (!KeyIs(ui, "HELP")) break;
    DrawCardScreen(ui, current, name, page);
    ShowRecord(ui, current, data.record, page);
  }
  // The menu has kept the mode in the environment table already.
  ClearScreen(ui, Colour(ui, kScreenBackground));
  DrawCardScreen(ui, current, name, page);
}
