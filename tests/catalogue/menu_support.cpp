/*
 * Sets up a main program's state whose two outward calls just record what they were asked, so a
 * test can queue keys, run menu passes and read the lists afterwards.
 */
#include "menu_support.h"

#include "catalogue/tomosu_state.h"
#include "platform/files.h"
#include "toolkit/draw.h"

MenuRun::MenuRun() {
  calls.browse = [this](Tomosu& s) { browsed.push_back(s.ui.env.currentCard); };
  calls.runInPlace = [this](Console&, const std::string& name, const std::vector<std::string>& args) {
    std::vector<std::string> call{name};
    call.insert(call.end(), args.begin(), args.end());
    started.push_back(call);
    return static_cast<int>(kFileNotFound);
  };
}

void MenuRun::Reset(const std::string& keys) {
  ResetUi(t->ui, keys);
  t->pendingDigit = 0;
  browsed.clear();
  started.clear();
  DrawTitleScreen(t->ui);
  DrawCardList(t->ui);
}

void MenuRun::Passes() {
  // A reference, so the loop sees next move on as a pass takes keys.
  const KeySource& k = t->ui.console.keys;
  while (k.next < k.keys.size()) MainMenuPass(*t, calls);
}
