// The card table list: the records of the current card as a table, one record a line, from
// which the user picks a record for the card browser to go on from.
#pragma once
#include <cstdint>
#include <string_view>

#include "catalogue/tomosu_state.h"

// Runs the list on the card browser's open card. Leaves t.browser.position at the record
// picked, where the listing stopped, or 1, and ui.lastKey for the card browser: "ESC" means
// back to the command screen.
void CardTableList(Tomosu& t);

// Row 24 while records are read one by one: `word` (may be empty), then n as the screens
// write numbers (a sign or blank, the digits, a blank), then `blanks` more blanks, from
// column 1. Formatted in place: long work calls it once per record.
void ShowRecordProgress(Ui& ui, std::string_view word, int64_t n, bool lineEnd, int blanks = 0);
