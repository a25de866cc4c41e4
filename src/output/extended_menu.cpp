#include "output/extended_menu.h"

#include "entry/long_job.h"
#include "entry/record_display.h"
#include "errors/errors.h"
#include "output/list_output.h"
#include "platform/pace.h"
#include "platform/sjis.h"
#include "store/data_file.h"
#include "store/environment_table.h"
#include "store/index_file.h"
#include "store/new_data_file.h"
#include "store/record_scan.h"
#include "toolkit/draw.h"
#include "toolkit/help.h"
#include "toolkit/keys.h"
#include "toolkit/progress_line.h"
#include "toolkit/prompts.h"

namespace {


const std::string& CardName(const Ui& ui) { return ui.env.cardName[ui.env.currentCard]; }

void DrawCard(Ui& ui, CardDef& current) { DrawCardScreen(ui, current, CardName(ui), 1); }

void EndJobLine(Ui& ui) {
  Locate(ui, 23, 1);
  SetColour(ui, 2);
}

// A 0/1 setting asked with one key; 2 or more asks again.
int AskSetting(Ui& ui, int value, const char* title) {
  const std::string text = Sjis(title);
  for (;;) {
    int n = NumberPrompt(ui, 23, 45, value, 0, Colour(ui, kCommentTitle), text);
    if (n < 2) return n < 0 ? value : n;
  }
}

void AskErase(Ui& ui, CardDef& current, CardData& data) {
  BeepUi(ui);
  std::string typed = TextPrompt(ui, 23, 45, "N", 0, Colour(ui, kCommentTitle), Sjis("本当に消去しますか？（Y）"));
  if (ui.lastKey.empty() && (typed == "Y" || typed == "y")) EraseAllRecords(ui, current, data);
}

}  // namespace

int64_t BulkOutput(Ui& ui, Catalogue& catalogue, OutputState& output, CardDef& current, CardData& data) {
  ClearScreen(ui, Colour(ui, kScreenBackground));
  DrawCard(ui, current);
  const std::string word = Sjis("出力中");
  StartLongWork(ui.console);
  ListOutput out;
  RecordScan scan;
  std::string_view record;
  int64_t notShown = 0, count = 0;
  while (!EscPressed(ui.console) && NextRecord(ui, data, scan, record)) {
    const bool draw = ProgressDue(ui.console);
    if (draw) ShowRecordProgress(ui, word, RecordNumber(data, scan.position), false, 3);
    // Deleted records never go out, whether or not they are shown while browsing.
    if (IsDeletedRecord(record) || IsBlankRecord(record)) continue;
    // The record output reads the record buffer.
    TakeRecord(data, record);
    if (draw) ShowRecord(ui, current, data.record, 1);
    notShown = draw ? 0 : scan.position;
    RecordOutput(ui, catalogue, output, current, data, out);
    // Refused once is refused for every record: the user has heard why.
    if (out.refused) break;
    ++count;
  }
  EndListOutput(ui, output, out);
  EndRecordJob(ui, current, data, notShown, record);
  EndJobLine(ui);
  return count;
}

bool PurgeDeletedRecords(Ui& ui, CardDef& current, CardData& data) {
  ClearScreen(ui, Colour(ui, kScreenBackground));
  DrawCard(ui, current);
  ClearErrorFlag(ui);
  NewDataFile fresh;
  if (!BeginNewDataFile(ui, fresh, data)) return false;
  const std::string word = Sjis("出力中");
  StartLongWork(ui.console);
  RecordScan scan;
  std::string_view record;
  int64_t kept = 0, notShown = 0;
  bool stopped = false;
  while (!(stopped = EscPressed(ui.console)) && NextRecord(ui, data, scan, record)) {
    const bool draw = ProgressDue(ui.console);
    if (draw) ShowRecordProgress(ui, word, RecordNumber(data, scan.position), false, 3);
    if (IsDeletedRecord(record) || IsBlankRecord(record)) continue;
    if (draw) {
      TakeRecord(data, record);
      ShowRecord(ui, current, data.record, 1);
    }
    notShown = draw ? 0 : scan.position;
    // Copied as stored: hidden fields, quotes, commas and blanks all stay as they are.
    if (!AddRecord(ui, fresh, record)) return false;
    ++kept;
  }
  // Stopped early, or a record that could not be read: the new file lacks records, and the
  // card stays as it was.
  if (stopped || ErrorFlagSet(ui)) {
    AbandonNewDataFile(fresh);
    EndJobLine(ui);
    return false;
  }
  EndRecordJob(ui, current, data, notShown, {});
  EndJobLine(ui);
  if (!CommitNewDataFile(ui, fresh, data, current)) return false;
  ShowRecordProgress(ui, word, kept, false, 3);
  RebuildSetIndexes(ui, ui.env.currentCard, current, data);
  return true;
}

void EraseAllRecords(Ui& ui, const CardDef& current, CardData& data) {
  ClearErrorFlag(ui);
  if (!Succeeded(ui, FileTruncate(data.file, 0))) return;
  data.length = 0;
  DropDeletedBytes(ui, data);
  RebuildSetIndexes(ui, ui.env.currentCard, current, data);
}

void ExtendedMenu(Ui& ui, Catalogue& catalogue, CardDef& current, CardData& data, OutputState& output,
                  int& showDeleted) {
  for (;;) {
    DrawWindow(ui, 16, 10, 22, 40, 1, 0, 6, 0, Sjis("拡張メニュー"));
    SetColour(ui, 7);
    PrintAt(ui, 18, 10, Sjis("1.全データ一括出力"));
    PrintAt(ui, 19, 10, Sjis("2.削除カード物理消去"));
    PrintAt(ui, 20, 10, Sjis("3.全データ消去"));
    PrintAt(ui, 21, 10, Sjis("4.両端の枠線非表示"));
    PrintAt(ui, 22, 10, Sjis("5.削除カード表示       (選択):"));
    const int n = NumberField(ui, 22, 40, 0, 1, 2, 0);
    if (KeyIs(ui, "HELP")) {
      ShowHelp(ui, HelpTopic::kExtendedMenu);
      DrawCard(ui, current);
      continue;
    }
    if (!Accepted(ui)) break;
    switch (n) {
      case 1: BulkOutput(ui, catalogue, output, current, data); break;
      case 2:
        if (!PurgeDeletedRecords(ui, current, data)) TellFlagError(ui);
        break;
      case 3: AskErase(ui, current, data); break;
      case 4: {
        const int before = ui.env.frameLines;
        ui.env.frameLines = AskSetting(ui, before, "両端の枠線（表示:0 非表示:1）");
        // Kept in the environment table at once, so that the setting outlives the run
        // however the program ends.
        if (ui.env.frameLines != before) {
          ClearErrorFlag(ui);
          WriteEnvironment(ui);
        }
        break;
      }
      case 5: showDeleted = AskSetting(ui, showDeleted, "削除カード（非表示:0 表示:1）"); break;
      default: break;
    }
    break;
  }
  ClearScreen(ui, Colour(ui, kScreenBackground));
}
