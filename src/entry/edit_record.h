// The record entry screen: values typed into the card screen field by field, page by page.
#pragma once
#include "entry/entry_state.h"
#include "store/data_file.h"
#include "types/card_definition.h"
#include "types/ui.h"

// Edits data.record on the card screen of page `page` (the caller has drawn it), starting
// at field 1. ui.lastKey tells how it ended: "RETURN", "↓" or "" (accepted), "ESC", "↑",
// "UP" (left without accepting). Writes nothing to the data file.
void EditRecord(Ui& ui, CardDef& current, CardData& data, EntryState& entry, int& page);
