#include "catalogue/startup.h"

#include "catalogue/tomosu_state.h"
#include "output/labels.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "store/catalogue.h"
#include "store/environment_table.h"
#include "toolkit/draw.h"
#include "types/environment.h"

std::string StartArgument(const std::vector<std::string>& words) {
  std::string utf8;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) utf8 += ' ';
    utf8 += words[i];
  }
  std::string sjis;
  // What Shift-JIS cannot hold cannot be in a card name: such an argument names no card
  // (dropping the character could make it name another one).
  if (!Utf8ToSjis(utf8, sjis)) return "";
  std::string out = TrimLeft(sjis);
  // Only single-byte letters: the second byte of a double-byte character may look like one.
  for (size_t i = 0; i < out.size();) {
    size_t len = CharLength(out, i);
    if (len == 1 && out[i] >= 'a' && out[i] <= 'z') out[i] = static_cast<char>(out[i] - 'a' + 'A');
    i += len;
  }
  return out;
}

void StartUp(Tomosu& t, const MenuCalls& calls) {
  Ui& ui = t.ui;
  ClearScreen(ui, Colour(ui, kScreenBackground));
  // The error handler is always in force (errors/): nothing to install.
  ui.env.currentCard = 1;
  ui.env.listMode = 1;
  SetColourDefaults(ui.env);
  ReadEnvironment(ui);
  // A slot number from a damaged table would put the highlight bar beside the slots.
  if (ui.env.currentCard < 1 || ui.env.currentCard > kMaxCards) ui.env.currentCard = 1;
  // The display always has all 25 rows as text: no mode to select.
  ClearLabelBuffer(t.ui, t.output);
  if (ui.env.listMode == 0) ui.env.listMode = 1;
  CatalogueOpen(ui, t.catalogue);
  if (RecoverCardNames(ui, t.catalogue)) WriteEnvironment(ui);

  if (!t.startArgument.empty()) {
    for (int n = 1; n <= kMaxCards; ++n) {
      if (ui.env.cardName[n] != t.startArgument) continue;
      ui.env.currentCard = n;
      calls.browse(t);
      ClearScreen(ui, Colour(ui, kScreenBackground));
      break;
    }
  }
}

void RunTomosu(Tomosu& t, const MenuCalls& calls) {
  StartUp(t, calls);
  DrawTitleScreen(t.ui);
  DrawCardList(t.ui);
  t.pendingDigit = 0;
  MainMenu(t, calls);
}

void RunTomosu(Tomosu& t) { RunTomosu(t, DefaultMenuCalls()); }
