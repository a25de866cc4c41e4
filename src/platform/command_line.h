// The command line of both programs, read by one parser as GNU tools read theirs: options
// in any order, --opt=value or --opt value, -- ends the options, an unknown option is an
// error. It only reads the words: nothing here touches a file or the terminal.
#pragma once
#include <string>
#include <vector>

#include "platform/console.h"

enum class Program { Tomosu, Tomosovl };
// The program's own name, which its messages start with.
const char* ProgramName(Program program);

// A job for scripts: work on one card without a terminal and without keys.
struct CommandJob {
  enum class Kind { None, Export, Import, Print, List, Fields };
  Kind kind = Kind::None;
  std::string card;  // a card name as on the command line, or a slot number
  std::string file;  // the file to write or read; "-" standard output (export, printout)
  bool replace = false;  // --import: the file's records replace the card's
  bool check = false;      // --import: count what would be stored and lost, change nothing
  bool strict = false;     // --import: change nothing when any value would be lost
  bool dropExtra = false;  // --import: drop the columns whose titles name no field
  bool json = false;     // --list, --fields: JSON instead of aligned text
  bool live = false;     // --list: count the live records too
  // --export, --import: "csv", "tsv", "jsonl" or "xlsx". Without --format an export takes
  // it from the file name's ending (CSV otherwise); an import ("") from the content.
  std::string format;
  // --export: "shift-jis" or "utf-8"; "" as TOMOSU_CSV_ENCODING sets it. --print to
  // standard output: "utf-8", or Shift-JIS as the printer takes it.
  std::string encoding;
  bool header = false;  // --export: a first line of the column titles (else as TOMOSU_CSV_HEADER)
  bool bom = false;     // --export: a UTF-8 byte-order mark, to standard output too
  bool trim = false;    // --export: numbers without their padding blanks
  int mode = 0;         // --print: the list mode 1-7 (0: the environment table's)
};

struct CommandLine {
  Program program = Program::Tomosu;  // whose command line it is
  bool help = false;     // -h, --help
  bool version = false;  // --version
  ConsoleOptions console;
  CommandJob job;
  // --wait SECONDS: how long the program or job waits for a directory another one holds
  // (0: it ends at once).
  double waitSeconds = 0;
  // tomosu without a job: the words of a card name to open at start.
  std::vector<std::string> words;
};

// False with a message (without the program's name) when the line is not one the program
// takes.
bool ParseCommandLine(int argc, const char* const* argv, Program program, CommandLine& line, std::string& error);
