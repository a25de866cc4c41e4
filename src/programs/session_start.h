// The start both programs make before their own work: the directory through its door
// (locked, made consistent), then the console opened. Before the screen starts, so that a
// second program in the same directory changes nothing, not even the terminal, and a
// directory that cannot be used is said so in the shell.
#pragma once
#include <cerrno>
#include <cstdio>
#include <string>

#include "errors/errors.h"
#include "platform/command_line.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/programs_info.h"
#include "store/card_directory.h"
#include "store/catalogue.h"

// False with a message for the user when the program cannot start.
inline bool StartSession(Catalogue& catalogue, Console& console, const CommandLine& line, std::string& error) {
  // Started at a hand-over: the session's lock comes along on the catalogue descriptor.
  catalogue.file.fd = InheritedLockFd(kCatalogueName);
  DirectoryRequest door;
  door.waitSeconds = line.waitSeconds;
  door.program = ProgramName(line.program);
  if (!OpenCardDirectory(catalogue, door, error)) return false;
  console.lockFd = catalogue.file.fd;
  console.program = door.program;
  return ConsoleOpen(console, line.console, error);
}

// The command line read, and --help or --version answered: -1 when the program goes on,
// else its exit status. As for any other tool, an answer that went nowhere (standard
// output closed, a full disk) is a failure, so a script that asked for it learns so.
inline int AnswerCommandLine(int argc, char** argv, Program program, CommandLine& line,
                             const MissingDescriptors& missing) {
  const int status = AnswerCommandLine(argc, argv, program, line);
  if (status != 0) return status;
  const char* name = ProgramName(program);
  if (missing.output) {
    std::fprintf(stderr, "%s: standard output is closed\n", name);
    return 1;
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "%s: standard output: %s\n", name, ErrorConditionWithCode(ErrnoToCode(errno)).c_str());
    return 1;
  }
  return 0;
}
