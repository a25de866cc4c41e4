// The settings screen "実カード設定" and the steps of the design run that set the card-wide
// values: data file name, co-process flag, child card and key fields.
#include <string>

#include "designer/designer.h"
#include "platform/sjis.h"
#include "toolkit/draw.h"
#include "toolkit/edit_line.h"
#include "toolkit/help.h"
#include "toolkit/keys.h"
#include "toolkit/prompts.h"

namespace {


// A value padded to the widest it can be, so that a shorter value drawn over a longer one
// leaves nothing of it behind.
std::string Padded(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string NumberValue(int n) { return Padded(NumberText(n), 7); }

void PanelRow(Ui& ui, int row, const char* label, const std::string& value) {
  PrintAt(ui, row, 2, Sjis(label) + value, true);
}

}  // namespace

void DrawSettingsPanel(Designer& d) {
  Ui& ui = d.ui;
  const CardDef& def = d.def;
  const int child = def.childCard;
  const std::string childName = child >= 1 && child <= kMaxCards ? ui.env.cardName[child] : "";
  SetColour(ui, Colour(ui, kFieldTitle));
  PanelRow(ui, 4, "カード名    :", Padded(ui.env.cardName[d.card], 16));
  PanelRow(ui, 5, "ファィル名  :", Padded(def.dataFile, 20));
  PanelRow(ui, 6, "子カード　  :", Padded(childName, 16));
  PanelRow(ui, 7, "キー項目番号:", NumberValue(def.keyField));
  PanelRow(ui, 8, "相手キー項目:", NumberValue(def.partnerKeyField));
  PanelRow(ui, 9, "ｺﾌﾟﾛｾｽ 有無 :", NumberValue(def.coProcess));
  PanelRow(ui, 10, "レコード長  :", NumberValue(def.recordLength));
  PanelRow(ui, 11, "項目数      :", NumberValue(def.fieldCount));
  struct Title {
    int col;
    const char* text;
  };
  static const Title kTitles[] = {{30, "番号"}, {35, "項目名"}, {45, "型"},  {51, "長さ"}, {56, "反復"},
                                  {61, "位置"}, {66, "行”"},   {69, "桁"}, {73, "頁"}};
  for (const Title& t : kTitles) PrintAt(ui, 8, t.col, Sjis(t.text), true);
}

void DrawSettingsScreen(Designer& d) {
  Ui& ui = d.ui;
  DrawWindow(ui, 3, 2, 20, 75, Colour(ui, kParentFrame), Colour(ui, kChildBackground), Colour(ui, kFieldTitle),
             Colour(ui, kWindowBorder), Sjis("実カード設定"));
  DrawSettingsPanel(d);
  DrawFieldTable(d);
}

DesignStep EditDataFileName(Designer& d) {
  Ui& ui = d.ui;
  std::string& dataFile = d.def.dataFile;
  for (;;) {
    Blank(ui, 24, 1, 79);
    if (TrimRight(dataFile).empty()) dataFile = "CTBL" + std::to_string(d.card) + ".DAT";
    DrawSettingsPanel(d);
    std::string typed = EditLine(ui, 5, 15, dataFile, 20, Colour(ui, kCursor), Colour(ui, kChildBackground));
    if (KeyAccepts(ui, true)) {
      dataFile = TrimRight(typed);
      // A name that is not the card's own to use (a name the system writes, another card's
      // data, a place outside the directory) stays on the screen to be corrected.
      if (!dataFile.empty() && DataFileNameAllowed(d, dataFile)) return DesignStep::FieldTable;
      if (dataFile.empty()) BeepUi(ui);
      else SayNotADataFile(d, dataFile);
    } else if (KeyGoesBack(ui)) {
      return DesignStep::Menu;
    } else if (KeyIs(ui, "HELP")) {
      ShowHelp(ui, HelpTopic::kCardDesign);
      DrawSettingsScreen(d);
    } else {
      BeepUi(ui);
    }
  }
}

DesignStep EditCoProcessFlag(Designer& d) {
  Ui& ui = d.ui;
  for (;;) {
    Blank(ui, 24, 1, 79);
    DrawSettingsScreen(d);
    int flag = NumberPrompt(ui, 24, 2, d.def.coProcess, 1, 6, Sjis("検索時に起動したい外部プロセスの有無(1:有 0:無)"));
    if (KeyAccepts(ui, true)) {
      d.def.coProcess = flag;
      return DesignStep::ChildCard;
    }
    if (KeyGoesBack(ui)) {
      DrawSettingsPanel(d);
      return DesignStep::FieldTable;
    }
    if (KeyIs(ui, "HELP")) ShowHelp(ui, HelpTopic::kCoProcessSetting);
    else BeepUi(ui);
  }
}

DesignStep EditChildCard(Designer& d) {
  Ui& ui = d.ui;
  for (;;) {
    // The card numbers are shown over the settings window, whose graphics stay.
    ScreenClearText(ui.console.screen);
    DrawCardList(ui);
    Blank(ui, 24, 1, 70);
    int child = NumberPrompt(ui, 24, 2, d.def.childCard, 2, 6, Sjis("検索時に同時に参照したいカード番号"));
    // A card number has no sign: the catalogue would keep "-1" as card 1.
    if (KeyAccepts(ui, true) && child < 0) {
      BeepUi(ui);
    } else if (KeyAccepts(ui, true)) {
      d.def.childCard = child;
      return child != 0 ? DesignStep::KeyFields : DesignStep::Layout;
    } else if (KeyGoesBack(ui)) {
      ClearScreen(ui, Colour(ui, kScreenBackground));
      DrawSettingsScreen(d);
      return DesignStep::CoProcessFlag;
    } else if (KeyIs(ui, "HELP")) {
      ShowHelp(ui, HelpTopic::kChildAndSourceCard);
      DrawSettingsScreen(d);
    } else {
      BeepUi(ui);
    }
  }
}

DesignStep EditKeyFields(Designer& d) {
  Ui& ui = d.ui;
  CardDef& def = d.def;
  // A damaged record may claim more fields than the table holds.
  const int fields = def.fieldCount < kMaxFields ? def.fieldCount : kMaxFields;
  enum { kDraw, kKeyField, kPartner } step = kDraw;
  for (;;) {
    if (step == kDraw) {
      DrawSettingsScreen(d);
      step = kKeyField;
    }
    if (step == kKeyField) {
      int key = NumberPrompt(ui, 24, 2, def.keyField, 2, 6, Sjis("子カードを検索するキー項目の番号"));
      if (KeyAccepts(ui, true)) {
        if (key >= 1 && key <= fields && def.field[key].type != kHidden) {
          def.keyField = key;
          step = kPartner;
        } else {
          BeepUi(ui);
        }
      } else if (KeyGoesBack(ui)) {
        return DesignStep::ChildCard;
      } else if (KeyIs(ui, "HELP")) {
        ShowHelp(ui, HelpTopic::kCardDesign);
        step = kDraw;
      } else {
        BeepUi(ui);
      }
      continue;
    }
    // The partner key field is a field number of the child card, taken as typed but for a
    // sign, which the catalogue cannot keep.
    DrawSettingsScreen(d);
    int partner = NumberPrompt(ui, 24, 2, def.partnerKeyField, 2, 6, Sjis("検索キーとなる相手項目番号"));
    if (KeyAccepts(ui, true) && partner < 0) {
      BeepUi(ui);
    } else if (KeyAccepts(ui, true)) {
      def.partnerKeyField = partner;
      return DesignStep::Layout;
    } else if (KeyGoesBack(ui)) step = kDraw;
    else if (KeyIs(ui, "HELP")) ShowHelp(ui, HelpTopic::kCardDesign);
    else BeepUi(ui);
  }
}
