// The title screen with the 45 card slots and the main menu of TOMOSU.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "catalogue/tomosu_state.h"

// What the main menu calls outside itself: the card browser and the start of the other
// program. A test puts recorders in their place, since the real hand-over replaces the
// running program.
struct MenuCalls {
  std::function<void(Tomosu&)> browse;
  std::function<int(Console&, const std::string&, const std::vector<std::string>&)> runInPlace;
};
// The card browser and RunInPlace.
MenuCalls DefaultMenuCalls();

// Where the highlight bar of slot n (1-45) lies, in pixels: the box covers the slot's name
// and four columns after it.
struct SlotBox {
  int x1, y1, x2, y2;
};
SlotBox SlotBarBox(int n);
// The highlight bar of slot n in the given colour, in the bar shape of the environment
// table (0 filled box, 1 underline, 2 box outline, anything else nothing).
void DrawSlotBar(Ui& ui, int n, int colour);

// The window "カード一覧" with the program name and version; DrawCardList fills it.
void DrawTitleScreen(Ui& ui);

// One pass of the main menu: the key-help line, the highlight bar, one key and what it
// does. Returns unless the program ends or hands over to TOMOSOVL.
void MainMenuPass(Tomosu& t, const MenuCalls& calls);
// The main menu until the program ends (ESC, RETURN) or hands over (F1, F2).
[[noreturn]] void MainMenu(Tomosu& t, const MenuCalls& calls);

// "終了(CR) 中止(ESC)": returns when the user goes on with the menu, else ends the program
// with status 0.
void AskToEnd(Tomosu& t);
// F1 and F2: the work mode and the current card go to the environment table, then
// TOMOSOVL takes this program's place. Returns only when it could not be started; the
// error flag is then set.
void StartDesignerProgram(Tomosu& t, int workMode, const MenuCalls& calls);
