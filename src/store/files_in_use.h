// The files the system lives on, which an export must never write over: the system's own
// files (catalogue/own_files.h) and every card's data file.
#pragma once
#include <string_view>

#include "catalogue/tomosu_state.h"

bool IsOwnFile(Tomosu& t, std::string_view name);
