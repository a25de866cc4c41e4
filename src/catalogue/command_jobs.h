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
  bool check = false;      // --check: count what an import would store and lose, change nothing
  bool strict = false;     // --strict: refuse an import that would lose anything
  bool dropExtra = false;  // --drop-extra: drop columns whose titles name no field
};

// The exit status of an import that stored (with --check or --strict: found) values that
// did not go in whole: the records are in, and standard error says what was lost.
constexpr int kImportLostValues = 4;

// Finds --export CARD FILE, --import CARD FILE [--replace] [--check] [--strict]
// [--drop-extra] or --print CARD on the command line (kind None when there is none). False with a message when the line is not one of
// those whole.
bool ParseCommandJob(int argc, char** argv, CommandJob& job, std::string& error);

// Runs a job in the current directory and returns the exit status: 0 done, 1 an error (a
// message naming the file is on standard error), 2 the directory could not be used (no
// catalogue, another program running there), kImportLostValues an import that lost values.
int RunCommandJob(const CommandJob& job);
