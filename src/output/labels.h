// Label printing: the label format editor of a card, and the records of list mode 7 put
// together label by label in the line buffers and printed a row of labels at a time.
#pragma once
#include "catalogue/tomosu_state.h"

// Edits and saves the card's label formats; the format chosen stays the current one.
void LabelFormatEditor(Tomosu& t, int card);
// Places the record in the record buffer on the next label of the current row.
void PlaceLabel(Tomosu& t);
// Prints the line buffers as one row of labels; handles the page top and the page end.
void PrintLabelRow(Tomosu& t);
// Ends a printout of labels when the card browser ends.
void FinishLabels(Tomosu& t);
