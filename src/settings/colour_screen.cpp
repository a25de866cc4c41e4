// Setting 1: the 17 display colours, each shown with its number and a swatch.
#include <string>

#include "platform/sjis.h"
#include "settings/environment_settings.h"
#include "store/environment_table.h"
#include "toolkit/draw.h"
#include "toolkit/edit_line.h"
#include "toolkit/help.h"
#include "toolkit/keys.h"

namespace {

// Colours count from 1 in ui.env.colour and on screen, but kLabels starts at 0, so colour j takes
// label j - 1 and text row j + 2: colour 17 has label 16 and row 19.
constexpr int kRoles = 17;
constexpr int kLastColour = 7;  // the display offers colours 0-7

const char* const kLabels[kRoles] = {
    "親カード背景(→,←,↑,↓,ESC):", "親カード枠線(→,←,↑,↓,ESC):", "項目タイトル(→,←,↑,↓,ESC):",
    "親カード表題(→,←,↑,↓,ESC):", "入力項目　　(→,←,↑,↓,ESC):", "プログラム名(→,←,↑,↓,ESC):",
    "カーソル　　(→,←,↑,↓,ESC):", "マーキング　(→,←,↑,↓,ESC):", "キー説明　　(→,←,↑,↓,ESC):",
    "子カード背景(→,←,↑,↓,ESC):", "子カード表題(→,←,↑,↓,ESC):", "全体背景 　 (→,←,↑,↓,ESC):",
    "コメントﾀｲﾄﾙ(→,←,↑,↓,ESC):", "コメント罫線(→,←,↑,↓,ESC):", "コメントｶｰｿﾙ(→,←,↑,↓,ESC):",
    "コメント項目(→,←,↑,↓,ESC):", "ｳｲﾝﾄﾞｳ境界色(→,←,↑,↓,ESC):",
};

}  // namespace

void DrawColourScreen(Ui& ui, int /*current*/) {
  SetColour(ui, 6);
  PrintAt(ui, 1, 5, Sjis("環境設定１　（表示色変更）"));
  SetColour(ui, 3);
  PrintAt(ui, 1, 38, "COLOR ");
  SetColour(ui, 7);
  for (int j = 1; j <= kRoles; ++j) PrintAt(ui, j + 2, 5, Sjis(kLabels[j - 1]));
  for (int j = 1; j <= kRoles; ++j) {
    SetColour(ui, 7);
    PrintAt(ui, j + 2, 35, RightAligned(ui.env.colour[j], 4));
    // The 16 steps per colour keep the swatch level with its text row: y 37 to 44 for colour 1,
    // 293 to 300 for colour 17.
    FillBox(ui, 320, 16 * j + 21, 500, 16 * j + 28, ui.env.colour[j]);
  }
}

// Each change goes straight into ui.env and shows at the next pass's redraw; ESC leaves without
// undoing it.
void EditColours(Ui& ui) {
  for (;;) {
    ClearScreen(ui, Colour(ui, kScreenBackground));
    int j = 1;
    for (;;) {
      DrawColourScreen(ui, j);
      // Only the key that ended the input matters here; the text is dropped.
      EditLine(ui, j + 2, 41, "", 0, 7, 0);
      int& colour = ui.env.colour[j];
      if (KeyIs(ui, "ESC")) return;
      if (KeyIs(ui, "HELP")) break;
      if (KeyIs(ui, "CLR")) {
        SetColourDefaults(ui.env);
      } else if (Accepted(ui)) {
        // From colour 17 this gives 18, which the check below must catch before it is used as an
        // index.
        ++j;
      } else if (KeyIs(ui, "↑")) {
        if (j > 1) --j;
      } else if (KeyIs(ui, "←")) {
        if (colour > 0) --colour;
        else BeepUi(ui);
      } else if (KeyIs(ui, "→")) {
        if (colour < kLastColour) ++colour;
        else BeepUi(ui);
      }
      // Moving down past the last colour ends the colour screen.
      if (j > kRoles) return;
    }
    // Reached only through HELP; afterwards the screen is cleared and editing restarts at colour
    // 1, with the changes kept.
    ShowHelp(ui, HelpTopic::kColours);
  }
}
