// Which records the bulk jobs work on: the constraint test and the filter over it.
#pragma once
#include <string>

#include "store/data_file.h"
#include "types/card_definition.h"
#include "types/constraint.h"

bool ConstraintTest(const Constraint& c, const CardDef& card, const std::string& record);
// The filter of the card table list, the projection and every bulk job: not empty, not
// deleted unless deleted records are shown, and within the constraint. Works on the record
// buffer of the open card.
bool RecordFilter(const CardData& data, const CardDef& card, const Constraint& c, int showDeleted);
