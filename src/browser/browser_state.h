// What the card browser keeps while the main program runs.
#pragma once
#include <cstdint>
#include <string>

#include "platform/files.h"
#include "store/match.h"
#include "store/scan_window.h"
#include "types/constraint.h"
#include "types/field_marks.h"

struct BrowserState {
  std::string searchText;  // kept from one card browser run to the next (CLR)
  SearchPattern pattern;
  int64_t position = 1;
  int direction = 0;       // 0 forward, 1 reverse
  int page = 1;
  int activeIndexField = 0;
  int64_t indexBlock = 1;
  int indexSearchPosition = 1;
  File indexFile;
  FieldMarks marks;
  int showDeleted = 0;     // set in the extended menu; 0 at start
  ScanWindow window;       // the records a forward search reads at once
};
