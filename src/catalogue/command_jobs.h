// Work on a card from a script, without a terminal and without a key file: an export, an
// import, a printout. They run the operations the screens run, in a console that shows
// nothing and has no keys, and report on standard error.
#pragma once
#include <string>

struct CommandJob {
  enum class Kind { None, Export, Import, Print };
  Kind kind = Kind::None;
  std::string card;  // a card name as on the command line, or a slot number
  std::string file;  // the file to write or read; "-" exports to standard output
  bool replace = false;
};

// Finds --export CARD FILE, --import CARD FILE [--replace] or --print CARD on the command
// line (kind None when there is none). False with a message when the line is not one of
// those whole.
bool ParseCommandJob(int argc, char** argv, CommandJob& job, std::string& error);

// Runs a job in the current directory and returns the exit status: 0 done, 1 an error (a
// message naming the file is on standard error), 2 the directory could not be used (no
// catalogue, another program running there).
int RunCommandJob(const CommandJob& job);
