// The designer program's state for one design run.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "platform/programs.h"
#include "store/catalogue.h"
#include "types/card_definition.h"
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
  // Which field of the stored design each row of the field table came from (0: none, a new
  // row), carried through renames, moves, inserts, deletes and pastes, so that converting the
  // records follows each field by what it is and not by its name or number.
  std::array<int, kMaxFields + 1> origin{};
  int clipboardOrigin = 0;
  // How TOMOSU is started at the end: RunInPlace, which returns only when it failed. Tests
  // put a stand-in here that returns kOk ("started") so the hand-over can be watched.
  int (*startProgram)(Console&, const std::string&, const std::vector<std::string>&) = RunInPlace;
};
