// The printer sink. TOMOSU_PRINTER names where printed bytes go: a file path (bytes are
// appended) or "|command" (piped; one job runs from its first line to the form feed that
// ends it). Unset, they are appended to TOMOSU.PRN in the current directory.
// A file name ending in ".pdf", or "pdf|command", takes each printout as a PDF document
// instead (paper of TOMOSU_PAPER), made aside and handed over whole by PrinterClose: the
// file is replaced, or the command gets the document as its input.
#pragma once
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/pdf_printout.h"

struct Printer {
  std::string target;   // resolved setting, empty until first use
  int fd = -1;          // file target
  int pipeFd = -1;      // command target: the command's input during a job
  int child = -1;       // command target: the command's process during a job
  std::string pending;  // bytes of the job not yet handed over
  // A PDF target: the columns of its grid (the printer width of the settings), set by the
  // caller before a printout starts, and the document from its first line to PrinterClose.
  int columns = 80;
  PdfPrintoutPtr pdf;
  File pdfFile;          // where the document is made
  std::string pdfTemp;   // its name beside a file target; empty for a command's document
  int pdfError = 0;      // the printout failed: the rest of it goes nowhere
};

// Each returns 0 or an error code of the error table (24 for a printer that does not
// answer: a command that cannot be started or fails).
int PrinterWriteLine(Printer& p, std::string_view bytes);  // bytes + CR LF
int PrinterFormFeed(Printer& p);                           // form feed; ends the job
int PrinterFlush(Printer& p);                              // hands over what is gathered
int PrinterClose(Printer& p);                              // ends an open job
