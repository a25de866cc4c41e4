// A main program's state for the menu tests, with recorders in place of the card browser
// and of the hand-over to TOMOSOVL.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "catalogue/main_menu.h"
#include "catalogue/tomosu_state.h"
#include "support/test_ui.h"

struct MenuRun {
  std::unique_ptr<Tomosu> t = std::make_unique<Tomosu>();
  std::vector<int> browsed;  // the current card at each call of the card browser
  std::vector<std::vector<std::string>> started;  // program name, then its arguments
  MenuCalls calls;

  MenuRun();
  Ui& ui() { return t->ui; }
  // Fresh keys and settings; the title screen drawn as after start-up.
  void Reset(const std::string& keys);
  // Main menu passes until the keys are used up.
  void Passes();
};
