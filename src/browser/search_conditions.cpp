/*
 * Runs two dialogues on the open card: one sets the search mode and three index slots, the other
 * builds a constraint from a key field, a kind and one or two values. SearchConditions loops over
 * its screen, hands a chosen slot to ChooseIndexField, which works directly on the card
 * definition, and writes the card to the catalogue at the end. SetConstraint runs a table of ask
 * and check steps that share one ConstraintDialogue, and copies its values out only when the
 * dialogue ends with a constraint. Both dialogues show the card's fields through the same numbered
 * list.
 */
#include "browser/search_conditions.h"

#include <algorithm>
#include <string_view>

#include "errors/errors.h"
#include "platform/sjis.h"
#include "store/data_file.h"
#include "store/index_file.h"
#include "toolkit/dialogue.h"
#include "toolkit/draw.h"
#include "toolkit/help.h"
#include "toolkit/keys.h"
#include "toolkit/prompts.h"

namespace {

// Limits only what can be typed. Number values of a range are still padded to the full field
// length, so with a field of 25 up to 20 characters are typed and the result is 25 wide.
constexpr int kMaxConstraintWidth = 20;

std::string CurrentCardName(const Ui& ui) {
  const int n = ui.env.currentCard;
  return n >= 1 && n <= kMaxCardsInTable ? ui.env.cardName[n] : std::string();
}


// Lays out fields 1 to 40 in four columns of ten, whatever the card's field count is. Field 23 is
// k = 3, c = 2, so it stands in row 8, column 43.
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
  // A mode outside 0 to 3 is shown as mode 0, which is also where F6 takes it next.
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
    // A slot of 0 has no index and its line stays blank; the range test also keeps a bad slot from
    // reading outside the field array.
    if (f >= 1 && f <= kMaxFields) PrintAt(ui, 6 + slot, 17, card.field[f].name);
  }
  SetColour(ui, 3);
  PrintAt(ui, 13, 6, Sjis("１．索引１設定"));
  PrintAt(ui, 14, 6, Sjis("２．索引２設定"));
  PrintAt(ui, 15, 6, Sjis("３．索引３設定"));
  PrintAt(ui, 15, 40, Sjis("選択（f6.検索条件切替）:"));
}

// Set makes SearchConditions finish, and is also returned when the index could not be built;
// Cancelled brings the user back to the choice of slot.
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
      // every search through it find nothing: the user has been told, and the slot stays as
      // it was.
      if (BuildIndex(ui, ui.env.currentCard, card, data, f) != kOk) return SlotResult::Set;
      // Assigned only after the build has succeeded, so the slot does not name a field whose index
      // failed to be written.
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
  // The length test comes first because the subtraction is unsigned and would wrap for a text
  // longer than the width. "42" at width 5 gets three leading blanks.
  return static_cast<int>(s.size()) >= width ? s : std::string(static_cast<size_t>(width) - s.size(), ' ') + s;
}

std::string ConstraintText(Ui& ui, int width, const char* title) {
  return TextPrompt(ui, 24, 2, "", width, Colour(ui, kCommentTitle), Sjis(title));
}

// The constraint dialogue: the key field, the kind (match or range) and one or two values.
struct ConstraintDialogue {
  // Must stay declared before title, whose initialiser already uses it.
  Ui& ui;
  const CardDef& card;
  int title = Colour(ui, kCommentTitle);
  int f = 0;
  int type = 0;
  int width = 1;
  bool number = false;
  // For a range, first is the upper limit and second the lower one; a match uses first alone.
  std::string first{}, second{};
};

// The values follow the order of the entries in kConstraintSteps, so a step added or moved here
// has to be added or moved there too.
enum ConstraintStep { kKeyField, kKind, kFirstValue, kSecondValue };
enum ConstraintEnd { kNoConstraint, kConstraintSet };

using Step = DialogueStep<ConstraintDialogue>;

void RedrawWindow(ConstraintDialogue& c) { DrawConstraintWindow(c.ui, c.card); }
void RedrawScreen(ConstraintDialogue& c) {
  ClearScreen(c.ui, Colour(c.ui, kScreenBackground));
  RedrawWindow(c);
}

void AskKeyField(ConstraintDialogue& c) { c.f = NumberPrompt(c.ui, 24, 2, 0, 2, c.title, Sjis("制約キー番号")); }
DialogueNext CheckKeyField(ConstraintDialogue& c) {
  const CardDef& card = c.card;
  // The range test guards the array access after it. A field with a blank name counts as absent.
  if (c.f >= 1 && c.f <= kMaxFields && !Trim(card.field[c.f].name).empty()) {
    c.number = card.field[c.f].type == kNumber;
    c.width = std::clamp(card.field[c.f].length, 1, kMaxConstraintWidth);
    return GoToStep(kKind);
  }
  BeepUi(c.ui);
  // No field at all is no constraint.
  return c.f == 0 ? LeaveDialogue(kNoConstraint) : AskAgain();
}

void AskKind(ConstraintDialogue& c) { c.type = NumberPrompt(c.ui, 24, 2, 0, 1, c.title, Sjis("制約  1:一致 2:範囲")); }
DialogueNext CheckKind(ConstraintDialogue& c) {
  if (c.type == 1 || c.type == 2) return GoToStep(kFirstValue);
  BeepUi(c.ui);
  return AskAgain();
}

void AskFirstValue(ConstraintDialogue& c) {
  c.first = ConstraintText(c.ui, c.width, c.type == 1 ? "一致条件" : "範囲(上限)");
}
DialogueNext CheckFirstValue(ConstraintDialogue& c) {
  c.first = Trim(c.first);
  // Right-aligning lets limits be compared as text: "9" would sort after "10", but at length 3 "
  // 9" sorts before " 10". An empty limit stays empty instead of turning into blanks, and a match
  // value is not padded.
  if (c.number && c.type == 2 && !c.first.empty()) c.first = PaddedLeft(c.first, c.card.field[c.f].length);
  return c.type == 1 ? LeaveDialogue(kConstraintSet) : GoToStep(kSecondValue);
}

void AskSecondValue(ConstraintDialogue& c) { c.second = ConstraintText(c.ui, c.width, "範囲(下限)"); }
DialogueNext CheckSecondValue(ConstraintDialogue& c) {
  c.second = Trim(c.second);
  // The kind needs no test here, since CheckFirstValue leads to this step only for a range.
  if (c.number && !c.second.empty()) c.second = PaddedLeft(c.second, c.card.field[c.f].length);
  // Compared only when both limits are given, so either may be left open. Upper " 10" with lower "
  // 9" passes, equal limits pass, and upper "  9" with lower " 10" is refused.
  if (!c.first.empty() && !c.second.empty() && c.first < c.second) {
    BeepUi(c.ui);
    TextPrompt(c.ui, 24, 2, "", 0, c.title, c.first + "-" + c.second + Sjis("  範囲設定が非論理的です"));
    return AskAgain();
  }
  return LeaveDialogue(kConstraintSet);
}

// A key without a meaning at the first question draws the window again.
constexpr Step kConstraintSteps[] = {
    {.ask = AskKeyField, .check = CheckKeyField, .back = LeaveDialogue(kNoConstraint),
     .help = HelpTopic::kConstraint, .afterHelp = RedrawScreen, .afterOther = RedrawScreen},
    {.ask = AskKind, .check = CheckKind, .back = GoToStep(kKeyField), .help = HelpTopic::kConstraint,
     .afterHelp = RedrawWindow},
    {.ask = AskFirstValue, .check = CheckFirstValue, .back = GoToStep(kKind), .help = HelpTopic::kConstraint,
     .afterHelp = RedrawWindow},
    {.ask = AskSecondValue, .check = CheckSecondValue, .back = GoToStep(kFirstValue),
     .help = HelpTopic::kConstraint, .afterHelp = RedrawWindow},
};

}  // namespace

void DrawConstraintWindow(Ui& ui, const CardDef& current) {
  DrawWindow(ui, 4, 2, 16, 70, 2, 1, 6, 0, Sjis("制約条件選択"));
  FieldList(ui, current, CurrentCardName(ui));
}

void FieldList(Ui& ui, const CardDef& card, const std::string& cardName) { ListFields(ui, card, cardName); }

void OtherFieldList(Ui& ui, const CardDef& other, const std::string& otherName) {
  ListFields(ui, other, otherName);
}

// Changes go straight into the card definition, so ESC does not undo a mode already switched with
// F6.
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
      // Steps 0, 1, 2, 3 and back to 0.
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
  // The old constraint is dropped before the first question, so leaving the dialogue early also
  // removes it.
  constraint = Constraint{};
  ConstraintDialogue c{ui, current};
  RedrawScreen(c);
  if (RunDialogue<ConstraintDialogue>(ui, c, kConstraintSteps, kKeyField) == kConstraintSet)
    constraint = Constraint{c.type, c.f, c.first, c.second};
}
