// The answers of both programs to --help and --version, printed to standard output before
// any file or the terminal is touched, and to a command line they do not take.
#pragma once
#include "platform/command_line.h"

void PrintUsage(Program program);
void PrintVersion(Program program);
// Reads the command line into `line`. -1 when the program goes on; otherwise the exit
// status: 0 after the help or the version was printed, 2 after a message on standard
// error for a line the program does not take.
int AnswerCommandLine(int argc, char** argv, Program program, CommandLine& line);
