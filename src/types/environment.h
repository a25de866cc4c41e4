// The settings of the environment table TOMOSU.TBL: what outlives a run, and the only
// channel between the two programs.
#pragma once
#include <array>
#include <string>

constexpr int kColourValues = 20;  // roles 1-17 and three further values kept as read
constexpr int kMaxCardsInTable = 45;

struct Environment {
  std::array<int, kColourValues + 1> colour{};  // [1..20]
  std::array<std::string, kMaxCardsInTable + 1> cardName{};  // [1..45], Shift-JIS
  int barShape = 0;
  int currentCard = 1;
  int listMode = 1;
  int workMode = 0;
  int printerWidth = 0;
  int wrapPosition = 0;
  int frameLines = 0;
};
