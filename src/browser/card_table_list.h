// The card table list: the records of the current card as a table, one record a line, from
// which the user picks a record for the card browser to go on from.
#pragma once
#include <cstdint>
#include <string_view>

#include "browser/browser_state.h"
#include "store/data_file.h"
#include "types/card_definition.h"
#include "types/constraint.h"
#include "types/ui.h"

// Runs the list on the card browser's open card. Leaves browser.position at the record
// picked, where the listing stopped, or 1, and ui.lastKey for the card browser: "ESC" means
// back to the command screen.
void CardTableList(Ui& ui, const CardDef& current, CardData& data, Constraint& constraint,
                   BrowserState& browser);
