// The main program's state: everything TOMOSU holds for its whole run. The main menu
// owns it and hands each operation below only the parts that operation uses.
#pragma once
#include <string>

#include "browser/browser_state.h"
#include "entry/entry_state.h"
#include "output/output_state.h"
#include "store/catalogue.h"
#include "store/data_file.h"
#include "types/card_definition.h"
#include "types/constraint.h"
#include "types/ui.h"

struct Tomosu {
  Ui ui;
  Catalogue catalogue;
  CardDef current;   // the card of the current slot
  CardDef other;     // child card, or the other card of projection and join
  CardData data;     // the open data file of the current card, with the record buffers
  BrowserState browser;
  Constraint constraint;
  EntryState entry;
  OutputState output;
  std::string startArgument;
  int pendingDigit = 0;
};
