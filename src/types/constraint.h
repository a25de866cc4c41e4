#pragma once
#include <string>

// The constraint: a filter on one field of the current card (memory only).
struct Constraint {
  int type = 0;  // 0 none, 1 match, 2 range
  int field = 0;
  std::string first;   // match text, or upper bound
  std::string second;  // lower bound
};
