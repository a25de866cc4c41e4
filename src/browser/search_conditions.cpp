#include "browser/search_conditions.h"

#include <algorithm>
#include <string_view>

#include "errors/errors.h"
#include "platform/sjis.h"
#include "store/data_file.h"
#include "store/index_file.h"
#include "toolkit/draw.h"
#include "toolkit/help.h"
#include "toolkit/keys.h"
#include "toolkit/prompts.h"

namespace {

constexpr int kMaxConstraintWidth = 20;

std::string CurrentCardName(const Ui& ui) {
  const int n = ui.env.currentCard;
  return n >= 1 && n <= kMaxCardsInTable ? ui.env.cardName[n] : std::string();
}


void ListFields(Ui& ui, const CardDef& card, const std::string& name) {
  SetColour(ui, Colour(ui, kParentHeading));
  PrintAt(ui, 4, 10, name, true);
  SetColour(ui, Colour(ui, kInputField));
  for (int k = 1; k <= 10; ++k) {
    for (int c = 0; c < 4; ++c) {
      const int n = k + 10 * c;
      PrintAt(ui, k + 5, 3 + 20 * c, RightAligned(n, 2) + " " + card.field[n].name);
    }
  }
}

// --- search conditions ---

const std::string& ModeName(int mode) {
  static const std::string names[] = {Sjis(" ﾌｧｼﾞｲ  "), Sjis(" 索引１ "), Sjis(" 索引２ "), Sjis(" 索引３ ")};
  return names[mode >= 0 && mode <= 3 ? mode : 0];
}

void DrawConditionScreen(Ui& ui, const CardDef& card) {
  ClearScreen(ui, Colour(ui, kScreenBackground));
  DrawWindow(ui, 3, 3, 19, 75, 2, 0, 6, 0, Sjis("検索条件設定"));
  PrintAt(ui, 5, 6, Sjis("現在の設定"));
  PrintAt(ui, 7, 10, Sjis("索引１:"));
  PrintAt(ui, 8, 10, Sjis("索引２:"));
  PrintAt(ui, 9, 10, Sjis("索引３:"));
  SetColour(ui, 7);
  for (int slot = 1; slot <= 3; ++slot) {
    const int f = card.indexField[slot];
    if (f >= 1 && f <= kMaxFields) PrintAt(ui, 6 + slot, 17, card.field[f].name);
  }
  SetColour(ui, 3);
  PrintAt(ui, 13, 6, Sjis("１．索引１設定"));
  PrintAt(ui, 14, 6, Sjis("２．索引２設定"));
  PrintAt(ui, 15, 6, Sjis("３．索引３設定"));
  PrintAt(ui, 15, 40, Sjis("選択（f6.検索条件切替）:"));
}

enum class SlotResult { Set, Cancelled };

// Asks for the field of an index slot; an accepted field is built at once.
SlotResult ChooseIndexField(Ui& ui, CardDef& current, CardData& data, int slot) {
  CardDef& card = current;
  const int fields = std::clamp(card.fieldCount, 0, kMaxFields);
  for (;;) {
    ScreenClearText(ui.console.screen);
    SetColour(ui, 6);
    PrintAt(ui, 3, 30, Sjis("索引設定:") + " " + std::to_string(slot), true);
    PrintAt(ui, 19, 6, Sjis("f2.高速索引の解除"));
    FieldList(ui, card, CurrentCardName(ui));
    int f = NumberPrompt(ui, 17, 40, 0, 2, Colour(ui, kCommentTitle), Sjis("高速索引にする項目"));
    if (KeyIs(ui, "F2")) {
      card.indexField[slot] = 0;
      return SlotResult::Set;
    }
    if (Accepted(ui)) {
      // A field without length cannot be indexed: refused like a field that is not there.
      if (f < 1 || f > fields || card.field[f].length < 1) {
        BeepUi(ui);
        continue;
      }
      // An index that could not be written (a folder without write permission) would make
      // every search through it find nothing: the user is told, and the slot stays as it was.
      const int rc = BuildIndex(ui, ui.env.currentCard, card, data, f);
      if (rc != kOk) {
        ReportError(ui, rc);
        return SlotResult::Set;
      }
      card.indexField[slot] = f;
      return SlotResult::Set;
    }
    if (KeyIs(ui, "ESC")) return SlotResult::Cancelled;
    if (KeyIs(ui, "HELP")) {
      ShowHelp(ui, HelpTopic::kSearchConditions);
      DrawConditionScreen(ui, card);
    } else {
      BeepUi(ui);
    }
  }
}

// --- constraint ---

std::string PaddedLeft(const std::string& s, int width) {
  return static_cast<int>(s.size()) >= width ? s : std::string(static_cast<size_t>(width) - s.size(), ' ') + s;
}

std::string ConstraintText(Ui& ui, int width, const char* title) {
  return TextPrompt(ui, 24, 2, "", width, Colour(ui, kCommentTitle), Sjis(title));
}

}  // namespace

void DrawConstraintWindow(Ui& ui, const CardDef& current) {
  DrawWindow(ui, 4, 2, 16, 70, 2, 1, 6, 0, Sjis("制約条件選択"));
  FieldList(ui, current, CurrentCardName(ui));
}

void FieldList(Ui& ui, const CardDef& card, const std::string& cardName) { ListFields(ui, card, cardName); }

void OtherFieldList(Ui& ui, const CardDef& other, const std::string& otherName) {
  ListFields(ui, other, otherName);
}

void SearchConditions(Ui& ui, Catalogue& catalogue, CardDef& current, CardData& data) {
  CardDef& card = current;
  DrawConditionScreen(ui, card);
  for (;;) {
    SetColour(ui, 6);
    PrintAt(ui, 9, 40, Sjis("現在の検索条件:"));
    SetColour(ui, 7);
    Print(ui, ModeName(card.searchMode), true);
    const int choice = NumberField(ui, 15, 64, 0, 0, 7, 0);
    if (KeyIs(ui, "F6")) {
      card.searchMode = card.searchMode >= 0 && card.searchMode < 3 ? card.searchMode + 1 : 0;
      continue;
    }
    if (KeyIs(ui, "HELP")) {
      ShowHelp(ui, HelpTopic::kSearchConditions);
      DrawConditionScreen(ui, card);
      continue;
    }
    if (KeyIs(ui, "ESC")) break;
    if (!Accepted(ui)) {
      BeepUi(ui);
      continue;
    }
    if (choice == 0) break;
    if (choice < 1 || choice > 3) {
      BeepUi(ui);
      continue;
    }
    if (ChooseIndexField(ui, current, data, choice) == SlotResult::Set) break;
    DrawConditionScreen(ui, card);
  }
  // Every way out stores the conditions with the card.
  CatalogueWrite(ui, catalogue, ui.env.currentCard, card);
  ClearScreen(ui, Colour(ui, kScreenBackground));
}

void SetConstraint(Ui& ui, const CardDef& current, Constraint& constraint) {
  Constraint& c = constraint;
  const CardDef& card = current;
  c = Constraint{};
  const int title = Colour(ui, kCommentTitle);

  // Each step is a state; the keys move between them as the dialogue goes back and forth.
  enum Step { kDraw, kField, kType, kFirst, kSecond, kDone, kNone };
  Step step = kDraw;
  int f = 0;
  int type = 0;
  int width = 1;
  bool number = false;
  std::string first, second;
  while (step != kDone && step != kNone) {
    switch (step) {
      case kDraw:
        ClearScreen(ui, Colour(ui, kScreenBackground));
        DrawConstraintWindow(ui, current);
        step = kField;
        break;
      case kField: {
        f = NumberPrompt(ui, 24, 2, 0, 2, title, Sjis("制約キー番号"));
        if (KeyIs(ui, "HELP")) {
          ShowHelp(ui, HelpTopic::kConstraint);
          step = kDraw;
        } else if (KeyGoesBack(ui)) {
          step = kNone;
        } else if (!Accepted(ui)) {
          BeepUi(ui);
          step = kDraw;
        } else if (f == 0) {
          BeepUi(ui);
          step = kNone;
        } else if (f >= 1 && f <= kMaxFields && !Trim(card.field[f].name).empty()) {
          number = card.field[f].type == kNumber;
          width = std::clamp(card.field[f].length, 1, kMaxConstraintWidth);
          step = kType;
        } else {
          BeepUi(ui);
        }
        break;
      }
      case kType:
        type = NumberPrompt(ui, 24, 2, 0, 1, title, Sjis("制約  1:一致 2:範囲"));
        if (KeyIs(ui, "HELP")) {
          ShowHelp(ui, HelpTopic::kConstraint);
          DrawConstraintWindow(ui, current);
        } else if (KeyGoesBack(ui)) {
          step = kField;
        } else if (!Accepted(ui)) {
          BeepUi(ui);
        } else if (type == 1 || type == 2) {
          step = kFirst;
        } else {
          BeepUi(ui);
        }
        break;
      case kFirst:
        first = ConstraintText(ui, width, type == 1 ? "一致条件" : "範囲(上限)");
        if (KeyIs(ui, "HELP")) {
          ShowHelp(ui, HelpTopic::kConstraint);
          DrawConstraintWindow(ui, current);
        } else if (KeyGoesBack(ui)) {
          step = kType;
        } else if (!Accepted(ui)) {
          BeepUi(ui);
        } else {
          first = Trim(first);
          if (number && type == 2 && !first.empty()) first = PaddedLeft(first, card.field[f].length);
          step = type == 1 ? kDone : kSecond;
        }
        break;
      case kSecond:
        second = ConstraintText(ui, width, "範囲(下限)");
        if (KeyIs(ui, "HELP")) {
          ShowHelp(ui, HelpTopic::kConstraint);
          DrawConstraintWindow(ui, current);
        } else if (KeyGoesBack(ui)) {
          step = kFirst;
        } else if (!Accepted(ui)) {
          BeepUi(ui);
        } else {
          second = Trim(second);
          if (number && !second.empty()) second = PaddedLeft(second, card.field[f].length);
          if (!first.empty() && !second.empty() && first < second) {
            BeepUi(ui);
            TextPrompt(ui, 24, 2, "", 0, title, first + "-" + second + Sjis("  範囲設定が非論理的です"));
          } else {
            step = kDone;
          }
        }
        break;
      default:
        break;
    }
  }
  if (step == kDone) c = Constraint{type, f, first, second};
}

