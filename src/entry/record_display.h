// Drawing a card screen and a record's values, match marks and the child card window.
#pragma once
#include <array>
#include <string>

#include "types/card_definition.h"
#include "types/field_marks.h"
#include "types/ui.h"

// Where the child card's own layout (origin row 2, column 2) lands on the screen.
struct ChildPlacement {
  int rowOffset = 0;
  int colOffset = 0;
};

bool FieldVisible(const FieldDef& f, int page);
bool IsOneRowField(const FieldDef& f);

// DrawCardScreen writes 1 over repeat counts of 0 of the fields it draws.
void DrawCardScreen(Ui& ui, CardDef& card, const std::string& cardName, int page);
void ShowRecord(Ui& ui, const CardDef& card, const std::string& record, int page);
void EraseRecord(Ui& ui, const CardDef& card, int page);
void MarkMatchingFields(const CardDef& card, const std::string& record,
                        const std::string& searchText, FieldMarks& marks);
// The same with a search prepared once (PrepareSearch), for scans: nothing is allocated.
struct SearchPattern;
void MarkMatchingFields(const CardDef& card, const std::string& record,
                        const SearchPattern& pattern, FieldMarks& marks);
void DrawMatchBars(Ui& ui, const CardDef& card, const FieldMarks& marks, int page);
void EraseBars(Ui& ui, const CardDef& card, int page);
void DrawChildCardScreen(Ui& ui, CardDef& child, const std::string& childName, int page,
                         ChildPlacement& placement);
void ShowChildRecord(Ui& ui, const CardDef& child, const std::string& record, int page,
                     const ChildPlacement& placement);
