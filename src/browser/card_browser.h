// The card browser: all work on one card, from opening its data file to closing it.
#pragma once
#include "browser/browser_state.h"
#include "entry/entry_state.h"
#include "output/output_state.h"
#include "store/catalogue.h"
#include "store/data_file.h"
#include "types/card_definition.h"
#include "types/constraint.h"
#include "types/ui.h"

// Runs the card browser of the current card (ui.env.currentCard).
void CardBrowser(Ui& ui, Catalogue& catalogue, CardDef& current, CardDef& other, CardData& data,
                 BrowserState& browser, Constraint& constraint, EntryState& entry, OutputState& output);

enum class CardOpening { Open, NotFound, Broken };
// Makes card n the current card and opens its data file, as the card browser does first:
// NotFound when the slot holds no card, Broken when its definition or data file cannot be
// used (the error flag may tell why). `toRead`: for a job that only reads, opened for
// reading (OpenDataFileToRead).
CardOpening OpenCardFiles(Ui& ui, Catalogue& catalogue, CardDef& current, CardData& data, int n,
                          bool toRead = false);
