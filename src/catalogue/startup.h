// The start of TOMOSU: settings, catalogue, the card named on the command line, then the
// main menu.
#pragma once
#include <string>
#include <vector>

#include "catalogue/main_menu.h"
#include "catalogue/tomosu_state.h"

// The start-up argument from the words of the command line that are not console options:
// joined with blanks, as Shift-JIS (characters it cannot hold are dropped), leading blanks
// removed and single-byte a-z in upper case. Double-byte characters and trailing blanks
// stay as they are.
std::string StartArgument(const std::vector<std::string>& words);

// Everything before the title screen: colours and environment table, label print buffer,
// catalogue, and the card browser of the card named by the start-up argument.
void StartUp(Tomosu& t, const MenuCalls& calls);

// StartUp, the title screen and the main menu, until the program ends or hands over.
[[noreturn]] void RunTomosu(Tomosu& t, const MenuCalls& calls);
[[noreturn]] void RunTomosu(Tomosu& t);
