// The field table of the settings screen: ten visible rows of the 40 field rows, edited
// column by column, with cut, paste and insert, and the closing-up that numbers the fields
// and gives each its place in the data record.
#include <algorithm>
#include <climits>

#include "designer/designer.h"
#include "platform/sjis.h"
#include "toolkit/dialogue.h"
#include "toolkit/draw.h"
#include "toolkit/edit_line.h"
#include "toolkit/help.h"
#include "toolkit/keys.h"
#include "toolkit/prompts.h"

namespace {


// The current row stays a valid row whatever a damaged definition or a caller left in it.
int ValidRow(int row) { return std::clamp(row, 1, kMaxFields); }

bool IsFree(const FieldDef& f) { return Trim(f.name).empty(); }

// A row that the editor would never have accepted: it can only come from a damaged or
// foreign record (a read card, a copy, an import). Such a row must not reach the catalogue,
// where the main program trusts these ranges.
bool OutOfRange(const FieldDef& f) {
  // A length of 0 as well: such a field has no bytes, and the card could not be opened.
  return (f.type != kText && f.type != kNumber && f.type != kHidden) || f.length < 1 || f.length > 80 ||
         f.repeat < 0 || f.repeat > 18;
}

// Rows move with everything but their position, which is derived when the table is left.
void CopyMembers(FieldDef& to, const FieldDef& from) {
  to.name = from.name;
  to.type = from.type;
  to.length = from.length;
  to.repeat = from.repeat;
  to.column = from.column;
  to.row = from.row;
  to.page = from.page;
}

void FreeMembers(FieldDef& f) {
  int position = f.position;
  f = FieldDef{};
  f.position = position;
}

int Saturated(long long n) { return static_cast<int>(std::clamp<long long>(n, INT_MIN, INT_MAX)); }

bool Upward(const Ui& ui) { return KeyIs(ui, "↑") || KeyIs(ui, "UP"); }


}  // namespace

void DrawFieldTable(Designer& d) {
  Ui& ui = d.ui;
  int current = ValidRow(d.currentRow);
  SetColour(ui, Colour(ui, kInputField));
  for (int k = 1; k <= 10; ++k) {
    // Once the current row passes 10 it stays at the bottom of the visible rows.
    int n = current <= 10 ? k : current - 10 + k;
    const FieldDef& f = d.def.field[n];
    int row = k + 8;
    PrintAt(ui, row, 30, RightAligned(n, 2));
    // The blanks after the name erase what a longer name left behind.
    PrintAt(ui, row, 35, f.name + std::string(10, ' '));
    PrintAt(ui, row, 46, Digits(f.type));
    PrintAt(ui, row, 51, RightAligned(f.length, 2));
    PrintAt(ui, row, 57, RightAligned(f.repeat, 2));
    PrintAt(ui, row, 61, RightAligned(f.position, 4));
    PrintAt(ui, row, 66, RightAligned(f.row, 2));
    PrintAt(ui, row, 69, RightAligned(f.column, 3));
    PrintAt(ui, row, 73, Digits(f.page));
  }
}

namespace {

// The row editor: name, type, length and repeat count of one field row, column by column.
// ↑ and UP go back a column; on the name, ↓ and DOWN leave the row as well.
struct RowEdit {
  Designer& d;
  FieldDef& f;
  int r;      // the screen row
  int erase;  // the colour the input fields are erased with
  // A length or repeat count that the check refuses is shown again for correction but is
  // not kept in the row: leaving the row keeps what was accepted before.
  int lengthShown;
  int repeatShown;
  std::string text{};
  int n = 0;
};

enum RowColumn { kName, kType, kLength, kRepeat };
enum RowEnd { kRowLeft };

using Step = DialogueStep<RowEdit>;

void Help(RowEdit& e) { DrawSettingsScreen(e.d); }

bool EndsRow(const Ui& ui) { return KeyIs(ui, "ESC") || KeyIs(ui, "F1"); }

DialogueNext ToLength(RowEdit& e) {
  e.lengthShown = e.f.length;
  return GoToStep(kLength);
}

void AskName(RowEdit& e) {
  Ui& ui = e.d.ui;
  DrawFieldTable(e.d);
  SetColour(ui, Colour(ui, kKeyHelp));
  PrintAt(ui, 24, 1, Sjis("f1.行修正終了 f2.行削除 f3.ﾍﾟｰｽﾄ f4.行挿入"), true);
  SetColour(ui, 7);
  e.text = EditLine(ui, e.r, 35, e.f.name, 10, 3, e.erase);
}
bool NameAccepts(const Ui& ui) { return KeyIs(ui, "RETURN"); }
bool NameLeaves(const Ui& ui) { return KeyIs(ui, "↓") || KeyIs(ui, "DOWN") || Upward(ui); }
DialogueNext CheckName(RowEdit& e) {
  if (Trim(e.text).empty()) return LeaveDialogue(kRowLeft);
  // The catalogue keeps a name without its trailing blanks; laid out with them, the card
  // would differ from the one the main program draws from the stored name.
  e.f.name = TrimRight(e.text);
  e.lengthShown = e.f.length;
  return GoToStep(kType);
}
void KeepName(RowEdit& e) {
  // A name typed on a row that has no length yet is not a field: it is dropped.
  if (!Trim(e.text).empty() && e.f.length != 0) e.f.name = TrimRight(e.text);
}
DialogueNext NameKeys(RowEdit& e) {
  Designer& d = e.d;
  if (EndsRow(d.ui)) return LeaveDialogue(kRowLeft);
  if (KeyIs(d.ui, "F2")) DeleteFieldRow(d);
  else if (KeyIs(d.ui, "F3")) PasteFieldRow(d);
  else if (KeyIs(d.ui, "F4")) InsertFieldRow(d);
  else {
    BeepUi(d.ui);
    e.lengthShown = e.f.length;
    return GoToStep(kType);
  }
  return AskAgain();
}

void AskType(RowEdit& e) {
  DrawFieldTable(e.d);
  e.n = NumberField(e.d.ui, e.r, 46, e.f.type, 1, 3, e.erase);
}
DialogueNext CheckType(RowEdit& e) {
  if (e.n == kText || e.n == kNumber || e.n == kHidden) {
    e.f.type = e.n;
    return ToLength(e);
  }
  BeepUi(e.d.ui);
  return AskAgain();
}
DialogueNext TypeKeys(RowEdit& e) {
  if (EndsRow(e.d.ui)) return LeaveDialogue(kRowLeft);
  BeepUi(e.d.ui);
  return ToLength(e);
}

// The length or the repeat count to be kept; one out of range is refused with a beep.
DialogueNext TakeLength(RowEdit& e, int candidate) {
  if (candidate < 1 || candidate > 80 || (e.f.type == kNumber && candidate > 9)) {
    BeepUi(e.d.ui);
    return AskAgain();
  }
  e.f.length = candidate;
  e.repeatShown = e.f.repeat;
  return GoToStep(kRepeat);
}
void AskLength(RowEdit& e) {
  DrawFieldTable(e.d);
  e.n = NumberField(e.d.ui, e.r, 51, e.lengthShown, 2, 3, e.erase);
}
DialogueNext CheckLength(RowEdit& e) {
  e.lengthShown = e.n;
  return TakeLength(e, e.n);
}
DialogueNext LengthKeys(RowEdit& e) {
  if (EndsRow(e.d.ui)) return LeaveDialogue(kRowLeft);
  BeepUi(e.d.ui);
  return TakeLength(e, e.f.length);
}

DialogueNext TakeRepeat(RowEdit& e, int candidate) {
  if (candidate < 0 || candidate > 18) {
    BeepUi(e.d.ui);
    return AskAgain();
  }
  e.f.repeat = candidate;
  DrawFieldTable(e.d);
  return LeaveDialogue(kRowLeft);
}
void AskRepeat(RowEdit& e) {
  DrawFieldTable(e.d);
  e.n = NumberField(e.d.ui, e.r, 57, e.repeatShown, 2, 3, e.erase);
}
DialogueNext CheckRepeat(RowEdit& e) {
  e.repeatShown = e.n;
  return TakeRepeat(e, e.n);
}
void BackToLength(RowEdit& e) { e.lengthShown = e.f.length; }
DialogueNext RepeatKeys(RowEdit& e) {
  if (KeyIs(e.d.ui, "ESC")) return LeaveDialogue(kRowLeft);
  // F1 among them: the row is completed and the key then ends the table.
  BeepUi(e.d.ui);
  return TakeRepeat(e, e.f.repeat);
}

constexpr Step kRowSteps[] = {
    {.ask = AskName, .check = CheckName, .back = LeaveDialogue(kRowLeft), .beforeBack = KeepName,
     .help = HelpTopic::kFieldTable, .afterHelp = Help, .other = NameKeys, .accepts = NameAccepts,
     .goesBack = NameLeaves},
    {.ask = AskType, .check = CheckType, .back = GoToStep(kName), .help = HelpTopic::kFieldTable,
     .afterHelp = Help, .other = TypeKeys, .accepts = AcceptsDownToo, .goesBack = Upward},
    {.ask = AskLength, .check = CheckLength, .back = GoToStep(kType), .help = HelpTopic::kFieldTable,
     .afterHelp = Help, .other = LengthKeys, .accepts = AcceptsDownToo, .goesBack = Upward},
    {.ask = AskRepeat, .check = CheckRepeat, .back = GoToStep(kLength), .beforeBack = BackToLength,
     .help = HelpTopic::kFieldTable, .afterHelp = Help, .other = RepeatKeys, .accepts = AcceptsDownToo,
     .goesBack = Upward},
};

}  // namespace

void EditFieldRow(Designer& d) {
  Ui& ui = d.ui;
  d.currentRow = ValidRow(d.currentRow);
  FieldDef& f = d.def.field[d.currentRow];
  const int r = d.currentRow <= 10 ? d.currentRow + 8 : 18;
  PrintAt(ui, 1, 1, NumberText(d.currentRow));
  RowEdit e{d, f, r, Colour(ui, kChildBackground), f.length, f.repeat};
  RunDialogue<RowEdit>(ui, e, kRowSteps, kName);
}

DesignStep EditFieldTable(Designer& d) {
  Ui& ui = d.ui;
  for (;;) {
    d.currentRow = ValidRow(d.currentRow);
    DrawSettingsPanel(d);
    EditFieldRow(d);
    bool forward = false;
    if (KeyAccepts(ui, true)) {
      if (!TrimRight(d.def.field[d.currentRow].name).empty() && d.currentRow < kMaxFields) {
        ++d.currentRow;
        continue;
      }
      forward = true;
    } else if (Upward(ui)) {
      if (d.currentRow > 1) {
        --d.currentRow;
        continue;
      }
      Blank(ui, 23, 2, 50);
      return DesignStep::DataFileName;
    } else if (KeyIs(ui, "ESC")) {
      Blank(ui, 23, 2, 50);
      return DesignStep::DataFileName;
    } else if (KeyIs(ui, "F1")) {
      forward = true;
    }
    if (!forward) {
      BeepUi(ui);
      continue;
    }
    CompactFieldTable(d);
    // After closing up, a table with any field has it in row 1.
    if (IsFree(d.def.field[1])) {
      BeepUi(ui);
      d.currentRow = 1;
      continue;
    }
    // The table is left only when every field holds values the editor accepts; the first
    // that does not is shown for correction.
    int bad = 1;
    while (bad <= d.def.fieldCount && bad <= kMaxFields && !OutOfRange(d.def.field[bad])) ++bad;
    if (bad > d.def.fieldCount || bad > kMaxFields) return DesignStep::CoProcessFlag;
    BeepUi(ui);
    d.currentRow = bad;
  }
}

void DeleteFieldRow(Designer& d) {
  int current = ValidRow(d.currentRow);
  auto& field = d.def.field;
  d.clipboard = FieldDef{};
  CopyMembers(d.clipboard, field[current]);
  d.clipboardOrigin = d.origin[current];
  for (int i = current; i < kMaxFields; ++i) {
    CopyMembers(field[i], field[i + 1]);
    d.origin[i] = d.origin[i + 1];
  }
  FreeMembers(field[kMaxFields]);
  d.origin[kMaxFields] = 0;
}

void InsertFieldRow(Designer& d) {
  int current = ValidRow(d.currentRow);
  auto& field = d.def.field;
  // The field in the last row has nowhere to go and is lost.
  for (int i = kMaxFields; i > current; --i) {
    CopyMembers(field[i], field[i - 1]);
    d.origin[i] = d.origin[i - 1];
  }
  field[current] = FieldDef{};
  d.origin[current] = 0;
}

void PasteFieldRow(Designer& d) {
  InsertFieldRow(d);
  const int current = ValidRow(d.currentRow);
  CopyMembers(d.def.field[current], d.clipboard);
  // A pasted row is the field that was cut, with its values; a blank clipboard is a new row.
  d.origin[current] = IsFree(d.clipboard) ? 0 : d.clipboardOrigin;
}

void CompactFieldTable(Designer& d) {
  auto& field = d.def.field;
  for (int i = 1; i <= kMaxFields; ++i) {
    if (!IsFree(field[i])) continue;
    int j = i + 1;
    while (j <= kMaxFields && IsFree(field[j])) ++j;
    if (j > kMaxFields) break;
    CopyMembers(field[i], field[j]);
    field[i].name = Trim(field[j].name);
    d.origin[i] = d.origin[j];
    FreeMembers(field[j]);
    d.origin[j] = 0;
  }
  // A free row holds no field, so nothing can come from it.
  for (int i = 1; i <= kMaxFields; ++i)
    if (IsFree(field[i])) d.origin[i] = 0;
  int count = 0;
  for (int i = 1; i <= kMaxFields; ++i) count += IsFree(field[i]) ? 0 : 1;
  if (count == 0) return;

  // Summed wide: a damaged or oversized table must still give a length the save can refuse.
  long long position = 1;
  for (int i = 1; i <= count; ++i) {
    field[i].position = Saturated(position);
    position += static_cast<long long>(field[i].length) * Repeats(field[i]);
  }
  d.def.fieldCount = count;
  d.def.recordLength = Saturated(position - 1);
  d.currentRow = count;
}
