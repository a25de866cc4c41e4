// What the record entry screen keeps from one record to the next.
#pragma once
#include <string>

struct EntryState {
  std::string rowClipboard;  // the value of the last row deleted with F2
};
