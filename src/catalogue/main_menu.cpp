#include "catalogue/main_menu.h"

#include "browser/card_browser.h"
#include "catalogue/tomosu_state.h"
#include "errors/errors.h"
#include "output/list_output.h"
#include "platform/programs.h"
#include "platform/sjis.h"
#include "store/environment_table.h"
#include "toolkit/draw.h"
#include "toolkit/help.h"
#include "toolkit/keys.h"
#include "toolkit/prompts.h"
#include "transfer/join.h"
#include "transfer/projection.h"
#include "types/environment.h"

namespace {


// Slot n stands at row r with its name from column k: three columns of fifteen slots.
void SlotPlace(int n, int& row, int& col) {
  if (n <= 15) {
    row = n + 4;
    col = 5;
  } else if (n <= 30) {
    row = n - 11;
    col = 32;
  } else {
    row = n - 26;
    col = 59;
  }
}

void RedrawTitle(Ui& ui) {
  DrawTitleScreen(ui);
  DrawCardList(ui);
}

// A digit typed in the menu: the first of two picks its slot at once, the second makes a
// two-digit number with it, which counts only when it is a slot.
void TakeDigit(Tomosu& t, int digit) {
  int& current = t.ui.env.currentCard;
  if (t.pendingDigit == 0 && digit != 0) {
    t.pendingDigit = digit;
    current = digit;
    return;
  }
  int n = 10 * t.pendingDigit + digit;
  if (n >= 1 && n <= kMaxCards) current = n;
  t.pendingDigit = 0;
}

// Work that later returns to the menu (projection, join, list formats): the screen is
// rebuilt afterwards.
void AfterWork(Ui& ui) {
  ClearScreen(ui, Colour(ui, kScreenBackground));
  RedrawTitle(ui);
}

[[noreturn]] void EndTomosu(Tomosu& t) {
  CatalogueClose(t.catalogue);
  ClearScreen(t.ui, Colour(t.ui, kScreenBackground));
  EndProgram(t.ui.console, 0);
}

}  // namespace

MenuCalls DefaultMenuCalls() {
  MenuCalls calls;
  calls.browse = [](Tomosu& t) {
    CardBrowser(t.ui, t.catalogue, t.current, t.other, t.data, t.browser, t.constraint, t.entry, t.output);
  };
  calls.runInPlace = RunInPlace;
  return calls;
}

SlotBox SlotBarBox(int n) {
  int row = 0, col = 0;
  SlotPlace(n, row, col);
  int x0 = 8 * (col - 1), y0 = 16 * (row - 1) + 2;
  return {x0 - 2, y0 - 2, x0 + 160, y0 + 14};
}

void DrawSlotBar(Ui& ui, int n, int colour) {
  SlotBox b = SlotBarBox(n);
  switch (ui.env.barShape) {
    case 0: FillBox(ui, b.x1, b.y1, b.x2, b.y2, colour); break;
    case 1: FillBox(ui, b.x1, b.y2, b.x2, b.y2, colour); break;
    case 2: OutlineBox(ui, b.x1, b.y1, b.x2, b.y2, colour); break;
    default: break;
  }
}

void DrawTitleScreen(Ui& ui) {
  ClearScreen(ui, Colour(ui, kScreenBackground));
  DrawWindow(ui, 3, 2, 19, 79, Colour(ui, kParentFrame), Colour(ui, kParentBackground),
             Colour(ui, kParentHeading), Colour(ui, kWindowBorder), Sjis("カード一覧"));
  SetColour(ui, Colour(ui, kProgramName));
  PrintAt(ui, 1, 33, Sjis("ＴＯＭＯＳＵ"));
  PrintAt(ui, 1, 75, "V2.21");
  Locate(ui, 24, 2);
  SetColour(ui, Colour(ui, kKeyHelp));
}

void MainMenuPass(Tomosu& t, const MenuCalls& calls) {
  Ui& ui = t.ui;
  int& current = ui.env.currentCard;
  ui.env.workMode = 0;
  t.output.printerUsed = false;
  t.output.labelCounter1 = 0;
  t.output.labelCounter2 = 0;
  std::string initial = t.pendingDigit != 0 ? Digits(t.pendingDigit) : "";

  SetColour(ui, Colour(ui, kKeyHelp));
  PrintAt(ui, 22, 1,
          Sjis("RET.カード選択（登録・検索・印刷） f1.カード設計 f2.環境 f3.射影 f4.結合 F5.書式"),
          true);
  PrintAt(ui, 1, 1, NumberText(current), true);
  DrawSlotBar(ui, current, Colour(ui, kMarking));
  std::string typed =
      TextPrompt(ui, 24, 65, initial, 0, Colour(ui, kCommentTitle), Sjis("処理選択(ESC)"));
  Blank(ui, 22, 1, 80);
  // Whatever the bar shape, the slot's box goes back to the panel colour.
  SlotBox b = SlotBarBox(current);
  FillBox(ui, b.x1, b.y1, b.x2, b.y2, Colour(ui, kParentBackground));

  if (KeyIs(ui, "RETURN")) {
    calls.browse(t);
    t.pendingDigit = 0;
    RedrawTitle(ui);
  } else if (ui.lastKey.empty()) {
    if (typed.size() == 1 && typed[0] >= '0' && typed[0] <= '9') TakeDigit(t, typed[0] - '0');
  } else if (KeyIs(ui, "HELP")) {
    ShowHelp(ui, HelpTopic::kMainMenu);
    RedrawTitle(ui);
  } else if (KeyIs(ui, "ESC")) {
    BeepUi(ui);
    AskToEnd(t);
  } else if (KeyIs(ui, "↑") || KeyIs(ui, "UP")) {
    current = current == 1 ? kMaxCards : current - 1;
  } else if (KeyIs(ui, "↓") || KeyIs(ui, "DOWN")) {
    current = current == kMaxCards ? 1 : current + 1;
  } else if (KeyIs(ui, "→")) {
    current = current < 31 ? current + 15 : current - 30;
  } else if (KeyIs(ui, "←")) {
    current = current > 15 ? current - 15 : current + 30;
  } else if (KeyIs(ui, "F1")) {
    StartDesignerProgram(t, 1, calls);
  } else if (KeyIs(ui, "F2")) {
    StartDesignerProgram(t, 2, calls);
  } else if (KeyIs(ui, "F3")) {
    ui.env.workMode = 3;
    Projection(t.ui, t.catalogue, t.current, t.other, t.data, t.constraint, t.browser.showDeleted,
               DrawTitleScreen);
    AfterWork(ui);
  } else if (KeyIs(ui, "F4")) {
    ui.env.workMode = 4;
    Join(t.ui, t.catalogue, t.current, t.other, t.data, DrawTitleScreen);
    AfterWork(ui);
  } else if (KeyIs(ui, "F5")) {
    ListFormatMenu(t.ui, t.catalogue, t.current, t.data, t.output, current);
    AfterWork(ui);
  } else {
    BeepUi(ui);
  }
}

void MainMenu(Tomosu& t, const MenuCalls& calls) {
  for (;;) MainMenuPass(t, calls);
}

void AskToEnd(Tomosu& t) {
  Ui& ui = t.ui;
  for (;;) {
    TextPrompt(ui, 24, 60, "", 1, Colour(ui, kCommentTitle), Sjis("終了(CR) 中止(ESC)"));
    if (KeyIs(ui, "ESC")) {
      t.pendingDigit = 0;
      return;
    }
    if (KeyIs(ui, "RETURN") || ui.lastKey.empty()) EndTomosu(t);
    BeepUi(ui);
  }
}

void StartDesignerProgram(Tomosu& t, int workMode, const MenuCalls& calls) {
  Ui& ui = t.ui;
  ui.env.workMode = workMode;
  // The table is the designer's only word on what to do: one that could not be written
  // would send it to the card and work of an earlier request. The user is told instead.
  const int rc = WriteEnvironment(ui);
  if (rc != kOk) {
    ui.env.workMode = 0;
    ReportError(ui, rc);
    return;
  }
  calls.runInPlace(ui.console, "tomosovl", HandOverArguments(ui.console));
  // Back here only when TOMOSOVL could not be started: the menu goes on.
  ui.errorFlag = "ERR";
  BeepUi(ui);
}
