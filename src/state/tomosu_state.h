// The main program's state: everything TOMOSU holds for its whole run.
#pragma once
#include <array>
#include <string>

#include "state/browser_state.h"
#include "state/entry_state.h"
#include "store/data_file.h"
#include "types/card_definition.h"
#include "store/catalogue.h"
#include "store/label_format.h"
#include "platform/printer.h"
#include "types/ui.h"

// The label print buffer: the 20 lines of the label being put together; cleared at start-up
// to blank lines one byte narrower than the printer.
struct LabelBuffer {
  std::array<std::string, 21> line{};  // [1..20]
};

struct OutputState {
  LabelBuffer labels;
  bool printerUsed = false;
  int labelCounter1 = 0;  // label column counter: labels placed in the current row
  int labelCounter2 = 0;  // label row counter: the row of the page being printed, 0 = none
  // The label format in memory (labels across: labelFormat.format.layout[kLabelsAcross],
  // current after PlaceLabel) and the current format number.
  LabelFormatState labelFormat;
  Printer printer;
};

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
