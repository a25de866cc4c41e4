// The printer sink. TOMOSU_PRINTER names where printed bytes go: a file path (bytes are
// appended) or "|command" (piped; one job runs from its first line to the form feed that
// ends it). Unset, they are appended to TOMOSU.PRN in the current directory.
#pragma once
#include <string>
#include <string_view>

struct Printer {
  std::string target;   // resolved setting, empty until first use
  int fd = -1;          // file target
  int pipeFd = -1;      // command target: the command's input during a job
  int child = -1;       // command target: the command's process during a job
  std::string pending;  // bytes of the job not yet handed over
};

// Each returns 0 or an error code of the error table (24 for a printer that does not
// answer: a command that cannot be started or fails).
int PrinterWriteLine(Printer& p, std::string_view bytes);  // bytes + CR LF
int PrinterFormFeed(Printer& p);                           // form feed; ends the job
int PrinterFlush(Printer& p);                              // hands over what is gathered
int PrinterClose(Printer& p);                              // ends an open job

// The file that printed bytes go to as the setting says (TOMOSU.PRN when unset), as the
// operating system names it; empty when they go to a command.
std::string PrinterFile();
