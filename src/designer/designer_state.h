// The designer program's state for one design run.
#pragma once
#include <string>
#include <vector>

#include "types/card_definition.h"
#include "store/catalogue.h"
#include "platform/programs.h"
#include "types/ui.h"

struct Designer {
  Ui ui;
  Catalogue catalogue;
  int card = 0;             // n, the card being designed
  CardDef def;              // the card definition being edited
  std::string image;        // the 1024-byte record image last read
  std::string startName;    // card name n at the start of the run
  std::string storedDataFile;
  int currentRow = 1;       // current field row I
  FieldDef clipboard;       // the row deleted last in the field table
  // How TOMOSU is started at the end: RunInPlace, which returns only when it failed. Tests
  // put a stand-in here that returns kOk ("started") so the hand-over can be watched.
  int (*startProgram)(Console&, const std::string&, const std::vector<std::string>&) = RunInPlace;
};
