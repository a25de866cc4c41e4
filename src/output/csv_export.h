// CSV export: every live record of the current card as one line of a comma-separated
// file, the system's interchange and backup format (the import reads it back).
#pragma once
#include <string>
#include <string_view>

#include "store/catalogue.h"
#include "store/data_file.h"
#include "types/card_definition.h"
#include "types/ui.h"
#include "store/csv_line.h"

// F2 on the command screen: asks for the file name and writes the card to it.
void ExportCsv(Ui& ui, Catalogue& catalogue, const CardDef& current, CardData& data);
// Writes every live, non-empty record of the open data file to the file, replacing it.
// ESC stops between records; the file then holds the records written so far. The record
// buffer holds the last record read. False when nothing could be written.
bool WriteCsv(Ui& ui, Catalogue& catalogue, const CardDef& current, CardData& data, const std::string& name);
