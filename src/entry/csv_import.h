// CSV import: the lines of a CSV file (as the export writes them) become records of the
// current card, after its records or in place of them.
#pragma once
#include <cstdint>
#include <string>

#include "store/catalogue.h"
#include "store/data_file.h"
#include "types/card_definition.h"
#include "types/ui.h"

struct CsvImport {
  bool opened = false;    // the file could be read (else the error flag is set)
  bool complete = false;  // every line was read and stored
  bool changed = false;   // the card's records are not what they were
  int64_t records = 0;    // records stored
  int64_t replaced = 0;   // characters without a Shift-JIS form, stored as "〓"
};

// F3 on the command screen: overwrite or append, the file name, the import, and the card's
// indexes rebuilt to match.
// A card's data file or a file the system lives on is never read as one: its records would
// replace the card's with their own bytes.
void ImportCsv(Ui& ui, Catalogue& catalogue, CardDef& current, CardData& data);
// Reads the file into the open data file of the current card, one record per line, each
// drawn on the card screen. Appending, the records follow the existing ones; replacing,
// they go into a new data file that takes the old one's place only once the whole file
// is in, so the old records stay when anything goes wrong. ESC stops between lines.
CsvImport ReadCsv(Ui& ui, const CardDef& current, CardData& data, const std::string& name,
                  bool replace = false);
