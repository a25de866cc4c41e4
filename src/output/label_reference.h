// The reference file of label formats: one format written to, or read from, a file the
// user names (default SYOSHIKI.SAV), so that a format made for one card serves another.
#pragma once
#include "store/catalogue.h"
#include "store/data_file.h"
#include "store/label_format.h"
#include "types/ui.h"

// Both ask for the file name. They end with an empty last key name when the format went
// out or came in, "ESC" or "HELP" when the user left the prompt that way, and "ERR" (after
// a beep) when the file could not be used; the format in memory is then unchanged.
void WriteReference(Ui& ui, Catalogue& catalogue, const CardData& data, LabelFormatState& labelFormat);
void ReadReference(Ui& ui, LabelFormatState& labelFormat);
