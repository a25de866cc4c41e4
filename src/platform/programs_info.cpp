#include "platform/programs_info.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char* kVersion = "2.21";

// The parts of the help text; the options and the terminal's settings are the same for
// both programs.
constexpr const char* kOptions =
    "Options:\n"
    "  --keys FILE      read the keys from FILE instead of the keyboard\n"
    "  --keys-from N    start with key N+1 of the key file\n"
    "  --headless       draw nothing; print the last screen as text at the end (needs --keys)\n"
    "  --help           print this help and end\n"
    "  --version        print the version and end\n"
    "\n"
    "Environment:\n";

// The keys of the old keyboard that a PC keyboard lacks, as the key lines on the screens
// name them.
constexpr const char* kKeys =
    "Keys:\n"
    "  End = HELP, Home = CLR, PageDown = ROLL UP, PageUp = ROLL DOWN\n"
    "  F1 ... F10 are f1 ... f10; Alt+1 ... Alt+0 press them too\n"
    "\n";

constexpr const char* kTerminalEnvironment =
    "  TOMOSU_FRAMES    ascii or unicode: the glyphs of frames (measured when unset)\n"
    "  TERM, LANG       the terminal type, and a UTF-8 locale for the terminal\n"
    "\n";

struct Usage {
  const char* head;         // the command line and what the program is
  const char* environment;  // the program's own settings, before the terminal's
  const char* exitStatus;
};

constexpr Usage kTomosuUsage = {
    "Usage: tomosu [OPTION]... [CARD-NAME]\n"
    "  or:  tomosu --export CARD FILE\n"
    "  or:  tomosu --import CARD FILE [--replace] [--check] [--strict] [--drop-extra]\n"
    "  or:  tomosu --print CARD\n"
    "TOMOSU, a card-file database: the card catalogue, the main menu and all work on\n"
    "records of the cards in the current directory. CARD-NAME opens that card at once.\n"
    "\n"
    "Without a terminal, for scripts (CARD is a card name or a slot number 1-45; each\n"
    "takes the directory like the program and reports on standard error):\n"
    "  --export CARD FILE   write the card's records as CSV, as a workbook when FILE\n"
    "                       ends in .xlsx, to standard output when FILE is -\n"
    "  --import CARD FILE   append the records of a CSV file to the card; FILE may be\n"
    "                       a pipe, - reads standard input\n"
    "  --replace            with --import: the file's records replace the card's\n"
    "  --check              with --import: count what would be stored and lost, and\n"
    "                       change nothing\n"
    "  --strict             with --import: change nothing when any value would be lost\n"
    "  --drop-extra         with --import: drop the columns whose titles name no field\n"
    "                       (else such a file is refused)\n"
    "  --print CARD         put out every record in the current list mode, as the\n"
    "                       extended menu's bulk output does\n"
    "\n",
    "  TOMOSU_PRINTER   where printouts go: a file path, or |command (default TOMOSU.PRN);\n"
    "                   a file name ending in .pdf, or pdf|command, gets PDF documents\n"
    "  TOMOSU_PAPER     the paper of PDF printouts: A4 (default), B5 or letter\n"
    "  TOMOSU_CSV_ENCODING  UTF-8: the CSV export writes UTF-8 after a byte-order mark\n"
    "                   (default Shift-JIS)\n"
    "  TOMOSU_CSV_HEADER    1: the CSV export starts with a line of the field names\n",
    "Exit status:\n"
    "  0  ended normally (ESC RET, Ctrl+C, Ctrl+E)\n"
    "  1  ended after a fatal error message; a script job failed (the message names the file)\n"
    "  2  could not start (bad option, no terminal, catalogue not usable, directory in use)\n"
    "  3  the key file ran out\n"
    "  4  an import stored values that did not go in whole (cut, marked *, ...; standard\n"
    "     error says which); with --check or --strict: it would, and nothing was changed\n"};

constexpr Usage kTomosovlUsage = {
    "Usage: tomosovl [OPTION]...\n"
    "TOMOSOVL, the card designer and the environment settings of TOMOSU. It is started by\n"
    "tomosu (main menu f1 and f2) and starts tomosu again when it is done.\n"
    "\n",
    "",
    "Exit status: as tomosu (0 normal end, 1 fatal error, 2 could not start, 3 keys ran out).\n"};

void PrintUsage(const Usage& u) {
  for (const char* part : {u.head, kKeys, kOptions, u.environment, kTerminalEnvironment, u.exitStatus})
    std::fputs(part, stdout);
}

}  // namespace

bool AnswerInfoOption(int argc, char** argv, const char* program) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--keys" || a == "--keys-from") {
      ++i;  // a value, not an option
      continue;
    }
    if (a == "--help") {
      PrintUsage(std::strcmp(program, "tomosovl") == 0 ? kTomosovlUsage : kTomosuUsage);
      return true;
    }
    if (a == "--version") {
      std::printf("%s (TOMOSU for Linux) %s\n", program, kVersion);
      return true;
    }
  }
  return false;
}
