// A printout rendered as a PDF document on the printer's character grid: a fixed number of
// columns a line (a double-byte character takes two, as on the old printer), as many lines
// a page as the paper holds, a form feed starting a new page. The lines are Shift-JIS.
#pragma once
#include <memory>
#include <string_view>

#include "platform/module.h"
#include "platform/pdf_module.h"

struct PdfPrintout;
struct PdfPrintoutFree {
  void operator()(PdfPrintout* pdf) const;
};
using PdfPrintoutPtr = std::unique_ptr<PdfPrintout, PdfPrintoutFree>;

struct PaperSize {
  double width = 0;  // points
  double height = 0;
};

// The paper a TOMOSU_PAPER value names (A4, B5 or letter, in any letter case; empty is A4).
// False for a name it does not know.
bool PaperNamed(std::string_view name, PaperSize& paper);

// Starts a document of `columns` columns a line, written to fd as it is made (fd stays the
// caller's), by the renderer module, loaded into `renderer` if it is not yet. 0, or an
// error code of the error table: a renderer that cannot be loaded, or no Japanese monospace
// font installed, is the printer error. `renderer` must outlive the printout.
int PdfStart(PdfPrintoutPtr& pdf, Module& renderer, int fd, int columns, PaperSize paper);
// The same with a renderer of the printout's own.
int PdfStart(PdfPrintoutPtr& pdf, int fd, int columns, PaperSize paper);
// One line of the printout; a line longer than the grid goes on on the next one, as the
// printer's carriage would. 0 or the error code of a failed write.
int PdfLine(PdfPrintout& pdf, std::string_view sjis);
// Ends the page, when anything stands on it.
void PdfFormFeed(PdfPrintout& pdf);
// Ends the document and writes its last bytes. 0 or an error code; `printed` says whether
// anything but blanks stood in it (a document of nothing is not worth handing over).
int PdfFinish(PdfPrintout& pdf, bool& printed);

// Where the grid lies on the page.
PdfGrid PdfGridOf(const PdfPrintout& pdf);
