// The files the system lives on, which an export must never write over: the system's own
// files (store/own_files.h) and every card's data file.
#pragma once
#include <string_view>

#include "store/catalogue.h"
#include "store/data_file.h"
#include "types/ui.h"

// The open card's data file (`data`) and its side file count as well.
bool IsOwnFile(Ui& ui, Catalogue& cat, const CardData& data, std::string_view name);
