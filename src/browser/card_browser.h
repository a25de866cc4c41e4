// The card browser: all work on one card, from opening its data file to closing it.
#pragma once
#include "state/tomosu_state.h"

// Runs the card browser of the current card (ui.env.currentCard).
void CardBrowser(Tomosu& t);
