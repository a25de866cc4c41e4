// The functions of the PDF renderer module: pango lays the lines out, cairo writes the
// document, fontconfig finds the font. The grid, the wrapping of lines and the Shift-JIS
// are the printout's (pdf_printout.cpp); the module only draws UTF-8 text into cells.
#pragma once

#include <sys/types.h>

#include <cstddef>

constexpr int kPdfModuleVersion = 2;
constexpr const char* kPdfModuleFile = "tomosu-pdf.so";
constexpr const char* kPdfModuleWhat = "PDF printer module";
constexpr const char* kPdfModuleEntry = "tomosu_pdf_module";

// Where the grid lies on the page, in points from its top left corner.
struct PdfGrid {
  double left = 0;
  double top = 0;
  double column = 0;  // the width of a column
  double line = 0;    // the height of a line
  int lines = 0;      // lines a page
};

struct PdfDocument;

// The statuses below are 0 when all is well, the errno of a failed write, or -1 when the
// renderer failed (no Japanese monospace font installed, a document cairo could not make).
struct PdfModule {
  int version;  // kPdfModuleVersion
  // A document of `columns` columns a line on paper of width x height points, written to fd
  // through `write` (the program's file layer, a write(2) in its effect) as it is made; fd
  // stays the caller's. The document is made even on failure: free it.
  int (*start)(PdfDocument** doc, ssize_t (*write)(int fd, const void* bytes, size_t n), int fd, int columns,
               double width, double height, PdfGrid* grid);
  // One line of text at a row of the page, its first character in grid column `column`;
  // columnAt[i] is the column (counted from `column`) of the character byte i belongs to,
  // columnAt[length] the column after the last.
  void (*draw)(PdfDocument* doc, int row, int column, const char* utf8, int length, const int* columnAt);
  void (*showPage)(PdfDocument* doc);
  int (*status)(PdfDocument* doc);
  // Ends the document and writes its last bytes.
  int (*finish)(PdfDocument* doc);
  void (*free)(PdfDocument* doc);
};

// The module's entry: its PdfModule, as the untyped pointer LoadModule calls it for.
extern "C" const void* tomosu_pdf_module();
