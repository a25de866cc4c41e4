// The card browser: all work on one card, from opening its data file to closing it.
#pragma once
#include "state/tomosu_state.h"

// Runs the card browser of the current card (ui.env.currentCard).
void CardBrowser(Tomosu& t);

enum class CardOpening { Open, NotFound, Broken };
// Makes card n the current card and opens its data file, as the card browser does first:
// NotFound when the slot holds no card, Broken when its definition or data file cannot be
// used (the error flag may tell why).
CardOpening OpenCardFiles(Tomosu& t, int n);
