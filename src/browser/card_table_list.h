// The card table list: the records of the current card as a table, one record a line, from
// which the user picks a record for the card browser to go on from.
#pragma once
#include <cstdint>
#include <string_view>

#include "state/tomosu_state.h"

// Runs the list on the card browser's open card. Leaves t.browser.position at the record
// picked, where the listing stopped, or 1, and ui.lastKey for the card browser: "ESC" means
// back to the command screen.
void CardTableList(Tomosu& t);
