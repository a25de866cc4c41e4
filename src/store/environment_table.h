// The environment table TOMOSU.TBL: reading and writing the settings (types/environment.h).
#pragma once
#include <string>

#include "types/environment.h"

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
