// What a card directory holds, file by file, and the checks that it reads back as the old
// state or the new one after a failure, a kill or a power cut.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "faults/card_operations.h"

// What a card is to its user: its design (the catalogue record) and its records as they
// read, each deleted one with the first byte a restore would give it (from the side file).
struct CardState {
  std::string design;
  std::string records;
  int recordLength = 0;
  bool operator==(const CardState&) const = default;
};

struct DirectoryState {
  // Every file below the directory by its path there, as bytes; the index files are left
  // out (they are checked by what a search finds), and the moments a document or workbook
  // was made are taken out of its bytes.
  std::map<std::string, std::string> files;
  std::map<int, CardState> cards;  // by slot, each card whose data file is there
  bool operator==(const DirectoryState&) const = default;
};
DirectoryState ReadDirectoryState(const std::string& dir);

// What is wrong with `now` when each of its files must be as in `before` or as in `after`
// (a data file of an operation that appends may also hold the old records and the first of
// the new ones), and no file may be there that neither has; each card's design must go with
// its records (both old or both new) and its side file with them. Empty when all is well.
std::vector<std::string> OldOrNew(const DirectoryState& before, const DirectoryState& now,
                                  const DirectoryState& after, Growth growth);

// What is wrong with the index files of the directory: each card's index must find what a
// freshly built index finds, after the search has brought it up to date as a search does.
std::vector<std::string> StaleIndexes(const std::string& dir);
