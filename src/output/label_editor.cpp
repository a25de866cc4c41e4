// The label format editor "ラベル印刷書式設定": a card's ten label formats, field by field,
// with the two checks that keep a format on the paper and in the 20 line buffers.
#include <algorithm>

#include "output/label_reference.h"
#include "output/labels.h"
#include "platform/sjis.h"
#include "toolkit/blanks.h"
#include "toolkit/draw.h"
#include "toolkit/edit_line.h"
#include "toolkit/field_list.h"
#include "toolkit/help.h"
#include "toolkit/keys.h"
#include "toolkit/prompts.h"

namespace {

constexpr int kLastLine = 20;  // the line buffers

// Index 0 is unused, so entry k names layout[k] and stands on screen row 9 + k. A label out of
// place would describe the wrong value.
const char* const kLayoutLabels[] = {nullptr,
                                     "用紙上端空白      :",
                                     "用紙左端空白      :",
                                     "ラベルサイズ（縦）:",
                                     "ラベルサイズ（横）:",
                                     "ラベル枚数　（縦）:",
                                     "ラベル枚数　（横）:",
                                     "ラベル間空白（縦）:",
                                     "ラベル間空白（横）:"};

// The columns of an item row: the seven numbers of kItemNumbers, then the unit.
struct ItemColumn {
  int col;
  int digits;
  int limit;  // largest value taken; a larger one is asked again
};
// Entry c goes with kItemNumbers[c], the member it edits, so the two tables must keep the same
// order. The room between columns 29 and 43 takes the field name that DrawItem prints. A limit
// matters where the digits allow more: 41 as a field number is refused, while 99 is simply the
// most two digits can say.
constexpr ItemColumn kItemColumns[] = {{29, 2, 40}, {43, 2, 99}, {48, 2, 99}, {53, 1, 9},
                                       {58, 1, 3},  {63, 1, 1},  {67, 2, 99}};
// kUnitColumn is the index after the seven numbers (0 to 6), kUnitCol the place on the screen.
constexpr int kUnitColumn = 7, kUnitCol = 72, kUnitBytes = 6;

// Number to Item follow one another down the form. Decide edits no field: it runs the checks and
// saves. Leave ends the editor's loop.
enum class Step { Number, Name, Layout, Header, Item, Decide, Leave };

// The format state is the caller's own, held by reference: an accepted value changes the format in
// memory at once, and ESC does not put the former one back.
struct Editor {
  Ui& ui;
  Catalogue& catalogue;
  const CardDef& current;
  const CardData& data;
  int card;
  LabelFormatState& s;
  Step step = Step::Number;
  int layout = 1;  // the layout value being edited
  // Item 1 is also where editing resumes when f1 is refused before an item was visited.
  int item = 1;    // the current item
  int column = 0;  // of the current item: 0-6 the numbers, 7 the unit
  bool saved = false;
};

// What the key that ended a field asks for.
enum class Move { Next, Back, Decide, Leave, Help, Again };

// Judges ui.lastKey, so it must run right after the input it belongs to, before a message prompt
// leaves another key there. With singleKey an empty lastKey also means Next, for a field that ends
// by itself after one key.
Move KeyMove(Ui& ui, bool singleKey) {
  if (KeyAccepts(ui, false) || (singleKey && ui.lastKey.empty())) return Move::Next;
  if (KeyIs(ui, "↑")) return Move::Back;
  if (KeyIs(ui, "F1")) return Move::Decide;
  if (KeyIs(ui, "ESC")) return Move::Leave;
  if (KeyIs(ui, "HELP")) return Move::Help;
  BeepUi(ui);
  return Move::Again;
}

// A field number outside 1 to kMaxFields, such as the 0 of an unused item, gives an empty name
// instead of reading past the array.
std::string FieldName(const CardDef& card, int field) {
  return field >= 1 && field <= kMaxFields ? card.field[field].name : std::string();
}

void DrawItem(Editor& e, int n) {
  Ui& ui = e.ui;
  const LabelItem& item = e.s.format.item[n];
  SetColour(ui, 7);
  for (int c = 0; c < 7; ++c) {
    const ItemColumn& k = kItemColumns[c];
    PrintAt(ui, 9 + n, k.col, RightAligned(item.*kItemNumbers[c], k.digits));
  }
  // Padded to 10 bytes so that a shorter name wipes out the rest of the one before it.
  PrintAt(ui, 9 + n, 33, PadToBytes(FieldName(e.current, item.field), 10));
  PrintAt(ui, 9 + n, kUnitCol, PadToBytes(item.unit, kUnitBytes));
}

// Prints the values without clearing the screen, which is enough after another format has been
// loaded; a help screen needs DrawForm instead.
void DrawValues(Editor& e) {
  Ui& ui = e.ui;
  const LabelFormat& f = e.s.format;
  SetColour(ui, 7);
  PrintAt(ui, 5, 59, RightAligned(e.card, 2));
  PrintAt(ui, 5, 62, ui.env.cardName[e.card]);
  PrintAt(ui, 7, 17, Digits(e.s.number));
  PrintAt(ui, 7, 28, PadToBytes(f.name, 20));
  for (int k = 1; k <= 8; ++k) PrintAt(ui, 9 + k, 22, RightAligned(f.layout[k], 2));
  for (int n = 1; n <= kLabelItems; ++n) DrawItem(e, n);
}

void DrawForm(Editor& e, bool fieldList) {
  Ui& ui = e.ui;
  ClearScreen(ui, Colour(ui, kScreenBackground));
  DrawWindow(ui, 4, 2, 21, 79, 7, 0, 6, 0, Sjis("ラベル印刷書式設定"));
  SetColour(ui, 3);
  PrintAt(ui, 5, 52, Sjis("カード:"));
  PrintAt(ui, 7, 2, Sjis("書式番号(0～9):"));
  PrintAt(ui, 7, 21, Sjis("書式名:"));
  for (int k = 1; k <= 8; ++k) PrintAt(ui, 9 + k, 2, Sjis(kLayoutLabels[k]));
  static const struct {
    int col;
    const char* text;
  } kHeadings[] = {{29, "項目"}, {42, "左端"}, {47, "改行"}, {52, "分割"},
                   {57, "()抽"}, {62, "空行"}, {67, "ﾏｽｸ"}, {72, "単位"}};
  for (const auto& h : kHeadings) PrintAt(ui, 9, h.col, Sjis(h.text));
  PrintAt(ui, 21, 10, Sjis("ESC:中断 f1.決定"));
  DrawValues(e);
  if (fieldList) DrawFieldList(ui, e.current);
}

// The answer is dropped, but the prompt changes ui.lastKey: callers work out their Move first.
void Message(Ui& ui, const char* utf8) { TextPrompt(ui, 23, 20, "", 0, 5, Sjis(utf8)); }

void GoToLayout(Editor& e, int n) {
  e.step = Step::Layout;
  e.layout = n;
}

void GoToItem(Editor& e, int item, int column) {
  e.step = Step::Item;
  e.item = item;
  e.column = column;
}

// Editing goes on at the field number of the current item, with the field list beside it.
void ResumeAtItem(Editor& e) {
  DrawForm(e, true);
  GoToItem(e, e.item, 0);
}

void EditNumber(Editor& e) {
  Ui& ui = e.ui;
  SetColour(ui, 3);
  PrintAt(ui, 21, 30, Sjis("f2.参考書式書き込み　f3.参考書式読み込み"));
  int n = NumberField(ui, 7, 17, e.s.number, 0, 7, 0);
  const auto leaveStep = [&](Step next) {
    Blank(ui, 21, 30, 40);
    e.step = next;
  };
  // Handled before KeyMove, which has no move for these two keys. The reference functions report
  // through ui.lastKey: empty means done, and editing goes on at the name; otherwise the form is
  // drawn anew and the number asked again.
  if (KeyIs(ui, "F2") || KeyIs(ui, "F3")) {
    if (KeyIs(ui, "F2")) WriteReference(e.ui, e.catalogue, e.data, e.s);
    else ReadReference(e.ui, e.s);
    if (ui.lastKey.empty()) {
      DrawValues(e);
      leaveStep(Step::Name);
    } else {
      DrawForm(e, false);
    }
    return;
  }
  switch (KeyMove(ui, true)) {
    case Move::Next:
      if (n < 0 || n >= kFormatsPerCard) {
        BeepUi(ui);
        return;
      }
      e.s.number = n;
      // Done even for an unchanged number: going back up from the name and accepting the number
      // asks for the stored format again.
      LoadLabelFormat(ui, e.s, e.card, n);
      DrawValues(e);
      leaveStep(Step::Name);
      return;
    case Move::Back:
    case Move::Leave: leaveStep(Step::Leave); return;
    // A number typed but not accepted is not taken over; the format in memory is decided under the
    // number it already has.
    case Move::Decide: leaveStep(Step::Decide); return;
    case Move::Help:
      ShowHelp(ui, HelpTopic::kLabelFormat);
      DrawForm(e, false);
      return;
    case Move::Again: return;
  }
}

void EditName(Editor& e) {
  Ui& ui = e.ui;
  std::string typed = EditLine(ui, 7, 28, e.s.format.name, 20, 7, 0);
  Move move = KeyMove(ui, false);
  if (move == Move::Leave) {
    e.step = Step::Leave;
    return;
  }
  // Stored for every key except ESC, so the typed name survives a help screen or an unknown key.
  e.s.format.name = TrimRight(typed);
  if (move == Move::Next) {
    GoToLayout(e, 1);
  } else if (move == Move::Back) {
    e.step = Step::Number;
  } else if (move == Move::Decide) {
    e.step = Step::Decide;
  } else if (move == Move::Help) {
    ShowHelp(ui, HelpTopic::kLabelFormat);
    DrawForm(e, false);
  }
}

void EditLayout(Editor& e) {
  Ui& ui = e.ui;
  int& value = e.s.format.layout[e.layout];
  int typed = NumberField(ui, 9 + e.layout, 22, value, 2, 7, 0);
  Move move = KeyMove(ui, false);
  if (move == Move::Leave) {
    e.step = Step::Leave;
    return;
  }
  // Stored before it is checked: a refused height stays on the screen to be corrected.
  value = typed;
  SetColour(ui, 7);
  PrintAt(ui, 9 + e.layout, 22, RightAligned(value, 2));
  switch (move) {
    case Move::Next:
      // A label has at most the 20 lines of the buffers.
      if (e.layout == kLabelHeight && value > kLastLine) {
        BeepUi(ui);
        Message(ui, "書式の縦サイズを印字行数が上回りました");
      } else if (e.layout < 8) {
        // The width depends on several of the eight values, so it is checked after the last one. ↑
        // and f1 pass by both checks here, which is why Decide makes them again.
        ++e.layout;
      } else if (!LabelWidthFits(e.s.format, ui.env)) {
        BeepUi(ui);
        Message(ui, "横幅がプリンタサイズを超えました");
      } else {
        e.step = Step::Header;
      }
      return;
    case Move::Back:
      if (e.layout > 1) --e.layout;
      else e.step = Step::Name;
      return;
    case Move::Decide: e.step = Step::Decide; return;
    case Move::Help:
      ShowHelp(ui, HelpTopic::kLabelFormat);
      DrawForm(e, false);
      return;
    default: return;
  }
}

void EditHeader(Editor& e) {
  Ui& ui = e.ui;
  std::string typed = TextPrompt(ui, 23, 2, e.s.format.header, 70, 5, Sjis("ヘッド"));
  Move move = KeyMove(ui, false);
  if (move == Move::Leave) {
    e.step = Step::Leave;
    return;
  }
  e.s.format.header = TrimRight(typed);
  if (move == Move::Next) {
    DrawFieldList(ui, e.current);
    GoToItem(e, 1, 0);
  } else if (move == Move::Back) {
    GoToLayout(e, 8);
  } else if (move == Move::Decide) {
    e.step = Step::Decide;
  } else if (move == Move::Help) {
    ShowHelp(ui, HelpTopic::kLabelFormat);
    DrawForm(e, false);
  }
}

void EditItem(Editor& e) {
  Ui& ui = e.ui;
  LabelItem& item = e.s.format.item[e.item];
  const int row = 9 + e.item;
  Move move;
  if (e.column == kUnitColumn) {
    std::string typed = EditLine(ui, row, kUnitCol, item.unit, kUnitBytes, 7, 0);
    move = KeyMove(ui, false);
    if (move != Move::Leave) item.unit = TrimRight(typed);
  } else {
    const ItemColumn& k = kItemColumns[e.column];
    int& value = item.*kItemNumbers[e.column];
    int typed = NumberField(ui, row, k.col, value, k.digits, 7, 0);
    move = KeyMove(ui, false);
    if (move != Move::Leave && move != Move::Again) {
      // An excessive number turns whatever key ended the field into Again, so neither ↑ nor f1
      // gets past it, and the item keeps its former value.
      if (typed > k.limit) {
        BeepUi(ui);
        move = Move::Again;
      } else {
        value = typed;
      }
    }
  }
  // Repaints from the stored item, which replaces a refused number on the screen and brings the
  // field name in line with a new field number.
  DrawItem(e, e.item);
  switch (move) {
    case Move::Next:
      // Goes through columns 0 to 7, then to the next item's field number; after the unit of the
      // last item the format is decided.
      if (e.column < kUnitColumn) ++e.column;
      else if (e.item < kLabelItems) GoToItem(e, e.item + 1, 0);
      else e.step = Step::Decide;
      return;
    case Move::Back:
      if (e.column > 0) {
        --e.column;
      } else if (e.item > 1) {
        GoToItem(e, e.item - 1, kUnitColumn);
      } else {
        // The header is edited without the field list, so the form is redrawn to remove it.
        DrawForm(e, false);
        e.step = Step::Header;
      }
      return;
    case Move::Decide: e.step = Step::Decide; return;
    case Move::Leave: e.step = Step::Leave; return;
    case Move::Help:
      ShowHelp(ui, HelpTopic::kLabelItems);
      DrawForm(e, true);
      return;
    case Move::Again: return;
  }
}

// The format is written only after both checks pass. A refusal or a failed write leaves it in
// memory and returns to the current item, so that nothing typed is lost.
void Decide(Editor& e) {
  Ui& ui = e.ui;
  if (!LabelWidthFits(e.s.format, ui.env)) {
    BeepUi(ui);
    Message(ui, "横幅がプリンタサイズを超えました");
    return ResumeAtItem(e);
  }
  LineCheck lines = LabelLinesFit(e.s.format, e.current);
  if (lines != LineCheck::Fits) {
    // Beyond the 20 line buffers nothing could be printed at all: that is refused with a
    // beep as well.
    if (lines == LineCheck::PastLastLine) BeepUi(ui);
    Message(ui, "書式の縦サイズを印字行数が上回りました");
    return ResumeAtItem(e);
  }
  if (!SaveLabelFormat(ui, e.s, e.card, e.s.number)) {
    BeepUi(ui);
    Message(ui, "書式ファイルに書き込めませんでした");
    return ResumeAtItem(e);
  }
  e.saved = true;
  e.step = Step::Leave;
}

// The lowest line a value of the format can land on, wrapping every value as far as its
// split allows: the layout that PlaceLabel will follow for this card.
int LastPlacedLine(const LabelFormat& f, const CardDef& card) {
  int line = 1, last = 0;
  WalkLabelItems(f, card, line, [&](const LabelItem& item, int) {
    if (item.split > 1) line += item.split;
    last = std::max(last, line);
  });
  return last;
}

}  // namespace

bool LabelWidthFits(const LabelFormat& f, const Environment& env) {
  const long long across = f.layout[kLabelsAcross];
  // Gaps stand between labels, one fewer than the labels across. The comparison is strict because
  // a line buffer is one column narrower than the printer. At width 80 with left blank 2, two
  // labels across and a gap of 2, labels of 37 need 78 and fit; labels of 38 need 80 and do not.
  const long long need = f.layout[kLeftBlank] + across * f.layout[kLabelWidth] + (across - 1) * f.layout[kHorizontalGap];
  return need < LabelPrinterWidth(env);
}

LineCheck LabelLinesFit(const LabelFormat& f, const CardDef& card) {
  if (f.layout[kLabelHeight] > kLastLine || LastPlacedLine(f, card) > kLastLine) return LineCheck::PastLastLine;
  int lines = 0;
  for (int n = 1; n <= kLabelItems; ++n) {
    const LabelItem& item = f.item[n];
    // A split counts in place of the line feed, not on top of it: one item with split 3 and line
    // feed 1 and another with split 0 and line feed 2 make 5 lines, too many for a height of 4.
    lines += item.split > 0 ? item.split : item.lineFeed;
  }
  return lines <= f.layout[kLabelHeight] ? LineCheck::Fits : LineCheck::TooManyLines;
}

void LabelFormatEditor(Ui& ui, Catalogue& catalogue, const CardDef& current, const CardData& data,
                       LabelFormatState& labelFormat, int card) {
  Editor e{ui, catalogue, current, data, card, labelFormat};
  LoadLabelFormat(ui, e.s, card, e.s.number);
  DrawForm(e, false);
  // One field is handled per pass, and the step functions choose the next, so a step left
  // unchanged asks the same field again.
  while (e.step != Step::Leave) {
    switch (e.step) {
      case Step::Number: EditNumber(e); break;
      case Step::Name: EditName(e); break;
      case Step::Layout: EditLayout(e); break;
      case Step::Header: EditHeader(e); break;
      case Step::Item: EditItem(e); break;
      case Step::Decide: Decide(e); break;
      case Step::Leave: break;
    }
  }
  // What was left undecided stays in memory only: label printing reads the file again.
  if (!e.saved) e.s.loadedRecord = 0;
  ClearScreen(ui, Colour(ui, kScreenBackground));
}
