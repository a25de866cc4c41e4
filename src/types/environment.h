// The environment table TOMOSU.TBL: settings that outlive a run, and the only channel
// between the two programs.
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

struct Ui;

void SetColourDefaults(Environment& env);
// Reads TOMOSU.TBL into ui.env value by value; what the file does not have keeps its value.
void ReadEnvironment(Ui& ui);
// Writes all 73 lines from ui.env, through a temporary file and a rename. Returns the error
// code (after the error handler had it), kOk when written.
int WriteEnvironment(Ui& ui);

// Whether the table can be read at start: true when it is readable or missing; false, with
// a message for stderr, when it exists but cannot be read (no permission, a directory, not
// a regular file). Starting without it would write an empty table over every card name.
bool EnvironmentReadable(std::string& message);

// The bytes of the table for an environment, and the reading of such bytes; the file
// operations above are these plus the file.
std::string EnvironmentText(const Environment& env);
void ParseEnvironment(Ui& ui, const std::string& text);
