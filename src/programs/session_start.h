// The start both programs make before their own work: the directory checked and locked,
// then the console opened. Before the screen starts, so that a second program in the same
// directory changes nothing, not even the terminal.
#pragma once
#include <string>

#include "platform/console.h"
#include "store/catalogue.h"
#include "store/environment_table.h"
#include "types/environment.h"

// False with a message for the user when the program cannot start.
inline bool StartSession(Catalogue& catalogue, Console& console, const ConsoleOptions& options,
                         std::string& error) {
  if (!EnvironmentReadable(error)) return false;
  // Started at a hand-over: the session's lock comes along on the catalogue descriptor.
  catalogue.file.fd = InheritedLockFd("TOMOSU.FMR");
  if (!CatalogueLock(catalogue, error)) return false;
  console.lockFd = catalogue.file.fd;
  return ConsoleOpen(console, options, error);
}
