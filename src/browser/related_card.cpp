// The related card lookup: a second data file, the child card's, read one record after the
// other in either direction; each live record whose partner key equals the parent's key is
// shown in the child window until the user goes on, turns back or returns to the parent.
#include "browser/related_card.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "browser/card_browser_run.h"
#include "browser/card_table_list.h"
#include "entry/record_display.h"
#include "errors/errors.h"
#include "platform/console.h"
#include "platform/pace.h"
#include "platform/sjis.h"
#include "store/data_file.h"
#include "toolkit/blanks.h"
#include "toolkit/draw.h"
#include "toolkit/help.h"
#include "toolkit/keys.h"
#include "toolkit/progress_line.h"

namespace {


// A key field the lookup can compare: one of the card's fields, not hidden, with bytes of
// its own. The designer checks the key field but takes the partner key field as typed, and a
// catalogue may come from elsewhere: a field outside the card would compare nothing.
bool UsableKeyField(const CardDef& card, int i) {
  if (i < 1 || i > std::min(card.fieldCount, kMaxFields)) return false;
  return card.field[i].type != kHidden && card.field[i].length > 0;
}

struct Lookup {
  CardData child;            // the child's data file; its record buffer is the lookup's
  ChildPlacement placement;
  std::string_view key;      // the parent's key value, trimmed
  int partner = 0;           // the child's partner key field
  int64_t position = 1;
  int direction = 0;         // 0 forward, 1 reverse
  int page = 1;
  int pages = 1;
  std::string childName;
  std::string forwardWord;
  std::string reverseWord;
};

void DrawChild(Ui& ui, CardDef& other, Lookup& l) {
  DrawChildCardScreen(ui, other, l.childName, l.page, l.placement);
}

bool Matches(const BrowserState& browser, const CardDef& other, const Lookup& l) {
  const CardData& c = l.child;
  if (IsEmpty(c) || (IsDeleted(c) && browser.showDeleted == 0)) return false;
  return TrimBlanks(FieldValue(other, c.record, l.partner, 1)) == l.key;
}

void Advance(Ui& ui, Lookup& l) {
  const int64_t length = l.child.recordLength;
  if (l.direction == 1) {
    if (l.position - length > 0) {
      l.position -= length;
    } else {
      Beep(ui.console);
      l.direction = 0;
    }
  } else {
    l.position += length;
  }
  ShowRecordProgress(ui, l.direction == 0 ? l.forwardWord : l.reverseWord, RecordNumber(l.child, l.position),
                     true);
}

// The help page covers the right half of the screen: the parent's card comes back under
// the child window before it is drawn again.
void RedrawAfterHelp(Ui& ui, CardDef& current, CardData& data, BrowserState& browser, CardDef& other,
                     Lookup& l) {
  const int card = ui.env.currentCard;
  const std::string& name = card >= 1 && card <= kMaxCardsInTable ? ui.env.cardName[card] : l.childName;
  DrawCardScreen(ui, current, name, browser.page);
  ShowRecord(ui, current, data.record, browser.page);
  DrawChild(ui, other, l);
}

// A matching child record shown, and its keys. False when the user goes back to the parent.
bool ShowMatch(Ui& ui, CardDef& current, CardData& data, BrowserState& browser, CardDef& other, Lookup& l) {
  const std::string title = Sjis("RET:検索続行 ESC.親に戻る");
  for (;;) {
    ShowChildRecord(ui, other, l.child.record, l.page, l.placement);
    SingleKeyPrompt(ui, 24, 47, title);
    const bool several = l.pages > 1;
    if (Accepted(ui)) {
      if (l.page < l.pages) {
        ++l.page;
        DrawChild(ui, other, l);
        continue;
      }
      if (l.page != 1) {
        l.page = 1;
        DrawChild(ui, other, l);
      }
      l.direction = 0;
      return true;
    }
    if (KeyIs(ui, "DOWN") || KeyIs(ui, "↑") || KeyIs(ui, "UP")) {
      const bool back = !KeyIs(ui, "DOWN");
      if (several && l.page > 1) {
        l.page = KeyIs(ui, "↑") ? l.page - 1 : 1;
        DrawChild(ui, other, l);
      }
      l.direction = back ? 1 : 0;
      return true;
    }
    if (KeyIs(ui, "ESC")) return false;
    if (KeyIs(ui, "HELP")) {
      ShowHelp(ui, HelpTopic::kRelatedCard);
      RedrawAfterHelp(ui, current, data, browser, other, l);
    } else {
      Beep(ui.console);
    }
  }
}

// Reads the child records one after the other and shows each match, until the end of the
// child file, ESC, or the user goes back to the parent.
void Scan(Ui& ui, CardDef& current, CardData& data, BrowserState& browser, CardDef& other, Lookup& l) {
  for (;;) {
    if (EscPressed(ui.console)) return;
    if (l.position > l.child.length) {
      Beep(ui.console);
      return;
    }
    ReadRecord(ui, l.child, l.position);
    if (Matches(browser, other, l) && !ShowMatch(ui, current, data, browser, other, l)) return;
    Advance(ui, l);
  }
}

// Everything that must hold before the child's data file is opened; a message otherwise.
bool PrepareChild(Ui& ui, Catalogue& catalogue, CardDef& current, CardDef& other, Lookup& l) {
  const int n = current.childCard;
  if (n < 1 || n > kMaxCardsInTable || Trim(ui.env.cardName[n]).empty() ||
      n > CatalogueRecordCount(ui, catalogue)) {
    SingleKeyPrompt(ui, 24, 2, Sjis("子カードが見つかりません"));
    return false;
  }
  const std::string broken = Sjis("子ファイルは破棄されています。");
  ClearErrorFlag(ui);
  CatalogueReadOther(ui, catalogue, n, other);
  // A child definition whose fields lie outside its records is as unreadable as one that
  // cannot be read at all.
  if (ErrorFlagSet(ui) || Trim(other.dataFile).empty() || !CardIsUsable(other)) {
    SingleKeyPrompt(ui, 24, 2, broken);
    return false;
  }
  // The key fields are set in the designer (キー項目番号, 相手キー項目): the message names
  // the one to mend there.
  if (!UsableKeyField(current, current.keyField)) {
    SingleKeyPrompt(ui, 24, 2, Sjis("キー項目番号が正しくありません"));
    return false;
  }
  if (!UsableKeyField(other, current.partnerKeyField)) {
    SingleKeyPrompt(ui, 24, 2, Sjis("相手キー項目が正しくありません"));
    return false;
  }
  l.childName = ui.env.cardName[n];
  l.partner = current.partnerKeyField;
  ClearErrorFlag(ui);
  if (!OpenDataFile(ui, l.child, other)) {
    SingleKeyPrompt(ui, 24, 2, broken);
    return false;
  }
  return true;
}

}  // namespace

void RelatedCardLookup(Ui& ui, Catalogue& catalogue, CardDef& current, CardData& data,
                       BrowserState& browser, CardDef& other) {
  Lookup l;
  // The child's records are read into the previous-record buffer, so that is where the
  // last one read stays.
  std::swap(l.child.record, data.previous);
  std::fill(l.child.record.begin(), l.child.record.end(), ' ');
  if (PrepareChild(ui, catalogue, current, other, l)) {
    l.key = TrimBlanks(FieldValue(current, data.record, current.keyField, 1));
    l.pages = std::max(1, other.pageCount);
    l.forwardWord = Sjis("正方向");
    l.reverseWord = Sjis("逆方向");
    DrawChild(ui, other, l);
    Scan(ui, current, data, browser, other, l);
  }
  CloseDataFile(l.child);
  std::swap(l.child.record, data.previous);
  ClearScreen(ui, Colour(ui, kScreenBackground));
}
