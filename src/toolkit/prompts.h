// Prompt boxes.
#pragma once
#include <cstdint>
#include <string>

#include "types/ui.h"

std::string TextPrompt(Ui& ui, int row, int col, const std::string& initial, int max,
                       int titleColour, const std::string& title);
// A file that was to be written is a card's data file or one the system lives on: beeps,
// names it and waits for a key (a command-line job, where no one answers, leaves the
// telling to its caller). Nothing has been written there.
void SayFileIsTaken(Ui& ui, int row, int col, int titleColour, const std::string& file);
int32_t NumberPrompt(Ui& ui, int row, int col, int defaultValue, int max, int titleColour,
                     const std::string& title);
int32_t NumberField(Ui& ui, int row, int col, int defaultValue, int max, int cursorColour,
                    int eraseColour);
// A typed text read as a number: leading blanks skipped, reading stops at the first
// character that cannot continue it, no number gives 0. Sets the error flag on overflow.
int32_t TextToNumber(Ui& ui, const std::string& text);
