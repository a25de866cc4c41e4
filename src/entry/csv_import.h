// CSV import: the rows of a CSV file or a workbook become records of the current card,
// after its records or in place of them (import_records.h says how each value is stored
// and what is counted as lost).
#pragma once
#include <cstdint>
#include <string>

#include "entry/import_records.h"
#include "store/catalogue.h"
#include "store/data_file.h"
#include "types/card_definition.h"
#include "types/ui.h"

// What the input is read as: as the screens read it (a CSV text, or a workbook, by its
// content), by its content with JSON Lines too (a job without --format), or as one form.
enum class ImportFormat { CsvOrWorkbook, ByContent, Csv, Tsv, JsonLines, Workbook };

struct ImportOptions {
  ImportFormat format = ImportFormat::CsvOrWorkbook;
  bool replace = false;    // the file's records take the place of the card's
  bool check = false;      // read the whole file and count, change nothing
  bool strict = false;     // change nothing when anything would be lost
  bool dropExtra = false;  // drop the columns whose titles name no field instead of refusing
  bool pipes = false;      // the name may be a pipe, and "-" is standard input (a job)
  bool ask = false;        // on the screen: ask before replacing the records with losses or none
};

struct CsvImport {
  bool opened = false;    // the file could be read (else the error flag is set)
  bool complete = false;  // every row was read and taken
  bool changed = false;   // the card's records are not what they were
  bool kept = false;      // asked, the user kept the card's records
  bool titled = false;    // the columns went by the titles of the first row
  bool cardFailed = false;  // the failure was the card's: its data file could not take the records
  Refusal refusal = Refusal::None;  // the file was refused, nothing changed
  std::string names;      // the titles a refusal is about (Shift-JIS)
  ImportCounts counts;
};

// F3 on the command screen: overwrite or append, the file name, the import, and the card's
// indexes rebuilt to match.
// A card's data file or a file the system lives on is never read as one: its records would
// replace the card's with their own bytes.
void ImportCsv(Ui& ui, Catalogue& catalogue, CardDef& current, CardData& data);
// Reads the file into the open data file of the current card, one record per row, each
// drawn on the card screen. Appending, the records follow the existing ones; replacing,
// they go into a new data file that takes the old one's place only once the whole file
// is in, so the old records stay when anything goes wrong. ESC stops between rows. A file
// without a single record never replaces the card's records unasked: asking, the user
// says; otherwise it is refused (Refusal::NoRecords).
CsvImport ReadCsv(Ui& ui, const CardDef& current, CardData& data, const std::string& name,
                  const ImportOptions& options);
// For a job: what an append that failed kept of its file (the records stay in the card), so
// that a script does not take it for an import that stored nothing and import them again.
std::string StoredBeforeFailure(int64_t records, const std::string& file);
