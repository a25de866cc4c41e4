// The numbered list of a card's 40 field names beside a field-number input.
#pragma once
#include "types/card_definition.h"
#include "types/ui.h"

void DrawFieldList(Ui& ui, const CardDef& card);
