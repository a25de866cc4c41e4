// Search conditions (search mode and index fields, stored in the catalogue record) and the
// constraint (a filter on one field, memory only).
#pragma once
#include <string>

#include "state/tomosu_state.h"

void SearchConditions(Tomosu& t);
// The constraint dialogue on row 24; ui.lastKey tells how it ended ("↑", "UP", "ESC" =
// backed out).
void SetConstraint(Tomosu& t);
// Its window with the current card's field list (the projection draws it again after help).
void DrawConstraintWindow(Tomosu& t);
void FieldList(Ui& ui, const CardDef& card, const std::string& cardName);
void OtherFieldList(Ui& ui, const CardDef& other, const std::string& otherName);
