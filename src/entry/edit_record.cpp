#include "entry/edit_record.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "entry/record_display.h"
#include "platform/sjis.h"
#include "store/data_file.h"
#include "toolkit/blanks.h"
#include "toolkit/draw.h"
#include "toolkit/edit_line.h"
#include "toolkit/help.h"
#include "toolkit/keys.h"
#include "toolkit/prompts.h"

namespace {

constexpr int kCoProcessLength = 50;

// How the user left a field.
enum class Move { Next, Back, Finish };

struct Entry {
  Ui& ui;
  CardDef& current;
  CardData& data;
  EntryState& entry;
  int& page;
  std::string cardName;
  int count;  // fields taking part: the field count, never more than a definition holds
};


void DrawKeyHelp(Ui& ui) {
  Blank(ui, 24, 1, 79);
  SetColour(ui, Colour(ui, kKeyHelp));
  PrintAt(ui, 24, 1, Sjis("f1.前画面複写  f10.入力終了　反復時（f2行削除 f3.行ﾍﾟｰｽﾄ f4.行挿入 TAB:END）"));
  SetColour(ui, Colour(ui, kInputField));
}

void Redraw(Entry& e) {
  DrawCardScreen(e.ui, e.current, e.cardName, e.page);
  ShowRecord(e.ui, e.current, e.data.record, e.page);
}

// The help page covers part of the card: the card, the record and the key help come back.
void ShowEntryHelp(Entry& e) {
  ShowHelp(e.ui, HelpTopic::kEntry);
  Redraw(e);
  DrawKeyHelp(e.ui);
}

// A copy, because the value is a view into the record that the caller is about to change.
std::string ValueOf(const Entry& e, const std::string& record, int i, int j) {
  return std::string(FieldValue(e.current, record, i, j));
}

void Store(Entry& e, int i, int j, std::string_view text) {
  SetFieldValue(e.current, e.data.record, i, j, text);
}

// The digits of a typed number too large for a prompt's number: read as a prompt reads it
// (blanks, a sign, digits, a fraction), rounded to a whole number, without sign.
std::string WholeNumberDigits(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  std::string digits;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    if (!digits.empty() || text[i] != '0') digits += text[i];
  if (i + 1 < text.size() && text[i] == '.' && text[i + 1] >= '5' && text[i + 1] <= '9') {
    size_t k = digits.size();
    while (k > 0 && digits[k - 1] == '9') digits[--k] = '0';
    if (k == 0) digits.insert(digits.begin(), '1');
    else ++digits[k - 1];
  }
  return digits.empty() ? "0" : digits;
}

// Edits value j of field i at (row, col) and returns the text to store: a number field's
// text becomes its whole number, digits only, right-aligned, and is shown so.
std::string EditValue(Entry& e, int i, int j, int row, int col) {
  Ui& ui = e.ui;
  const FieldDef& f = e.current.field[i];
  SetColour(ui, Colour(ui, kInputField));
  // A number stands right-aligned in the record; edited with its leading blanks it would
  // fill the field and leave no room for a digit. It is edited bare and aligned again below.
  const std::string_view stored = FieldValue(e.current, e.data.record, i, j);
  std::string text = EditLine(ui, row, col, f.type == kNumber ? Trim(stored) : TrimRight(stored), f.length,
                              Colour(ui, kCursor), Colour(ui, kParentBackground));
  if (f.type == kNumber) {
    const std::string flag = ui.errorFlag;
    ui.errorFlag.clear();
    long long n = TextToNumber(ui, text);
    // A number field may be wider than the numbers a prompt reads (product codes, sums):
    // its digits are kept as typed instead of becoming 0.
    std::string digits = ui.errorFlag.empty() ? std::to_string(n < 0 ? -n : n) : WholeNumberDigits(text);
    ui.errorFlag = flag;
    text = RightAligned(digits, f.length);
    PrintAt(ui, row, col, text);
  }
  return text;
}

Move EditOneRowField(Entry& e, int i) {
  Ui& ui = e.ui;
  const FieldDef& f = e.current.field[i];
  const int row = f.row;
  const int col = f.column + static_cast<int>(f.name.size()) + 1;
  for (;;) {
    std::string text = EditValue(e, i, 1, row, col);
    if (KeyAccepts(ui, false) || KeyIs(ui, "TAB")) {
      Store(e, i, 1, text);
      return Move::Next;
    }
    if (KeyGoesBack(ui)) {
      Store(e, i, 1, text);
      return Move::Back;
    }
    if (KeyIs(ui, "F10")) {
      Store(e, i, 1, text);
      return Move::Finish;
    }
    if (KeyIs(ui, "F1")) {
      Store(e, i, 1, ValueOf(e, e.data.previous, i, 1));
    } else if (KeyIs(ui, "HELP")) {
      ShowEntryHelp(e);
    } else {
      BeepUi(ui);
    }
  }
}

// Rows j ... rows-1 move down by one, the last row's value is lost, row j becomes blank.
void InsertRow(Entry& e, int i, int j, int rows) {
  for (int k = rows; k > j; --k) Store(e, i, k, ValueOf(e, e.data.record, i, k - 1));
  Store(e, i, j, "");
}

// Rows j+1 ... rows move up by one and the last row becomes blank.
void DeleteRow(Entry& e, int i, int j, int rows) {
  for (int k = j; k < rows; ++k) Store(e, i, k, ValueOf(e, e.data.record, i, k + 1));
  Store(e, i, rows, "");
}

Move EditBlockField(Entry& e, int i) {
  Ui& ui = e.ui;
  const FieldDef& f = e.current.field[i];
  const int rows = Repeats(f);
  int j = 1;
  for (;;) {
    std::string text = EditValue(e, i, j, f.row + j, f.column);
    if (KeyAccepts(ui, false)) {
      Store(e, i, j, text);
      if (j >= rows) return Move::Next;
      ++j;
    } else if (KeyIs(ui, "TAB")) {
      Store(e, i, j, text);
      return Move::Next;
    } else if (KeyGoesBack(ui)) {
      Store(e, i, j, text);
      if (j <= 1) return Move::Back;
      --j;
    } else if (KeyIs(ui, "F10")) {
      Store(e, i, j, text);
      return Move::Finish;
    } else if (KeyIs(ui, "F1")) {
      Store(e, i, j, ValueOf(e, e.data.previous, i, j));
    } else if (KeyIs(ui, "F2")) {
      // The typed text is dropped: the row goes as it is stored.
      e.entry.rowClipboard = ValueOf(e, e.data.record, i, j);
      DeleteRow(e, i, j, rows);
      ShowRecord(ui, e.current, e.data.record, e.page);
    } else if (KeyIs(ui, "F3")) {
      Store(e, i, j, text);
      InsertRow(e, i, j, rows);
      Store(e, i, j, e.entry.rowClipboard);
      ShowRecord(ui, e.current, e.data.record, e.page);
    } else if (KeyIs(ui, "F4")) {
      Store(e, i, j, text);
      InsertRow(e, i, j, rows);
      ShowRecord(ui, e.current, e.data.record, e.page);
    } else if (KeyIs(ui, "HELP")) {
      ShowEntryHelp(e);
    } else {
      BeepUi(ui);
    }
  }
}

// The nearest field before i that the user can edit: not hidden and placed on the card
// screen (a field of column 0 is shown nowhere, and going back onto it would only skip
// forward again); 0 when there is none.
int PreviousField(const Entry& e, int i) {
  for (int k = std::min(i, e.count + 1) - 1; k >= 1; --k) {
    const FieldDef& f = e.current.field[k];
    if (f.type != kHidden && f.column != 0) return k;
  }
  return 0;
}

// The page follows the field: back with "↑" onto a field of an earlier page, forward onto a
// field of a later one.
void CheckPage(Entry& e, int i) {
  if (i < 1 || i > e.count) return;
  const int fieldPage = e.current.field[i].page;
  if (KeyIs(e.ui, "↑") && e.page > 1 && fieldPage < e.page) {
    --e.page;
    Redraw(e);
  } else if (e.current.pageCount > e.page && fieldPage > e.page) {
    ++e.page;
    Redraw(e);
  }
}

// The last 50 bytes of the record, as far as the record buffer holds them.
void CoProcessArea(const Entry& e, size_t& from, size_t& to) {
  const int size = static_cast<int>(e.data.record.size());
  const int length = e.current.recordLength;
  from = static_cast<size_t>(std::clamp(length - kCoProcessLength, 0, size));
  to = static_cast<size_t>(std::clamp(length, 0, size));
  if (to < from) to = from;
}

void StoreCoProcess(Entry& e, std::string_view source) {
  size_t from = 0, to = 0;
  CoProcessArea(e, from, to);
  e.data.record.replace(from, to - from, PadToBytes(source, to - from));
}

// The co-process command and the confirmation. True when EditRecord ends (the last key name
// tells how), false when the user goes back to the fields.
bool FinishRecord(Entry& e) {
  Ui& ui = e.ui;
  for (;;) {
    ShowRecord(ui, e.current, e.data.record, e.page);
    Blank(ui, 24, 1, 79);
    Blank(ui, 23, 1, 79);
    if (e.current.coProcess == 1) {
      size_t from = 0, to = 0;
      CoProcessArea(e, from, to);
      std::string answer = TextPrompt(ui, 24, 2, Trim(std::string_view(e.data.record).substr(from, to - from)),
                                      kCoProcessLength, Colour(ui, kCommentTitle), Sjis("起動したいコプロセス"));
      StoreCoProcess(e, answer);
      if (KeyIs(ui, "F1")) {
        StoreCoProcess(e, std::string_view(e.data.previous).substr(from, to - from));
        continue;
      }
      if (KeyIs(ui, "HELP")) {
        ShowHelp(ui, HelpTopic::kCoProcessInput);
        DrawCardScreen(ui, e.current, e.cardName, e.page);
        continue;
      }
      if (KeyIs(ui, "↑")) return false;
    }
    TextPrompt(ui, 24, 40, "", 0, Colour(ui, kCommentTitle), Sjis("確認(ESC.↑"));
    if (Accepted(ui) || KeyIs(ui, "ESC")) return true;
    if (KeyIs(ui, "↑") || KeyIs(ui, "UP")) return false;
    BeepUi(ui);
  }
}

}  // namespace

void EditRecord(Ui& ui, CardDef& current, CardData& data, EntryState& entry, int& page) {
  const int card = ui.env.currentCard;
  Entry e{ui, current, data, entry, page, card >= 1 && card <= kMaxCardsInTable ? ui.env.cardName[card] : std::string(),
          std::clamp(current.fieldCount, 0, kMaxFields)};
  int i = 1;
  for (;;) {
    while (i <= e.count) {
      DrawKeyHelp(ui);
      FieldDef& f = current.field[i];
      Move move = Move::Next;
      if (FieldVisible(f, page)) {
        if (f.repeat == 0) f.repeat = 1;
        move = IsOneRowField(f) ? EditOneRowField(e, i) : EditBlockField(e, i);
      }
      if (move == Move::Finish) break;
      if (move == Move::Back) {
        int k = PreviousField(e, i);
        if (k == 0) return;  // back from the first field: left without accepting
        i = k;
      } else {
        ++i;
      }
      CheckPage(e, i);
    }
    if (FinishRecord(e)) return;
    // Back to the fields: to the last one that can take a value, so that a hidden last
    // field does not lead straight back to the confirmation.
    i = std::max(PreviousField(e, i), 1);
    CheckPage(e, i);
  }
}
