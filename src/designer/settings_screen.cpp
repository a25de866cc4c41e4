// The settings screen "実カード設定" and the steps of the design run that set the card-wide
// values: data file name, co-process flag, child card and key fields.
#include <string>

#include "designer/designer.h"
#include "platform/sjis.h"
#include "toolkit/dialogue.h"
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

namespace {

// The settings questions of the design run. Each leaves with the step of the run that
// comes next (the field table and the layout lie between them); only the two key fields
// follow one another here.
struct SettingsDialogue {
  Designer& d;
  std::string typed{};
  int number = 0;
};

enum SettingsStep { kDataFileName, kCoProcessFlag, kChildCard, kKeyField, kPartnerKeyField };

using Step = DialogueStep<SettingsDialogue>;

constexpr DialogueNext Leave(DesignStep next) { return LeaveDialogue(static_cast<int>(next)); }
void RedrawScreen(SettingsDialogue& s) { DrawSettingsScreen(s.d); }
void RedrawPanel(SettingsDialogue& s) { DrawSettingsPanel(s.d); }

void AskDataFileName(SettingsDialogue& s) {
  Designer& d = s.d;
  Blank(d.ui, 24, 1, 79);
  if (TrimRight(d.def.dataFile).empty()) d.def.dataFile = "CTBL" + std::to_string(d.card) + ".DAT";
  DrawSettingsPanel(d);
  s.typed = EditLine(d.ui, 5, 15, d.def.dataFile, 20, Colour(d.ui, kCursor), Colour(d.ui, kChildBackground));
}
DialogueNext CheckDataFileName(SettingsDialogue& s) {
  std::string& dataFile = s.d.def.dataFile;
  dataFile = TrimRight(s.typed);
  // A name that is not the card's own to use (a name the system writes, another card's
  // data, a place outside the directory) stays on the screen to be corrected.
  if (!dataFile.empty() && DataFileNameMayStay(s.d, dataFile)) return Leave(DesignStep::FieldTable);
  if (dataFile.empty()) BeepUi(s.d.ui);
  else SayNotADataFile(s.d, dataFile);
  return AskAgain();
}

void AskCoProcessFlag(SettingsDialogue& s) {
  Designer& d = s.d;
  Blank(d.ui, 24, 1, 79);
  DrawSettingsScreen(d);
  s.number = NumberPrompt(d.ui, 24, 2, d.def.coProcess, 1, 6, Sjis("検索時に起動したい外部プロセスの有無(1:有 0:無)"));
}
DialogueNext CheckCoProcessFlag(SettingsDialogue& s) {
  s.d.def.coProcess = s.number;
  return Leave(DesignStep::ChildCard);
}

void AskChildCard(SettingsDialogue& s) {
  Designer& d = s.d;
  // The card numbers are shown over the settings window, whose graphics stay.
  ScreenClearText(d.ui.console.screen);
  DrawCardList(d.ui);
  Blank(d.ui, 24, 1, 70);
  s.number = NumberPrompt(d.ui, 24, 2, d.def.childCard, 2, 6, Sjis("検索時に同時に参照したいカード番号"));
}
DialogueNext CheckChildCard(SettingsDialogue& s) {
  // A card number has no sign: the catalogue would keep "-1" as card 1.
  if (s.number < 0) {
    BeepUi(s.d.ui);
    return AskAgain();
  }
  s.d.def.childCard = s.number;
  return Leave(s.number != 0 ? DesignStep::KeyFields : DesignStep::Layout);
}
void RedrawAfterCardList(SettingsDialogue& s) {
  ClearScreen(s.d.ui, Colour(s.d.ui, kScreenBackground));
  DrawSettingsScreen(s.d);
}

void AskKeyField(SettingsDialogue& s) {
  s.number = NumberPrompt(s.d.ui, 24, 2, s.d.def.keyField, 2, 6, Sjis("子カードを検索するキー項目の番号"));
}
DialogueNext CheckKeyField(SettingsDialogue& s) {
  CardDef& def = s.d.def;
  // A damaged record may claim more fields than the table holds.
  const int fields = def.fieldCount < kMaxFields ? def.fieldCount : kMaxFields;
  if (s.number >= 1 && s.number <= fields && def.field[s.number].type != kHidden) {
    def.keyField = s.number;
    return GoToStep(kPartnerKeyField);
  }
  BeepUi(s.d.ui);
  return AskAgain();
}

void AskPartnerKeyField(SettingsDialogue& s) {
  DrawSettingsScreen(s.d);
  s.number = NumberPrompt(s.d.ui, 24, 2, s.d.def.partnerKeyField, 2, 6, Sjis("検索キーとなる相手項目番号"));
}
// The partner key field is a field number of the child card, taken as typed but for a
// sign, which the catalogue cannot keep.
DialogueNext CheckPartnerKeyField(SettingsDialogue& s) {
  if (s.number < 0) {
    BeepUi(s.d.ui);
    return AskAgain();
  }
  s.d.def.partnerKeyField = s.number;
  return Leave(DesignStep::Layout);
}

// RETURN, ↓ and DOWN accept here; a typed character that ends a prompt does not.
constexpr Step kSettingsSteps[] = {
    {.ask = AskDataFileName, .check = CheckDataFileName, .back = Leave(DesignStep::Menu),
     .help = HelpTopic::kCardDesign, .afterHelp = RedrawScreen, .accepts = AcceptsDownToo},
    {.ask = AskCoProcessFlag, .check = CheckCoProcessFlag, .back = Leave(DesignStep::FieldTable),
     .beforeBack = RedrawPanel, .help = HelpTopic::kCoProcessSetting, .accepts = AcceptsDownToo},
    {.ask = AskChildCard, .check = CheckChildCard, .back = Leave(DesignStep::CoProcessFlag),
     .beforeBack = RedrawAfterCardList, .help = HelpTopic::kChildAndSourceCard, .afterHelp = RedrawScreen,
     .accepts = AcceptsDownToo},
    {.ask = AskKeyField, .check = CheckKeyField, .back = Leave(DesignStep::ChildCard),
     .help = HelpTopic::kCardDesign, .afterHelp = RedrawScreen, .accepts = AcceptsDownToo},
    {.ask = AskPartnerKeyField, .check = CheckPartnerKeyField, .back = GoToStep(kKeyField),
     .beforeBack = RedrawScreen, .help = HelpTopic::kCardDesign, .accepts = AcceptsDownToo},
};

DesignStep RunSettings(Designer& d, SettingsStep first) {
  SettingsDialogue s{d};
  return static_cast<DesignStep>(RunDialogue<SettingsDialogue>(d.ui, s, kSettingsSteps, first));
}

}  // namespace

DesignStep EditDataFileName(Designer& d) { return RunSettings(d, kDataFileName); }

DesignStep EditCoProcessFlag(Designer& d) { return RunSettings(d, kCoProcessFlag); }

DesignStep EditChildCard(Designer& d) { return RunSettings(d, kChildCard); }

DesignStep EditKeyFields(Designer& d) {
  DrawSettingsScreen(d);
  return RunSettings(d, kKeyField);
}
