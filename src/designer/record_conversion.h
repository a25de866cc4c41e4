// A saved design that moves the bytes of a card's fields (record length, or the position,
// length or repeat count of a field) would make the records already in its data file read
// shifted. Before such a save the designer converts them into a new file beside the data
// file, shows what goes where and asks whether to keep the conversion; the new records and
// the new design then replace the old ones together (see store/pending_conversion.h).
#pragma once
#include "designer/designer_state.h"

enum class SaveOutcome {
  Saved,    // the definition is in the catalogue (the records converted when asked)
  Refused,  // the save was refused (its message shown): back to the design menu
  Back,     // ESC at the question or during the conversion, or converted records that
            // could not replace the old ones (nothing saved): back to the confirmation
};

// Saves the definition as SaveDefinition does, first converting the records and asking
// about them when the layout of a card with records changed.
SaveOutcome SaveConvertingRecords(Designer& d);

// A design copied from another card or read from a file has no field-table history: its
// fields take their values from the stored fields of the same name.
void FollowFieldsByName(Designer& d);
