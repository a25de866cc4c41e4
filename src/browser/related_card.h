// The related card lookup (F3 on a shown record): the records of the child card whose
// partner key field holds the shown record's key, one after the other in the child card's
// window over the parent's card screen.
#pragma once
#include "state/tomosu_state.h"

// Runs on the record in the record buffer of the card browser's open card. Reads the child
// card into the other card definition; the child records go through the previous-record
// buffer, which holds the last one read afterwards. Ends with a cleared screen: the card
// browser draws its card and the record again.
void RelatedCardLookup(Tomosu& t);
