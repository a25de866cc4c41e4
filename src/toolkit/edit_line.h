// The field line editor, and where long texts are folded.
#pragma once
#include <string>
#include <string_view>

#include "types/ui.h"

std::string EditLine(Ui& ui, int row, int col, const std::string& initial, int max,
                     int cursorColour, int eraseColour);
int FindBreak(std::string_view text, int start, int width);
