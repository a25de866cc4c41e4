// Work on a card from a script, without a terminal and without a key file: an export, an
// import, a printout. They run the operations the screens run, in a console that shows
// nothing and has no keys, and report on standard error.
#pragma once
#include "platform/command_line.h"
#include "platform/files.h"

// The exit status of an import that stored values that did not go in whole (with --check
// or --strict: found them, and changed nothing); standard error says what was lost.
constexpr int kImportLostValues = 4;

// Runs a job in the current directory and returns the exit status: 0 done, 1 an error (a
// message naming the file is on standard error), 2 the directory could not be used (no
// catalogue, another program running there for longer than `waitSeconds`),
// kImportLostValues an import that lost values. The jobs that
// only read share the directory with each other; an import has it alone. A job that would
// read or write a standard descriptor the program was started without (`missing`) fails
// before it enters the directory.
int RunCommandJob(const CommandJob& job, double waitSeconds, const MissingDescriptors& missing);
