// The related card lookup (F3 on a shown record): the records of the child card whose
// partner key field holds the shown record's key, one after the other in the child card's
// window over the parent's card screen.
#pragma once
#include "browser/browser_state.h"
#include "store/catalogue.h"
#include "store/data_file.h"
#include "types/card_definition.h"
#include "types/ui.h"

// Runs on the record in the record buffer of the card browser's open card. Reads the child
// card into the other card definition; the child records go through the previous-record
// buffer, which holds the last one read afterwards. Ends with a cleared screen: the card
// browser draws its card and the record again.
void RelatedCardLookup(Ui& ui, Catalogue& catalogue, CardDef& current, CardData& data,
                       BrowserState& browser, CardDef& other);
