// The files the cards of the catalogue own: their data files and the side files beside them.
#pragma once
#include <string_view>

#include "store/catalogue.h"

// Whether a name is the data file (or its side file) of a card of the catalogue other than
// card `except` (0: of any card): the same file, or the same name but for letter case, so a
// card whose data file does not exist yet still owns its name. The error flag is kept.
bool IsCardDataFile(Ui& ui, Catalogue& cat, std::string_view name, int except = 0);
