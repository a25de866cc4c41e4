// A saved design that moves the bytes of a card's fields (record length, or the position,
// length or repeat count of a field) would make the records already in its data file read
// shifted. Before such a save the designer asks whether to convert them: each record is
// rebuilt field by field by name in the new layout, into a new file that replaces the old
// one only when complete.
#pragma once
#include "designer/designer_state.h"

enum class SaveOutcome {
  Saved,    // the definition is in the catalogue (the records converted when asked)
  Refused,  // the save was refused (its message shown): back to the design menu
  Back,     // ESC at the question or during the conversion, or converted records that
            // could not replace the old ones (nothing saved): back to the confirmation
};

// Saves the definition as SaveDefinition does, first asking about and converting the
// records when the layout of a card with records changed; the question stands below the
// card screen of the layout confirmation, showing `page`.
SaveOutcome SaveConvertingRecords(Designer& d, int page);

// Whether the records of `before` must move to be read by `after`: the same data file, a
// different record length or a field whose bytes lie elsewhere.
bool LayoutChanged(const CardDef& before, const CardDef& after);
