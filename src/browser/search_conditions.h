// Search conditions (search mode and index fields, stored in the catalogue record) and the
// constraint (a filter on one field, memory only).
#pragma once
#include <string>

#include "catalogue/tomosu_state.h"

void SearchConditions(Tomosu& t);
// The constraint dialogue on row 24; ui.lastKey tells how it ended ("↑", "UP", "ESC" =
// backed out).
void SetConstraint(Tomosu& t);
// Its window with the current card's field list (the projection draws it again after help).
void DrawConstraintWindow(Tomosu& t);
bool ConstraintTest(const Constraint& c, const CardDef& card, const std::string& record);
// The filter of the card table list, the projection and every bulk job: not empty, not
// deleted unless deleted records are shown, and within the constraint. Works on the record
// buffer of the current card.
bool RecordFilter(const Tomosu& t);
void FieldList(Ui& ui, const CardDef& card, const std::string& cardName);
void OtherFieldList(Ui& ui, const CardDef& other, const std::string& otherName);
