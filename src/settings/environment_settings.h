// The environment settings of the designer: colours, bar shape, printer width and the
// wrap-search position.
#pragma once
#include "types/ui.h"

// The menu "環境セット": runs one setting and writes the environment table.
void EnvironmentMenu(Ui& ui);
void EditColours(Ui& ui);
void DrawColourScreen(Ui& ui, int current);
void EditBarShape(Ui& ui);
void EditPrinterWidth(Ui& ui);
void EditWrapPosition(Ui& ui);
