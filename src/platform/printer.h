// The printer sink. TOMOSU_PRINTER names where printed bytes go: a file path (bytes are
// appended) or "|command" (piped; one job runs from its first line to the form feed that
// ends it). Unset, they are appended to TOMOSU.PRN in the current directory.
// A file name ending in ".pdf", or "pdf|command", takes each printout as a PDF document
// instead (paper of TOMOSU_PAPER), made aside and handed over whole by PrinterClose: the
// file is replaced, or the command gets the document as its input.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/pdf_printout.h"

// A PDF printout under way: the document and the file it is made in.
struct PdfJob {
  PdfPrintoutPtr pdf;
  ReplacingFile file;  // a file target's: replaces the target whole at the end
  File pipeFile;       // a command's: read back into the command at the end
  int error = 0;       // the printout failed: the rest of it goes nowhere
};

struct Printer {
  std::string target;   // resolved setting, empty until first use
  int fd = -1;          // file target
  int pipeFd = -1;      // command target: the command's input during a job
  int child = -1;       // command target: the command's process during a job
  std::string pending;  // bytes of the job not yet handed over
  // A PDF target: the columns of its grid (the printer width of the settings), set by the
  // caller before a printout starts, and the printout from its first line to PrinterClose.
  int columns = 80;
  // A job's printout to its standard output: the bytes go to this descriptor as they are,
  // whatever the setting says, the lines of the list file too (-1: none). `utf8`: the text
  // goes out in UTF-8 instead of Shift-JIS.
  int stream = -1;
  bool utf8 = false;
  // A job's printout to a file holds the file, locked against other printouts, from its
  // first line to PrinterClose, form feed and all; the programs let it go after each output
  // (PrinterFlush), and hold it only while that output goes in.
  bool holdFile = false;
  Module pdfRenderer;  // loaded by the first PDF printout, kept for the run
  std::unique_ptr<PdfJob> pdf;
};

// Each returns 0 or an error code of the error table (24 for a printer that does not
// answer: a command that cannot be started or fails).
int PrinterWriteLine(Printer& p, std::string_view bytes);  // bytes + CR LF
int PrinterFormFeed(Printer& p);                           // form feed; ends the job
int PrinterFlush(Printer& p);                              // hands over what is gathered
int PrinterClose(Printer& p);                              // ends an open job

// Where printouts go, as the setting says (TOMOSU.PRN when unset), as the operating system
// names it.
std::string PrinterTarget();
// The file that printed bytes go to as the setting says (TOMOSU.PRN when unset), as the
// operating system names it; empty when they go to a command.
std::string PrinterFile();
