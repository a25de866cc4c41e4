// The menu "環境セット" and the settings that take one number: bar shape, printer width and
// the wrap-search position.
#include <string>

#include "platform/sjis.h"
#include "settings/environment_settings.h"
#include "store/environment_table.h"
#include "toolkit/draw.h"
#include "toolkit/help.h"
#include "toolkit/keys.h"
#include "toolkit/prompts.h"

namespace {

constexpr int kNarrowestPrinter = 80;

void DrawMenu(Ui& ui) {
  DrawWindow(ui, 4, 4, 10, 45, 2, 0, 6, 0, Sjis("環境セット"));
  SetColour(ui, 7);
  PrintAt(ui, 6, 6, Sjis("1:表示色変更"), true);
  PrintAt(ui, 7, 6, Sjis("2:スクロールバー形状変更"), true);
  PrintAt(ui, 8, 6, Sjis("3:プリンタサイズ設定"), true);
  PrintAt(ui, 9, 6, Sjis("4:桁折れ空白検出開始位置"), true);
}

// Runs setting 1-4; false for any other choice.
bool RunSetting(Ui& ui, const std::string& choice) {
  if (choice == "1") EditColours(ui);
  else if (choice == "2") EditBarShape(ui);
  else if (choice == "3") EditPrinterWidth(ui);
  else if (choice == "4") EditWrapPosition(ui);
  else return false;
  return true;
}

}  // namespace

void EnvironmentMenu(Ui& ui) {
  DrawMenu(ui);
  for (;;) {
    std::string choice = TextPrompt(ui, 9, 35, "", 0, 7, Sjis("変更項目"));
    if (KeyIs(ui, "ESC")) break;
    if (KeyIs(ui, "HELP")) {
      ShowHelp(ui, HelpTopic::kEnvironment);
      DrawMenu(ui);
      continue;
    }
    // Other named keys than these ask again without a word.
    if (!ui.lastKey.empty() && !KeyIs(ui, "RETURN") && !KeyIs(ui, "↓")) continue;
    if (!RunSetting(ui, choice)) {
      BeepUi(ui);
      continue;
    }
    // A setting left with HELP comes back, the printer width and wrap position in place of
    // a help page.
    while (KeyIs(ui, "HELP")) RunSetting(ui, choice);
    break;
  }
  WriteEnvironment(ui);
}

void EditBarShape(Ui& ui) {
  for (;;) {
    ClearScreen(ui, Colour(ui, kScreenBackground));
    SetColour(ui, 6);
    PrintAt(ui, 1, 5, Sjis("環境設定２　（モード変更）"));
    for (;;) {
      ui.env.barShape = NumberPrompt(ui, 4, 5, ui.env.barShape, 0, 3, Sjis("スクロールバー形状(0:塗り潰し 1:下線 2:箱)"));
      if (KeyIs(ui, "HELP")) break;
      if (!ui.lastKey.empty() && !KeyIs(ui, "RETURN")) return;
      if (ui.env.barShape <= 2) return;
      BeepUi(ui);
    }
    ShowHelp(ui, HelpTopic::kBarShape);
  }
}

void EditPrinterWidth(Ui& ui) {
  DrawWindow(ui, 4, 4, 11, 40, 2, 0, 6, 0, Sjis("プリンタサイズ設定"));
  PrintAt(ui, 9, 5, Sjis("注．用紙サイズが８０桁以上の時だけ"));
  PrintAt(ui, 10, 9, Sjis("設定して下さい"));
  int width = NumberPrompt(ui, 7, 5, ui.env.printerWidth, 3, 5, Sjis("プリンタサイズ(規定値:80)"));
  ui.env.printerWidth = width < kNarrowestPrinter ? kNarrowestPrinter : width;
}

void EditWrapPosition(Ui& ui) {
  DrawWindow(ui, 4, 4, 11, 50, 2, 0, 6, 0, Sjis("桁折れ空白検出開始位置"));
  PrintAt(ui, 9, 5, Sjis("ラベル印刷と射影時の桁折れ空白のサーチ開始"));
  PrintAt(ui, 10, 5, Sjis("位置を設定します。０を指定した場合はラベル"));
  PrintAt(ui, 11, 5, Sjis("ないし射影対象項目長の２／３に設定されます"));
  ui.env.wrapPosition = NumberPrompt(ui, 7, 5, ui.env.wrapPosition, 3, 5, Sjis("空白検出開始位置"));
}
