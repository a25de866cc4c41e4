// Reading printed PDF documents back with poppler's tools: the pages as the printer's
// grid holds them, and as `pdftotext -layout` shows them to a person.
#pragma once
#include <string>
#include <vector>

#include "platform/pdf_printout.h"

using Pages = std::vector<std::vector<std::string>>;  // UTF-8 lines of every page

// Standard output of a shell command.
std::string CommandOutput(const std::string& command);
bool HavePoppler();
// The grid a printout of `columns` columns lies on.
PdfGrid GridFor(int columns, const char* paperName = "A4");
// The pages rebuilt from where pdftotext finds every word: its line and column, a
// double-byte character taking two columns. Trailing blanks and the trailing blank lines of
// a page print nothing and are not there.
Pages GridText(const std::string& pdf, const PdfGrid& grid);
// What `pdftotext -layout` gives a person: the words of every line in order, page by page.
// It measures the gaps between words on its own, so blanks are compared as one.
Pages LayoutText(const std::string& pdf);
Pages WordsOnly(const Pages& pages);
int PageCount(const std::string& pdf);
// The pages of a printout of Shift-JIS lines (CR LF, form feeds), as they stand on paper.
Pages PagesOfPrintout(const std::string& bytes);
// Reads a printout back both ways and compares it with the pages expected. On paper a
// full-width blank is two blank columns like any other.
void ExpectPrinted(const std::string& pdf, Pages expected, int columns = 80);
