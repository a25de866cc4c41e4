// The designer program's state for one design run.
#pragma once
#include <string>

#include "catalogue/card_definition.h"
#include "catalogue/catalogue.h"
#include "toolkit/ui.h"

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
};
