// The start both programs make before their own work: the directory through its door
// (locked, made consistent), then the console opened. Before the screen starts, so that a
// second program in the same directory changes nothing, not even the terminal, and a
// directory that cannot be used is said so in the shell.
#pragma once
#include <string>

#include "platform/command_line.h"
#include "platform/console.h"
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
