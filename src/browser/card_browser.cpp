// The card browser: the command screen, the start of a search, a shown record with its
// keys, registering and modifying records, and the opening and ending around them. The scan
// itself is in scan_step.cpp.
#include "browser/card_browser.h"

#include <optional>

#include "browser/card_browser_run.h"
#include "browser/card_table_list.h"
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
#include "store/data_file.h"
#include "store/index_file.h"
#include "toolkit/draw.h"
#include "toolkit/help.h"
#include "toolkit/keys.h"
#include "toolkit/prompts.h"

namespace {


const std::string& CardName(const Ui& ui, const BrowserRun& run) { return ui.env.cardName[run.card]; }

void DrawCard(Ui& ui, CardDef& current, const BrowserRun& run, int page) {
  DrawCardScreen(ui, current, CardName(ui, run), page);
}


int PageCount(const CardDef& card) { return card.pageCount > 1 ? card.pageCount : 1; }

// Opening: the card must exist in the catalogue, name a data file and be one the record
// operations can work with; otherwise the user is told and the browser ends.
bool OpenCard(Ui& ui, Catalogue& catalogue, CardDef& current, CardData& data, BrowserRun& run) {
  ClearScreen(ui, Colour(ui, kScreenBackground));
  const int n = ui.env.currentCard;
  switch (OpenCardFiles(ui, catalogue, current, data, n)) {
    case CardOpening::Open:
      run.card = n;
      return true;
    case CardOpening::NotFound:
      SingleKeyPrompt(ui, 24, 2, Sjis("フォーマットが見つかりません"));
      return false;
    case CardOpening::Broken:
      SingleKeyPrompt(ui, 24, 2, Sjis("ファイルは破棄されています。"));
      return false;
  }
  return false;
}

void EndCard(Ui& ui, CardData& data, BrowserState& browser, OutputState& output) {
  EndIndexSearch(browser);
  FinishPrintout(ui, output);
  CloseDataFile(data);
}

// Rebuilds the card's indexes after new records, unless the user declines with ESC.
void OfferIndexRebuild(Ui& ui, CardDef& current, CardData& data, const BrowserRun& run) {
  const CardDef& card = current;
  if (card.indexField[1] == 0 && card.indexField[2] == 0 && card.indexField[3] == 0) return;
  Beep(ui.console);
  Blank(ui, 24, 1, 79);
  Print(ui, "", true);
  SingleKeyPrompt(ui, 24, 40, Sjis("索引部を再設定して下さい(ESC)"));
  if (KeyIs(ui, "ESC")) return;
  RebuildSetIndexes(ui, run.card, current, data);
}

// Registering: new records at the end of the file, one after the other, until the entry
// screen is left without accepting; the record being entered then is not written.
void Register(Ui& ui, CardDef& current, CardData& data, BrowserState& browser, EntryState& entry,
              const BrowserRun& run) {
  BrowserState& b = browser;
  b.position = AppendPosition(data);
  for (bool more = true; more;) {
    data.record.assign(kMaxRecordLength, ' ');
    b.page = 1;
    for (;;) {
      EraseRecord(ui, current, b.page);
      EditRecord(ui, current, data, entry, b.page);
      Locate(ui, 24, 1);
      Print(ui, NumberText(RecordNumber(data, b.position)), true);
      if (!Accepted(ui)) {
        more = false;
        break;
      }
      if (b.page < PageCount(current)) {
        ++b.page;
        DrawCard(ui, current, run, b.page);
        continue;
      }
      b.page = 1;
      DrawCard(ui, current, run, 1);
      WriteRecord(ui, data, b.position);
      b.position += data.recordLength;
      data.previous = data.record;
      break;
    }
  }
  OfferIndexRebuild(ui, current, data, run);
}

// Modifying the shown record: written back where it was read once the last page is
// accepted; leaving the entry screen otherwise writes nothing, and the record is read again
// so that what is shown, and what a later delete or restore writes back, is what the file
// holds rather than the values typed and given up.
void Modify(Ui& ui, CardDef& current, CardData& data, BrowserState& browser, EntryState& entry,
            const BrowserRun& run) {
  BrowserState& b = browser;
  for (;;) {
    EditRecord(ui, current, data, entry, b.page);
    if (!Accepted(ui)) {
      ReadRecord(ui, data, b.position);
      return;
    }
    if (b.page < PageCount(current)) {
      ++b.page;
      DrawCard(ui, current, run, b.page);
      ShowRecord(ui, current, data.record, b.page);
      continue;
    }
    b.page = 1;
    DrawCard(ui, current, run, 1);
    WriteRecord(ui, data, b.position);
    data.previous = data.record;
    return;
  }
}

// F4 on a shown record: its co-process command line runs through the shell; the user
// comes back to the same record whatever the command did.
void RunCoProcess(Ui& ui, CardDef& current, CardData& data, BrowserState& browser, const BrowserRun& run) {
  if (current.coProcess != 1) return;
  std::string command = Trim(CoProcessArea(current, data.record));
  if (command.empty()) return;
  ClearScreen(ui, Colour(ui, kScreenBackground));
  int status = 0;
  // A shell that cannot be started is a program that could not be run: the error flag
  // tells it, and the record comes back as after any command.
  if (RunShellCommand(ui.console, command, status) != kOk) ui.errorFlag = "ERR";
  ClearScreen(ui, Colour(ui, kScreenBackground));
  DrawCard(ui, current, run, browser.page);
}

void AskDelete(Ui& ui, CardData& data, BrowserState& browser) {
  std::string typed = TextPrompt(ui, 24, 2, "N", 0, Colour(ui, kCommentTitle), Sjis("カード削除（Y,N）"));
  if (ui.lastKey.empty() && (typed == "Y" || typed == "y")) DeleteRecord(ui, data, browser.position);
}

// The keys that page through a shown record and on to the next: true when the key was one
// of them, with next set when the record is left.
bool PagingKey(Ui& ui, CardDef& current, BrowserState& b, BrowserRun& run, int pages,
               std::optional<BrowserStep>& next) {
  if (Accepted(ui)) {
    if (b.page < pages) {
      ++b.page;
      DrawCard(ui, current, run, b.page);
      return true;
    }
    if (b.page != 1) {
      b.page = 1;
      DrawCard(ui, current, run, 1);
    }
    b.direction = 0;
    next = BrowserStep::Advance;
    return true;
  }
  if (KeyIs(ui, "DOWN")) {
    if (pages > 1 && b.page != 1) {
      b.page = 1;
      DrawCard(ui, current, run, 1);
    }
    b.direction = 0;
    next = BrowserStep::Advance;
    return true;
  }
  if (KeyIs(ui, "↑") && pages > 1 && b.page > 1) {
    --b.page;
    DrawCard(ui, current, run, b.page);
    return true;
  }
  if (KeyIs(ui, "↑") || KeyIs(ui, "UP")) {
    // Backwards is always sequential: an index only runs forward.
    b.direction = 1;
    EndIndexSearch(b);
    next = BrowserStep::Advance;
    return true;
  }
  return false;
}

// The function keys of a shown record; a step when the record is left.
std::optional<BrowserStep> RecordKey(Ui& ui, Catalogue& catalogue, CardDef& current, CardDef& other,
                                     CardData& data, BrowserState& browser, EntryState& entry,
                                     OutputState& output, BrowserRun& run) {
  BrowserState& b = browser;
  if (KeyIs(ui, "F1")) {
    Modify(ui, current, data, browser, entry, run);
  } else if (KeyIs(ui, "F2")) {
    RecordOutput(ui, catalogue, output, current, data);
  } else if (KeyIs(ui, "F3")) {
    RelatedCardLookup(ui, catalogue, current, data, browser, other);
    DrawCard(ui, current, run, b.page);
  } else if (KeyIs(ui, "F4")) {
    RunCoProcess(ui, current, data, browser, run);
  } else if (KeyIs(ui, "F5")) {
    ListFormatOnRecord(ui, catalogue, current, data, output, b.page);
  } else if (KeyIs(ui, "F6")) {
    b.searchText.clear();
    PrepareSearch(b.pattern, b.searchText);
    return BrowserStep::Advance;
  } else if (KeyIs(ui, "F9")) {
    if (IsDeleted(data)) RestoreRecord(ui, data, b.position);
  } else if (KeyIs(ui, "F10")) {
    AskDelete(ui, data, browser);
  } else if (KeyIs(ui, "HELP")) {
    ShowHelp(ui, HelpTopic::kRecord);
    DrawCard(ui, current, run, b.page);
  } else if (KeyIs(ui, "ESC")) {
    return BrowserStep::Command;
  } else {
    Beep(ui.console);
  }
  return std::nullopt;
}

// A shown record and its keys.
BrowserStep ShowCard(Ui& ui, Catalogue& catalogue, CardDef& current, CardDef& other, CardData& data,
                     BrowserState& browser, EntryState& entry, OutputState& output, BrowserRun& run) {
  BrowserState& b = browser;
  const CardDef& card = current;
  const int pages = PageCount(card);
  const char* const searchingHelp = "f1.修正 f2.印刷 f3.関連 f4.起動 f5.書式 f6.順次 f9.復活 f10.破棄";
  const char* const browsingHelp = "f1.修正 f2.印刷 f3.関連 f4.起動 f5.書式 f9.復活 f10.破棄";
  for (;;) {
    ShowRecord(ui, card, data.record, b.page);
    const bool searching = !b.searchText.empty();
    if (searching) DrawMatchBars(ui, card, b.marks, b.page);
    SetColour(ui, Colour(ui, kKeyHelp));
    PrintAt(ui, 24, 1, Sjis(searching ? searchingHelp : browsingHelp) + std::string(30, ' '));
    SingleKeyPrompt(ui, 24, 66, Sjis("RET:検索続行"));
    data.previous = data.record;
    Blank(ui, 24, 1, 79);
    EraseBars(ui, card, b.page);

    std::optional<BrowserStep> next;
    if (!PagingKey(ui, current, b, run, pages, next))
      next = RecordKey(ui, catalogue, current, other, data, browser, entry, output, run);
    if (next) return *next;
  }
}

// Search start: the answer becomes the search text; a card searched through an index
// uses it whenever there is a text to look for.
void StartSearch(Ui& ui, CardDef& current, CardData& data, BrowserState& browser, const BrowserRun& run) {
  BrowserState& b = browser;
  b.searchText = run.answer;
  PrepareSearch(b.pattern, b.searchText);
  EndIndexSearch(b);
  const int mode = current.searchMode;
  int field = 0;
  if (mode >= 1 && mode <= 3 && !b.searchText.empty()) field = current.indexField[mode];
  // An index on a field the card does not have cannot be searched: the scan is sequential.
  if (field < 1 || field > current.fieldCount || current.field[field].length <= 0) field = 0;
  b.activeIndexField = field;
  if (field == 0) return;
  ClearErrorFlag(ui);
  BringIndexUpToDate(ui, run.card, current, data, field);
  ClearErrorFlag(ui);
  OpenIndex(ui, b.indexFile, run.card, field);
  b.indexBlock = 1;
  b.indexSearchPosition = 1;
}

BrowserStep CommandScreen(Ui& ui, Catalogue& catalogue, CardDef& current, CardData& data,
                          BrowserState& browser, Constraint& constraint, EntryState& entry,
                          OutputState& output, BrowserRun& run) {
  BrowserState& b = browser;
  EndIndexSearch(b);
  b.direction = 0;
  b.page = 1;
  ClearScreen(ui, Colour(ui, kScreenBackground));
  DrawCard(ui, current, run, 1);
  SetColour(ui, Colour(ui, kKeyHelp));
  PrintAt(ui, 24, 1, Sjis("f1.登録 f2.保存 f3.復元 f4.一覧 f5.設定 f6.拡張"), true);
  b.position = 1;
  run.answer.clear();
  const std::string title = Sjis("検索文字(空打順次)");
  for (;;) {
    run.answer = TextPrompt(ui, 24, 51, run.answer, 10, Colour(ui, kCommentTitle), title);
    Blank(ui, 24, 1, 79);
    if (ui.lastKey.empty() || KeyIs(ui, "RETURN")) {
      StartSearch(ui, current, data, browser, run);
      return BrowserStep::Scan;
    }
    if (KeyIs(ui, "CLR")) {
      run.answer = b.searchText;
      continue;
    }
    if (KeyIs(ui, "F1")) {
      Register(ui, current, data, browser, entry, run);
    } else if (KeyIs(ui, "F2")) {
      ExportCsv(ui, catalogue, current, data);
    } else if (KeyIs(ui, "F3")) {
      ImportCsv(ui, catalogue, current, data);
    } else if (KeyIs(ui, "F4")) {
      b.position = 1;
      CardTableList(ui, current, data, constraint, browser);
      ClearScreen(ui, Colour(ui, kScreenBackground));
      if (KeyIs(ui, "ESC")) return BrowserStep::Command;
      // The scan goes on sequentially from the record the list chose.
      EndIndexSearch(b);
      DrawCard(ui, current, run, b.page);
      return BrowserStep::Scan;
    } else if (KeyIs(ui, "F5")) {
      SearchConditions(ui, catalogue, current, data);
    } else if (KeyIs(ui, "F6")) {
      ExtendedMenu(ui, catalogue, current, data, output, browser.showDeleted);
    } else if (KeyIs(ui, "HELP")) {
      ShowHelp(ui, HelpTopic::kCommandScreen);
    } else if (KeyIs(ui, "ESC")) {
      return BrowserStep::End;
    } else {
      Beep(ui.console);
    }
    return BrowserStep::Command;
  }
}

}  // namespace

CardOpening OpenCardFiles(Ui& ui, Catalogue& catalogue, CardDef& current, CardData& data, int n, bool toRead) {
  if (n < 1 || n > kMaxCards || Trim(ui.env.cardName[n]).empty() || n > CatalogueRecordCount(ui, catalogue))
    return CardOpening::NotFound;
  ClearErrorFlag(ui);
  CatalogueRead(ui, catalogue, n, current);
  // A damaged definition (fields outside the record, no record length) would have every
  // record operation work on bytes the record does not have: it is refused like a record
  // that cannot be read.
  if (ErrorFlagSet(ui) || Trim(current.dataFile).empty() || !CardIsUsable(current)) return CardOpening::Broken;
  data.record.assign(kMaxRecordLength, ' ');
  data.previous.assign(kMaxRecordLength, ' ');
  ClearErrorFlag(ui);
  // A data file that cannot be opened (a missing directory, no access) leaves nothing to
  // work on.
  if (!(toRead ? OpenDataFileToRead(ui, data, current) : OpenDataFile(ui, data, current))) return CardOpening::Broken;
  return CardOpening::Open;
}

void SingleKeyPrompt(Ui& ui, int row, int col, const std::string& title) {
  TextPrompt(ui, row, col, "", 0, Colour(ui, kCommentTitle), title);
}

void CardBrowser(Ui& ui, Catalogue& catalogue, CardDef& current, CardDef& other, CardData& data,
                 BrowserState& browser, Constraint& constraint, EntryState& entry, OutputState& output) {
  BrowserRun run;
  run.forwardWord = Sjis("正方向");
  run.reverseWord = Sjis("逆方向");
  run.endWord = Sjis("終了");
  if (OpenCard(ui, catalogue, current, data, run)) {
    BrowserStep step = BrowserStep::Command;
    while (step != BrowserStep::End) {
      switch (step) {
        case BrowserStep::Command: step = CommandScreen(ui, catalogue, current, data, browser, constraint,
                                                        entry, output, run); break;
        case BrowserStep::Scan: step = ScanRecords(ui, current, data, browser, run, false); break;
        case BrowserStep::Advance: step = ScanRecords(ui, current, data, browser, run, true); break;
        case BrowserStep::Show: step = ShowCard(ui, catalogue, current, other, data, browser, entry, output,
                                                run); break;
        case BrowserStep::End: break;
      }
    }
  }
  EndCard(ui, data, browser, output);
}
