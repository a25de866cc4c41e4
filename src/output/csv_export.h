// CSV export: every live record of the current card as one line of a comma-separated
// file, the system's interchange and backup format (the import reads it back).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "store/catalogue.h"
#include "store/csv_line.h"
#include "store/data_file.h"
#include "types/card_definition.h"
#include "types/ui.h"

// F2 on the command screen: asks for the file name and writes the card to it.
void ExportCsv(Ui& ui, Catalogue& catalogue, const CardDef& current, CardData& data);
// Writes every live, non-empty record of the open data file to the file, replacing it; a
// name ending in ".xlsx" gets a workbook instead. ESC stops between records; the file then
// holds the records written so far. The record buffer holds the last record read. False
// when nothing could be written. `written`, when given, gets the number of records.
bool WriteCsv(Ui& ui, Catalogue& catalogue, const CardDef& current, CardData& data, const std::string& name,
              int64_t* written = nullptr);
// The same CSV lines written in order to a descriptor that may be a pipe (standard output
// of a command-line export); what went out before a failure stays out.
bool WriteCsvStream(Ui& ui, const CardDef& current, CardData& data, int fd, int64_t* written = nullptr);
