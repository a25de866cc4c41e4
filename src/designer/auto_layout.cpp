// The automatic layout of a card's screen pages, and its confirmation before the save.
// Fields are packed in field order into a window that starts small and grows in steps;
// when even the full window is full the card gets another page, up to nine.
#include <algorithm>
#include <array>

#include "designer/designer.h"
#include "designer/record_conversion.h"
#include "entry/record_display.h"
#include "platform/sjis.h"
#include "toolkit/draw.h"
#include "toolkit/help.h"
#include "toolkit/keys.h"
#include "toolkit/prompts.h"

namespace {

constexpr int kMaxPages = 9;
constexpr int kFirstRow = 4;
constexpr int kFirstColumn = 2;
constexpr int kFrameColour = 3;
constexpr int kFreeRow = 2;  // row use of a row without a field

// The window sizes the layout tries, smallest first: (right-most column, last row).
struct WindowSize {
  int width, height;
};
constexpr std::array<WindowSize, 5> kWindowSizes{{{40, 15}, {50, 17}, {60, 19}, {70, 21}, {80, 22}}};

// For each screen row, the first column after the last field on it plus a gap of 2.
struct RowUse {
  std::array<int, 26> column;  // [1..25]

  void Reset() { column.fill(kFreeRow); }
  int At(int row) const { return row >= 1 && row <= 25 ? column[row] : kFreeRow; }
  // Rows outside the screen are ignored: a damaged repeat count must not reach past it.
  void Set(int from, int to, int value) {
    for (int row = std::max(from, 1); row <= std::min(to, 25); ++row) column[row] = value;
  }
};

enum class PageEnd { AllPlaced, NeedsRoom };

// Lays out one page from field `i` on a cleared screen; `i` is left on the first field that
// did not fit when more room is needed.
PageEnd LayOutPage(Ui& ui, CardDef& card, int page, WindowSize size, RowUse& use, int& i) {
  const int W = size.width, H = size.height;
  int x = kFirstColumn, y = kFirstRow;
  use.Reset();
  ClearScreen(ui, Colour(ui, kScreenBackground));
  for (; i <= kMaxFields; ++i) {
    FieldDef& f = card.field[i];
    if (TrimRight(f.name).empty()) return PageEnd::AllPlaced;
    if (f.type == kHidden) continue;
    const int T = static_cast<int>(f.name.size());
    const int L = f.length;
    if (f.repeat == 0) f.repeat = 1;
    const int k = f.repeat;

    if (T + L <= 78 && T + L > W) return PageEnd::NeedsRoom;
    bool firstOfPage = x <= kFirstColumn && y == kFirstRow;
    if (!firstOfPage && (x + L > W || (k < 2 && x + T + L > W))) {
      y += 2;
      if (y > H) return PageEnd::NeedsRoom;
      x = kFirstColumn;
    }
    // Below the block of a repeated field the row stays taken as far as the block reaches.
    while (use.At(y - 1) > x) {
      ++y;
      x = kFirstColumn;
      if (y > H) return PageEnd::NeedsRoom;
    }
    if (L > 78) x = 1;
    const bool wide = T + L + 1 > 78;
    const bool block = !wide && k > 1;
    if ((wide || block) && y + k > H) return PageEnd::NeedsRoom;

    int height = k;
    int w = DrawTitledFrame(ui, y, x, L, kFrameColour, f.name, height);
    f.column = x;
    f.row = y;
    f.page = page;
    if (wide && k <= 1) use.Set(y, y + 1, 78);
    else if (wide || block) use.Set(y, y + k, x + w + 2);
    else use.Set(y, y, x + w + 2);
    x += w + 2;
  }
  return PageEnd::AllPlaced;
}

void FinishLayout(CardDef& card, int pages, const RowUse& use, int H) {
  card.pageCount = pages;
  if (pages > 1) {
    card.windowRight = 80;
    card.windowBottom = 22;
    return;
  }
  int widest = 1;
  for (int row = 1; row <= H; ++row) widest = std::max(widest, use.At(row));
  card.windowRight = std::min(widest - 2, 80);
  for (int row = H; row >= 1; --row) {
    if (use.At(row) != kFreeRow) {
      card.windowBottom = row;
      break;
    }
  }
}

// Back to the design menu: the layout or the card screen must not show through the
// settings window, which covers only part of the screen.
void ShowSettingsAgain(Designer& d) {
  ClearScreen(d.ui, Colour(d.ui, kScreenBackground));
  DrawSettingsScreen(d);
}

}  // namespace

bool AutoLayout(Designer& d, int& lastPage) {
  Ui& ui = d.ui;
  CardDef& card = d.def;
  for (int i = 1; i <= kMaxFields; ++i) {
    card.field[i].row = 0;
    card.field[i].column = 0;
  }
  int page = 1, first = 1;
  size_t sizeStep = 0;
  RowUse use{};
  for (;;) {
    lastPage = page;
    int i = first;
    WindowSize size = kWindowSizes[sizeStep];
    if (LayOutPage(ui, card, page, size, use, i) == PageEnd::AllPlaced) {
      FinishLayout(card, page, use, size.height);
      return true;
    }
    if (sizeStep + 1 < kWindowSizes.size()) {
      ++sizeStep;
      continue;
    }
    // The full window is full: another page, with the user's consent. Fields from here on
    // have no place yet, whatever a try in a smaller window gave them.
    for (int j = i; j <= kMaxFields; ++j) {
      card.field[j].row = 0;
      card.field[j].column = 0;
    }
    if (page >= kMaxPages) {
      card.pageCount = kMaxPages;
      card.windowRight = 80;
      card.windowBottom = 22;
      return true;
    }
    for (;;) {
      NumberPrompt(ui, 24, 2, 0, 1, 6, Sjis("頁に収まりません。改頁します。(ESC)"));
      if (Accepted(ui)) {
        ++page;
        first = i;
        break;
      }
      if (KeyIs(ui, "↑") || KeyIs(ui, "UP") || KeyIs(ui, "ESC")) return false;
      if (KeyIs(ui, "HELP")) {
        ShowHelp(ui, HelpTopic::kPageLayout);
        break;  // the current page is laid out again
      }
      BeepUi(ui);
    }
  }
}

DesignStep ConfirmLayout(Designer& d) {
  Ui& ui = d.ui;
  for (;;) {
    int lastPage = 1;
    if (!AutoLayout(d, lastPage)) {
      ShowSettingsAgain(d);
      return DesignStep::Menu;
    }
    const std::string name = d.card >= 1 && d.card <= kMaxCards ? ui.env.cardName[d.card] : "";
    DrawCardScreen(ui, d.def, name, lastPage);
    TextPrompt(ui, 24, 2, "Y", 0, Colour(ui, kKeyHelp), Sjis("自動レイアウト確認"));
    // Any character confirms, "N" too: only going back leaves without saving.
    if (Accepted(ui)) {
      if (d.def.coProcess == 1) d.def.recordLength += 50;
      // A refused save has shown its message and the settings screen itself.
      const SaveOutcome saved = SaveConvertingRecords(d);
      if (saved == SaveOutcome::Saved) return DesignStep::Done;
      if (saved == SaveOutcome::Refused) return DesignStep::Menu;
      if (d.def.coProcess == 1) d.def.recordLength -= 50;
      continue;
    }
    if (KeyIs(ui, "↑") || KeyIs(ui, "ESC")) {
      ShowSettingsAgain(d);
      return DesignStep::Menu;
    }
  }
}
