// The help viewer: one page of TOMOSU.HLP, looked up in the current directory and then
// beside the program.
#pragma once
#include "types/ui.h"

void ShowHelp(Ui& ui, int topic);
