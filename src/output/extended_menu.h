// The extended menu of the card browser: bulk output, purge of deleted records, erasing
// all records, and the frame-lines and show-deleted settings.
#pragma once
#include <cstdint>

#include "output/output_state.h"
#include "store/catalogue.h"
#include "store/data_file.h"
#include "types/card_definition.h"
#include "types/ui.h"

// Needs the card's data file open and the current card definition loaded. The screen is
// cleared on return; the card browser draws its own again.
void ExtendedMenu(Ui& ui, Catalogue& catalogue, CardDef& current, CardData& data, OutputState& output,
                  int& showDeleted);

// Every live record put out in the list mode, in file order; ESC stops between records.
// Returns how many were put out.
int64_t BulkOutput(Ui& ui, Catalogue& catalogue, OutputState& output, CardDef& current, CardData& data);
// The live records, byte for byte and in their order, packed from the first position
// into a new data file that replaces the old one once complete. False when the card was
// left as it was (ESC, a failure).
bool PurgeDeletedRecords(Ui& ui, CardDef& current, CardData& data);
// After "Y": the card without records.
void EraseAllRecords(Ui& ui, const CardDef& current, CardData& data);
