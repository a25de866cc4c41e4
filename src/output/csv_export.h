// CSV export: every live record of the current card as one line of a comma-separated
// file, the system's interchange and backup format (the import reads it back).
#pragma once
#include <string>
#include <string_view>

#include "state/tomosu_state.h"
#include "store/csv_line.h"

// F2 on the command screen: asks for the file name and writes the card to it.
void ExportCsv(Tomosu& t);
// Writes every live, non-empty record of the open data file to the file, replacing it.
// ESC stops between records; the file then holds the records written so far. The record
// buffer holds the last record read. False when nothing could be written.
bool WriteCsv(Tomosu& t, const std::string& name);
