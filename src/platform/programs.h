// Other programs: the hand-over between the two programs, and the co-process command.
#pragma once
#include <string>
#include <vector>

#include "platform/console.h"

// The path of a sibling program: beside this program's own executable, else on PATH;
// empty when neither has it.
std::string FindProgram(const std::string& name);

// Replaces this program by `name` (found as FindProgram does) with the given arguments.
// The terminal is restored first and the signals unblocked. Returns only when the program
// could not be started, with an error code of the error table; the console is then taken
// again, ready to go on.
int RunInPlace(Console& c, const std::string& name, const std::vector<std::string>& args);

// Runs a Shift-JIS command line through /bin/sh -c (as UTF-8) on the terminal and waits
// for it to end. The terminal is suspended and taken back afterwards. Returns an error code
// when the shell could not be started; the command's own exit status goes to `status`.
int RunShellCommand(Console& c, const std::string& command, int& status);

// Where the help file and the other program are looked for: the folder of this program.
std::string ProgramDirectory();
// A file that comes with the programs (the help file): beside this program (a build), else
// in ../share/tomosu beside its folder (an installation); empty when neither has it.
std::string FindProgramFile(const std::string& name);
