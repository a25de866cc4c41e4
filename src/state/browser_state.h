// What the card browser keeps while the main program runs.
#pragma once
#include <cstdint>
#include <string>

#include "browser/match.h"
#include "browser/scan_window.h"
#include "entry/record_display.h"
#include "platform/files.h"

// The constraint: a filter on one field of the current card (memory only).
struct Constraint {
  int type = 0;  // 0 none, 1 match, 2 range
  int field = 0;
  std::string first;   // match text, or upper bound
  std::string second;  // lower bound
};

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
