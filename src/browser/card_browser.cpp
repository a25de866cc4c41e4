// The card browser: the command screen, the start of a search, a shown record with its
// keys, registering and modifying records, and the opening and ending around them. The scan
// itself is in scan_step.cpp.
#include "browser/card_browser.h"

#include "browser/card_browser_run.h"
#include "browser/card_table_list.h"
#include "store/data_file.h"
#include "store/index_file.h"
#include "browser/related_card.h"
#include "browser/search_conditions.h"
#include "entry/csv_import.h"
#include "entry/edit_record.h"
#include "entry/record_display.h"
#include "errors/errors.h"
#include "output/csv_export.h"
#include "output/extended_menu.h"
#include "output/list_output.h"
#include "platform/programs.h"
#include "platform/sjis.h"
#include "toolkit/draw.h"
#include "toolkit/help.h"
#include "toolkit/keys.h"
#include "toolkit/prompts.h"

namespace {

constexpr int kCommandHelpTopic = 9;
constexpr int kRecordHelpTopic = 7;

const std::string& CardName(const Tomosu& t, const BrowserRun& run) { return t.ui.env.cardName[run.card]; }

void DrawCard(Tomosu& t, const BrowserRun& run, int page) {
  DrawCardScreen(t.ui, t.current, CardName(t, run), page);
}

bool Accepted(const Ui& ui) { return ui.lastKey.empty() || KeyIs(ui, "RETURN") || KeyIs(ui, "↓"); }

int PageCount(const CardDef& card) { return card.pageCount > 1 ? card.pageCount : 1; }

// Opening: the card must exist in the catalogue, name a data file and be one the record
// operations can work with; otherwise the user is told and the browser ends.
bool OpenCard(Tomosu& t, BrowserRun& run) {
  Ui& ui = t.ui;
  ClearScreen(ui, Colour(ui, kScreenBackground));
  const int n = ui.env.currentCard;
  if (n < 1 || n > kMaxCards || Trim(ui.env.cardName[n]).empty() ||
      n > CatalogueRecordCount(ui, t.catalogue)) {
    SingleKeyPrompt(ui, 24, 2, Sjis("フォーマットが見つかりません"));
    return false;
  }
  run.card = n;
  const std::string broken = Sjis("ファイルは破棄されています。");
  ClearErrorFlag(ui);
  CatalogueRead(ui, t.catalogue, n, t.current);
  // A damaged definition (fields outside the record, no record length) would have every
  // record operation work on bytes the record does not have: it is refused like a record
  // that cannot be read.
  if (ErrorFlagSet(ui) || Trim(t.current.dataFile).empty() || !CardIsUsable(t.current)) {
    SingleKeyPrompt(ui, 24, 2, broken);
    return false;
  }
  t.data.record.assign(kMaxRecordLength, ' ');
  t.data.previous.assign(kMaxRecordLength, ' ');
  ClearErrorFlag(ui);
  if (!OpenDataFile(ui, t.data, t.current)) {
    // A data file that cannot be opened (a missing directory, no access) leaves nothing
    // to browse.
    SingleKeyPrompt(ui, 24, 2, broken);
    return false;
  }
  return true;
}

void EndCard(Tomosu& t) {
  EndIndexSearch(t.browser);
  FinishPrintout(t.ui, t.output);
  CloseDataFile(t.data);
}

// Rebuilds the card's indexes after new records, unless the user declines with ESC.
void OfferIndexRebuild(Tomosu& t, const BrowserRun& run) {
  Ui& ui = t.ui;
  const CardDef& card = t.current;
  if (card.indexField[1] == 0 && card.indexField[2] == 0 && card.indexField[3] == 0) return;
  Beep(ui.console);
  Blank(ui, 24, 1, 79);
  Print(ui, "", true);
  SingleKeyPrompt(ui, 24, 40, Sjis("索引部を再設定して下さい(ESC)"));
  if (KeyIs(ui, "ESC")) return;
  RebuildSetIndexes(ui, run.card, t.current, t.data);
}

// Registering: new records at the end of the file, one after the other, until the entry
// screen is left without accepting; the record being entered then is not written.
void Register(Tomosu& t, const BrowserRun& run) {
  Ui& ui = t.ui;
  BrowserState& b = t.browser;
  b.position = AppendPosition(t.data);
  for (bool more = true; more;) {
    t.data.record.assign(kMaxRecordLength, ' ');
    b.page = 1;
    for (;;) {
      EraseRecord(ui, t.current, b.page);
      EditRecord(t.ui, t.current, t.data, t.entry, b.page);
      Locate(ui, 24, 1);
      Print(ui, NumberText(RecordNumber(t.data, b.position)), true);
      if (!Accepted(ui)) {
        more = false;
        break;
      }
      if (b.page < PageCount(t.current)) {
        ++b.page;
        DrawCard(t, run, b.page);
        continue;
      }
      b.page = 1;
      DrawCard(t, run, 1);
      WriteRecord(ui, t.data, b.position);
      b.position += t.data.recordLength;
      t.data.previous = t.data.record;
      break;
    }
  }
  OfferIndexRebuild(t, run);
}

// Modifying the shown record: written back where it was read once the last page is
// accepted; leaving the entry screen otherwise writes nothing, and the record is read again
// so that what is shown, and what a later delete or restore writes back, is what the file
// holds rather than the values typed and given up.
void Modify(Tomosu& t, const BrowserRun& run) {
  Ui& ui = t.ui;
  BrowserState& b = t.browser;
  for (;;) {
    EditRecord(t.ui, t.current, t.data, t.entry, b.page);
    if (!Accepted(ui)) {
      ReadRecord(ui, t.data, b.position);
      return;
    }
    if (b.page < PageCount(t.current)) {
      ++b.page;
      DrawCard(t, run, b.page);
      ShowRecord(ui, t.current, t.data.record, b.page);
      continue;
    }
    b.page = 1;
    DrawCard(t, run, 1);
    WriteRecord(ui, t.data, b.position);
    t.data.previous = t.data.record;
    return;
  }
}

// F4 on a shown record: its co-process command line runs through the shell; the user
// comes back to the same record whatever the command did.
void RunCoProcess(Tomosu& t, const BrowserRun& run) {
  Ui& ui = t.ui;
  if (t.current.coProcess != 1) return;
  std::string command = Trim(CoProcessArea(t.current, t.data.record));
  if (command.empty()) return;
  ClearScreen(ui, Colour(ui, kScreenBackground));
  int status = 0;
  // A shell that cannot be started is a program that could not be run: the error flag
  // tells it, and the record comes back as after any command.
  if (RunShellCommand(ui.console, command, status) != kOk) ui.errorFlag = "ERR";
  ClearScreen(ui, Colour(ui, kScreenBackground));
  DrawCard(t, run, t.browser.page);
}

void AskDelete(Tomosu& t) {
  Ui& ui = t.ui;
  std::string typed = TextPrompt(ui, 24, 2, "N", 0, Colour(ui, kCommentTitle), Sjis("カード削除（Y,N）"));
  if (ui.lastKey.empty() && (typed == "Y" || typed == "y")) DeleteRecord(ui, t.data, t.browser.position);
}

// A shown record and its keys.
BrowserStep ShowCard(Tomosu& t, BrowserRun& run) {
  Ui& ui = t.ui;
  BrowserState& b = t.browser;
  const CardDef& card = t.current;
  const int pages = PageCount(card);
  const char* const searchingHelp = "f1.修正 f2.印刷 f3.関連 f4.起動 f5.書式 f6.順次 f9.復活 f10.破棄";
  const char* const browsingHelp = "f1.修正 f2.印刷 f3.関連 f4.起動 f5.書式 f9.復活 f10.破棄";
  for (;;) {
    ShowRecord(ui, card, t.data.record, b.page);
    const bool searching = !b.searchText.empty();
    if (searching) DrawMatchBars(ui, card, b.marks, b.page);
    SetColour(ui, Colour(ui, kKeyHelp));
    PrintAt(ui, 24, 1, Sjis(searching ? searchingHelp : browsingHelp) + std::string(30, ' '));
    SingleKeyPrompt(ui, 24, 66, Sjis("RET:検索続行"));
    t.data.previous = t.data.record;
    Blank(ui, 24, 1, 79);
    EraseBars(ui, card, b.page);

    if (Accepted(ui)) {
      if (b.page < pages) {
        ++b.page;
        DrawCard(t, run, b.page);
        continue;
      }
      if (b.page != 1) {
        b.page = 1;
        DrawCard(t, run, 1);
      }
      b.direction = 0;
      return BrowserStep::Advance;
    }
    if (KeyIs(ui, "DOWN")) {
      if (pages > 1 && b.page != 1) {
        b.page = 1;
        DrawCard(t, run, 1);
      }
      b.direction = 0;
      return BrowserStep::Advance;
    }
    if (KeyIs(ui, "↑") && pages > 1 && b.page > 1) {
      --b.page;
      DrawCard(t, run, b.page);
      continue;
    }
    if (KeyIs(ui, "↑") || KeyIs(ui, "UP")) {
      // Backwards is always sequential: an index only runs forward.
      b.direction = 1;
      EndIndexSearch(b);
      return BrowserStep::Advance;
    }
    if (KeyIs(ui, "F1")) {
      Modify(t, run);
    } else if (KeyIs(ui, "F2")) {
      RecordOutput(t.ui, t.catalogue, t.output, t.current, t.data);
    } else if (KeyIs(ui, "F3")) {
      RelatedCardLookup(t);
      DrawCard(t, run, b.page);
    } else if (KeyIs(ui, "F4")) {
      RunCoProcess(t, run);
    } else if (KeyIs(ui, "F5")) {
      ListFormatOnRecord(t.ui, t.catalogue, t.current, t.data, t.output, b.page);
    } else if (KeyIs(ui, "F6")) {
      b.searchText.clear();
      PrepareSearch(b.pattern, b.searchText);
      return BrowserStep::Advance;
    } else if (KeyIs(ui, "F9")) {
      if (IsDeleted(t.data)) RestoreRecord(ui, t.data, b.position);
    } else if (KeyIs(ui, "F10")) {
      AskDelete(t);
    } else if (KeyIs(ui, "HELP")) {
      ShowHelp(ui, kRecordHelpTopic);
      DrawCard(t, run, b.page);
    } else if (KeyIs(ui, "ESC")) {
      return BrowserStep::Command;
    } else {
      Beep(ui.console);
    }
  }
}

// Search start: the answer becomes the search text; a card searched through an index
// uses it whenever there is a text to look for.
void StartSearch(Tomosu& t, const BrowserRun& run) {
  Ui& ui = t.ui;
  BrowserState& b = t.browser;
  b.searchText = run.answer;
  PrepareSearch(b.pattern, b.searchText);
  EndIndexSearch(b);
  const int mode = t.current.searchMode;
  int field = 0;
  if (mode >= 1 && mode <= 3 && !b.searchText.empty()) field = t.current.indexField[mode];
  // An index on a field the card does not have cannot be searched: the scan is sequential.
  if (field < 1 || field > t.current.fieldCount || t.current.field[field].length <= 0) field = 0;
  b.activeIndexField = field;
  if (field == 0) return;
  ClearErrorFlag(ui);
  OpenIndex(ui, b.indexFile, run.card, field);
  b.indexBlock = 1;
  b.indexSearchPosition = 1;
}

BrowserStep CommandScreen(Tomosu& t, BrowserRun& run) {
  Ui& ui = t.ui;
  BrowserState& b = t.browser;
  EndIndexSearch(b);
  b.direction = 0;
  b.page = 1;
  ClearScreen(ui, Colour(ui, kScreenBackground));
  DrawCard(t, run, 1);
  SetColour(ui, Colour(ui, kKeyHelp));
  PrintAt(ui, 24, 1, Sjis("f1.登録 f2.保存 f3.復元 f4.一覧 f5.設定 f6.拡張"), true);
  b.position = 1;
  run.answer.clear();
  const std::string title = Sjis("検索文字(空打順次)");
  for (;;) {
    run.answer = TextPrompt(ui, 24, 51, run.answer, 10, Colour(ui, kCommentTitle), title);
    Blank(ui, 24, 1, 79);
    if (ui.lastKey.empty() || KeyIs(ui, "RETURN")) {
      StartSearch(t, run);
      return BrowserStep::Scan;
    }
    if (KeyIs(ui, "CLR")) {
      run.answer = b.searchText;
      continue;
    }
    if (KeyIs(ui, "F1")) {
      Register(t, run);
    } else if (KeyIs(ui, "F2")) {
      ExportCsv(t.ui, t.catalogue, t.current, t.data);
    } else if (KeyIs(ui, "F3")) {
      ImportCsv(t.ui, t.current, t.data);
    } else if (KeyIs(ui, "F4")) {
      b.position = 1;
      CardTableList(t);
      ClearScreen(ui, Colour(ui, kScreenBackground));
      if (KeyIs(ui, "ESC")) return BrowserStep::Command;
      // The scan goes on sequentially from the record the list chose.
      EndIndexSearch(b);
      DrawCard(t, run, b.page);
      return BrowserStep::Scan;
    } else if (KeyIs(ui, "F5")) {
      SearchConditions(t);
    } else if (KeyIs(ui, "F6")) {
      ExtendedMenu(t.ui, t.catalogue, t.current, t.data, t.output, t.browser.showDeleted);
    } else if (KeyIs(ui, "HELP")) {
      ShowHelp(ui, kCommandHelpTopic);
    } else if (KeyIs(ui, "ESC")) {
      return BrowserStep::End;
    } else {
      Beep(ui.console);
    }
    return BrowserStep::Command;
  }
}

}  // namespace

void SingleKeyPrompt(Ui& ui, int row, int col, const std::string& title) {
  TextPrompt(ui, row, col, "", 0, Colour(ui, kCommentTitle), title);
}

void CardBrowser(Tomosu& t) {
  BrowserRun run;
  run.forwardWord = Sjis("正方向");
  run.reverseWord = Sjis("逆方向");
  run.endWord = Sjis("終了");
  if (OpenCard(t, run)) {
    BrowserStep step = BrowserStep::Command;
    while (step != BrowserStep::End) {
      switch (step) {
        case BrowserStep::Command: step = CommandScreen(t, run); break;
        case BrowserStep::Scan: step = ScanRecords(t, run, false); break;
        case BrowserStep::Advance: step = ScanRecords(t, run, true); break;
        case BrowserStep::Show: step = ShowCard(t, run); break;
        case BrowserStep::End: break;
      }
    }
  }
  EndCard(t);
}
