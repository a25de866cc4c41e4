// Search conditions (search mode and index fields, stored in the catalogue record) and the
// constraint (a filter on one field, memory only).
#pragma once
#include <string>

#include "store/catalogue.h"
#include "store/data_file.h"
#include "types/card_definition.h"
#include "types/constraint.h"
#include "types/ui.h"

void SearchConditions(Ui& ui, Catalogue& catalogue, CardDef& current, CardData& data);
// The constraint dialogue on row 24; ui.lastKey tells how it ended ("↑", "UP", "ESC" =
// backed out).
void SetConstraint(Ui& ui, const CardDef& current, Constraint& constraint);
// Its window with the current card's field list (the projection draws it again after help).
void DrawConstraintWindow(Ui& ui, const CardDef& current);
void FieldList(Ui& ui, const CardDef& card, const std::string& cardName);
void OtherFieldList(Ui& ui, const CardDef& other, const std::string& otherName);
