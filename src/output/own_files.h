// The files the system lives on, which an export must never write over: the catalogue,
// the environment table, the help, the label formats, and every card's data file with its
// side file and indexes.
#pragma once
#include <string_view>

#include "catalogue/tomosu_state.h"

bool IsOwnFile(Tomosu& t, std::string_view name);
