// Projection (射影): the records of a source card copied into a target card field by field
// by name, optionally after erasing the target, within a constraint and in the order of a
// key field. Started by F3 in the main menu; afterwards the target is the current card.
#pragma once
#include <cstdint>

#include "store/catalogue.h"
#include "store/data_file.h"
#include "transfer/field_mapping.h"
#include "transfer/transfer_common.h"
#include "types/card_definition.h"
#include "types/constraint.h"
#include "types/ui.h"

void Projection(Ui& ui, Catalogue& catalogue, CardDef& current, CardDef& other, CardData& data,
                Constraint& constraint, int showDeleted, DrawMenuFrame frame);

// The copy itself in file order, from the open source data into target card n (other):
// each record that passes RecordFilter appended to the target, or with eraseTarget put in
// place of the target's records once the copy is done (a failure then leaves them as they
// were). Only the slots that were there when the copy began are read, so a card copied into
// itself never reads what it appended. Returns the number of records written.
int64_t CopyRecords(Ui& ui, Catalogue& catalogue, CardDef& current, CardDef& other, CardData& data,
                    const Constraint& constraint, int showDeleted, int n, const FieldMapping& mapping,
                    bool eraseTarget = false);
// The same in the order of source field `key` (direction 0 ascending, 1 descending), with
// the sort's counters on row 24 before the copy.
int64_t CopySortedRecords(Ui& ui, Catalogue& catalogue, CardDef& current, CardDef& other, CardData& data,
                          const Constraint& constraint, int showDeleted, int n, const FieldMapping& mapping,
                          int key, int direction, bool eraseTarget = false);
