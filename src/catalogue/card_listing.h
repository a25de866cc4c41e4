// The catalogue as a script asks for it: one line per card (tomosu --list) or per field of
// a card (tomosu --fields), as aligned text for a person or as JSON for a program.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "store/catalogue.h"
#include "types/card_definition.h"
#include "types/ui.h"

struct CardEntry {
  int slot = 0;
  std::string name;      // UTF-8, without padding
  std::string dataFile;  // UTF-8, without padding
  bool usable = false;   // a definition the jobs can work with, on a data file they may read
  int64_t recordSlots = 0;  // the data file's length over the record length
  int fields = 0;
  int64_t live = -1;  // records neither deleted nor blank; -1 when not counted
};

// Every card of the catalogue, in slot order. With `live` each data file is read through
// to count its live records. False when a data file could not be read (error flag set),
// that card's entry last.
bool ListCards(Ui& ui, Catalogue& catalogue, bool live, std::vector<CardEntry>& cards);

std::string CardListText(const std::vector<CardEntry>& cards, bool live);
std::string CardListJson(const std::vector<CardEntry>& cards, bool live);
std::string FieldListText(const CardDef& card);
std::string FieldListJson(const CardDef& card);
