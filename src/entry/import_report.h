// What an import tells its user: on the screen, the values that did not go in whole, field
// by field (like the mapping of the design conversion), and why a file was refused; for a
// command-line job, the same as lines of text.
#pragma once
#include <string>
#include <vector>

#include "entry/csv_import.h"
#include "types/card_definition.h"
#include "types/ui.h"

// Shows what the records read lost, or that there are none, and asks whether they replace
// the card's records (which the card still holds). True for Y.
bool AskToReplace(Ui& ui, const CardDef& card, const CsvImport& done);
// Shows what the records appended lost, until a key is pressed.
void ShowWhatWasLost(Ui& ui, const CardDef& card, const CsvImport& done);
// Says on row 24 why the file was refused, until a key is pressed.
void SayRefused(Ui& ui, const CsvImport& done);

// For a job (UTF-8): why the file was refused, and one line for each kind of loss with the
// fields it came about in ("2 texts cut to the length of their field (書名 2)").
// `format`: what the input was read as.
std::string RefusalReason(const CsvImport& done, ImportFormat format);
// Worded as what would happen when `nothingStored` (--check, or --strict refusing the file).
std::vector<std::string> LossLines(const CardDef& card, const ImportCounts& counts, bool nothingStored);
