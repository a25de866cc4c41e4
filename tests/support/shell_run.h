// The forms for scripts run as a script runs them: a shell command line in the current
// directory, with no terminal and no standard input.
#pragma once
#include <string>

struct Outcome {
  int status = -1;
  std::string out;     // standard output
  std::string errors;  // standard error
};

// Runs a command line through bash (with pipefail); "tomosu" in it is the built program.
Outcome Shell(const std::string& line);
