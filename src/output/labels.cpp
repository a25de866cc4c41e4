#include "output/labels.h"

// Placeholders until the label editor and printer are built.
void LabelFormatEditor(Tomosu&, int) {}
void PlaceLabel(Tomosu&) {}
void PrintLabelRow(Tomosu&) {}
void FinishLabels(Tomosu& t) { t.output.printerUsed = false; }
