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

// The forms an export writes. The screens write CSV, or a workbook to a name ending in
// ".xlsx"; a job for scripts may ask for any.
enum class ExportFormat { Csv, Tsv, JsonLines, Workbook };

struct ExportOptions {
  ExportFormat format = ExportFormat::Csv;
  bool utf8 = false;    // CSV, TSV: UTF-8 instead of Shift-JIS (JSON Lines always are)
  bool mark = false;    // CSV, TSV in UTF-8: a byte-order mark first
  bool header = false;  // CSV, TSV: a first line of the column titles
  bool trim = false;    // CSV, TSV: numbers without their padding blanks (JSON Lines always)
};

// The export of the screens: as the environment sets it (TOMOSU_CSV_ENCODING,
// TOMOSU_CSV_HEADER), a UTF-8 file after a byte-order mark, a workbook by the name.
ExportOptions ScreenExportOptions(const std::string& name);

// F2 on the command screen: asks for the file name and writes the card to it.
void ExportCsv(Ui& ui, Catalogue& catalogue, const CardDef& current, CardData& data);
// Writes every live, non-empty record of the open data file to the file, replacing it; a
// name ending in ".xlsx" gets a workbook instead. ESC stops between records; the file then
// holds the records written so far. The record buffer holds the last record read. False
// when nothing could be written. `written`, when given, gets the number of records.
bool WriteCsv(Ui& ui, Catalogue& catalogue, const CardDef& current, CardData& data, const std::string& name,
              int64_t* written = nullptr);
// The same in the form the options ask for.
bool WriteExport(Ui& ui, Catalogue& catalogue, const CardDef& current, CardData& data, const std::string& name,
                 const ExportOptions& options, int64_t* written = nullptr);
// The lines written in order to a descriptor that may be a pipe (standard output of a
// command-line export); what went out before a failure stays out. Not a workbook.
bool WriteExportStream(Ui& ui, const CardDef& current, CardData& data, int fd, const ExportOptions& options,
                       int64_t* written = nullptr);
