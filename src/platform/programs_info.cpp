/*
 * Answers a request for help or for the version before a program starts its real work, and holds
 * the texts it prints. AnswerCommandLine has the arguments parsed, then either reports a bad one
 * on standard error, prints what was asked on standard output, or tells the caller to go on. The
 * help is put together from fragments: some are shared by both programs, the others come from the
 * Usage record of the program asked about. The fragments lean on each other for headings and blank
 * lines, so their text and the order in which they are printed have to be changed together.
 */
#include "platform/programs_info.h"

#include <cstdio>
#include <string>

namespace {

// A plain C string, because PrintVersion passes it through printf to a %s, which could not take a
// std::string.
constexpr const char* kVersion = "2.21";

// The parts of the help text; the options and the terminal's settings are the same for
// both programs.
constexpr const char* kOptions =
    "Options:\n"
    "  --keys FILE      read the keys from FILE instead of the keyboard\n"
    "  --keys-from N    start with key N+1 of the key file\n"
    "  --headless       draw nothing; print the last screen as text at the end (needs --keys)\n"
    "  -h, --help       print this help and end\n"
    "  --version        print the version and end\n"
    "Options go in any order, as --opt VALUE or --opt=VALUE; -- ends them (a card name or\n"
    "a file that starts with -).\n"
    "\n"
    "Environment:\n";

// The keys of the old keyboard that a PC keyboard lacks, as the key lines on the screens
// name them.
constexpr const char* kKeys =
    "Keys:\n"
    "  End = HELP, Home = CLR, PageDown = ROLL UP, PageUp = ROLL DOWN\n"
    "  F1 ... F10 are f1 ... f10; Alt+1 ... Alt+0 press them too\n"
    "\n";

// Has no heading of its own: it goes on with the list that the last line of kOptions opens with
// "Environment:". The blank line at its end sets off the exit status that follows.
constexpr const char* kTerminalEnvironment =
    "  TOMOSU_FRAMES    ascii or unicode: the glyphs of frames (measured when unset)\n"
    "  TERM, LANG       the terminal type, and a UTF-8 locale for the terminal\n"
    "\n";

// The parts in which the two programs' help differs. PrintUsage hands each member to fputs, which
// must not get a null pointer, so an initializer has to give all three; one left out would be
// null.
struct Usage {
  // Ends with a blank line, since the key list follows it directly.
  const char* head;         // the command line and what the program is
  // Printed right under the "Environment:" line, so it brings no heading, and no blank line at its
  // end either: the terminal's settings continue the same list.
  const char* environment;  // the program's own settings, before the terminal's
  const char* exitStatus;
};

// Neighbouring literals join into one string, and only a comma ends a member. There are two such
// commas inside this initializer, one before TOMOSU_PRINTER and one before "Exit status:". Without
// the first, the settings would become part of the head, the exit status would be printed under
// "Environment:", and exitStatus would be null.
constexpr Usage kTomosuUsage = {
    "Usage: tomosu [OPTION]... [CARD-NAME]\n"
    "  or:  tomosu --export CARD FILE [--format FORM] [--encoding ENC] [--header]\n"
    "                [--bom] [--trim]\n"
    "  or:  tomosu --import CARD FILE [--replace] [--check] [--strict] [--drop-extra]\n"
    "                [--format FORM]\n"
    "  or:  tomosu --print CARD [-] [--mode N] [--encoding ENC]\n"
    "  or:  tomosu --list [--live] [--json]\n"
    "  or:  tomosu --fields CARD [--json]\n"
    "TOMOSU, a card-file database: the card catalogue, the main menu and all work on\n"
    "records of the cards in the current directory. CARD-NAME opens that card at once.\n"
    "\n"
    "Without a terminal, for scripts (CARD is a card name or a slot number 1-45; each\n"
    "takes the directory like the program and reports on standard error):\n"
    "  --export CARD FILE   write the card's live records to FILE (- standard output)\n"
    "  --format FORM        with --export: csv, tsv, jsonl (JSON Lines) or xlsx; else\n"
    "                       by FILE's ending (.tsv, .jsonl, .xlsx), CSV otherwise\n"
    "  --encoding ENC       with --export: shift-jis or utf-8 (CSV, TSV)\n"
    "  --header             with --export: a first line of the column titles (CSV, TSV)\n"
    "  --bom                with --export: a UTF-8 byte-order mark on standard output\n"
    "                       too (a UTF-8 file always starts with one)\n"
    "  --trim               with --export: numbers without their padding blanks\n"
    "  --import CARD FILE   append the records of a CSV, TSV or JSON Lines file or a\n"
    "                       workbook to the card; FILE may be a pipe, - reads standard\n"
    "                       input\n"
    "  --format FORM        with --import: csv, tsv, jsonl or xlsx; else by the content\n"
    "                       (a workbook, or a first { for JSON Lines, one object a line,\n"
    "                       keys the titles)\n"
    "  --replace            with --import: the file's records replace the card's (a\n"
    "                       file that holds no record is refused, the card kept)\n"
    "  --check              with --import: count what would be stored and lost, and\n"
    "                       change nothing\n"
    "  --strict             with --import: change nothing when any value would be lost\n"
    "  --drop-extra         with --import: drop the columns whose titles name no field\n"
    "                       (else such a file is refused)\n"
    "  --print CARD [-]     put out every record in the current list mode, as the\n"
    "                       extended menu's bulk output does; - to standard output\n"
    "  --mode N             with --print: list mode N (1-7) for this job\n"
    "  --encoding ENC       with --print -: utf-8, or shift-jis as the printer takes it\n"
    "  --list               one line per card: slot, name, data file, record slots (the\n"
    "                       file's length over the record length), number of fields\n"
    "  --live               with --list: the live records too (reads the data files)\n"
    "  --fields CARD        one line per field: number, name, type, length, repeat\n"
    "                       count, page (0 in JSON, all in text: every page)\n"
    "  --json               with --list or --fields: a JSON array, an object a line\n"
    "  --wait SECONDS       wait that long for a directory that another program holds\n"
    "                       (the jobs that only read share it; --import has it alone)\n"
    "\n",
    "  TOMOSU_PRINTER   where printouts go: a file path, or |command (default TOMOSU.PRN);\n"
    "                   a file name ending in .pdf, or pdf|command, gets PDF documents\n"
    "  TOMOSU_PAPER     the paper of PDF printouts: A4 (default), B5 or letter\n"
    "  TOMOSU_CSV_ENCODING  UTF-8: the CSV export writes UTF-8 after a byte-order mark\n"
    "                   (default Shift-JIS; --encoding overrides it)\n"
    "  TOMOSU_CSV_HEADER    1: the CSV export starts with a line of the field names\n",
    "Exit status:\n"
    "  0  ended normally (ESC RET, Ctrl+C, Ctrl+E)\n"
    "  1  ended after a fatal error message; a script job failed (the message names the file)\n"
    "  2  could not start (bad option, no terminal, catalogue not usable, directory in use)\n"
    "  3  the key file ran out\n"
    "  4  an import stored values that did not go in whole (cut, marked *, ...; standard\n"
    "     error says which); with --check or --strict: it would, and nothing was changed\n"};

// The exit codes are summed up here a second time, so a change to the meaning of 0 to 3 in the
// text above belongs here too. Code 4 is left out, as it tells of an import, which is a job of
// tomosu.
constexpr Usage kTomosovlUsage = {
    "Usage: tomosovl [OPTION]...\n"
    "TOMOSOVL, the card designer and the environment settings of TOMOSU. It is started by\n"
    "tomosu (main menu f1 and f2) and starts tomosu again when it is done.\n"
    "\n",
    "",
    "Exit status: as tomosu (0 normal end, 1 fatal error, 2 could not start, 3 keys ran out).\n"};

// The order carries the layout: kOptions ends with the "Environment:" heading, so the program's
// settings and then the terminal's must come straight after it. fputs writes the text as it
// stands, so a percent sign added to the help needs no doubling.
void PrintUsage(const Usage& u) {
  for (const char* part : {u.head, kKeys, kOptions, u.environment, kTerminalEnvironment, u.exitStatus})
    std::fputs(part, stdout);
}

}  // namespace

// The argument's type picks the overload: the inner call passes a Usage and so reaches the
// function above, not this one again. Any value other than Tomosovl gets the tomosu text.
void PrintUsage(Program program) { PrintUsage(program == Program::Tomosovl ? kTomosovlUsage : kTomosuUsage); }

// The line ends in "(TOMOSU for Linux) 2.21", after the name of the program that was asked.
void PrintVersion(Program program) {
  std::printf("%s (TOMOSU for Linux) %s\n", ProgramName(program), kVersion);
}

// Returns the exit status to end with, or -1 when nothing was asked and the program should start.
// -1 is none of the codes 0 to 4 in the help, so a caller can tell the two apart; it must test for
// it before using the result as an exit status.
int AnswerCommandLine(int argc, char** argv, Program program, CommandLine& line) {
  const char* name = ProgramName(program);
  std::string error;
  if (!ParseCommandLine(argc, argv, program, line, error)) {
    // Goes to standard error, so a script that reads standard output never takes the message for
    // data. The name stands in it twice, the second time as the command that shows the help.
    std::fprintf(stderr, "%s: %s (see %s --help)\n", name, error.c_str(), name);
    // The code that the exit status text gives for a bad option.
    return 2;
  }
  // Help is tested first: with both flags set, only the help is printed and the result is still 0.
  if (line.help) PrintUsage(program);
  else if (line.version) PrintVersion(program);
  else return -1;
  return 0;
}
