// The main program's state: everything TOMOSU holds for its whole run.
#pragma once
#include <array>
#include <string>

#include "state/browser_state.h"
#include "state/entry_state.h"
#include "state/output_state.h"
#include "store/data_file.h"
#include "types/card_definition.h"
#include "store/catalogue.h"
#include "store/label_format.h"
#include "platform/printer.h"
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
