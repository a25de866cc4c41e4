#include "platform/pdf_printout.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "platform/file_calls.h"
#include "platform/files.h"
#include "platform/sjis.h"

struct PdfPrintout {
  Module ownRenderer;  // when the caller keeps none
  const PdfModule* renderer = nullptr;
  PdfDocument* document = nullptr;
  PdfGrid grid;
  int columns = 80;
  int row = 0;  // lines on the current page
  bool printed = false;
  // One line at a time: its UTF-8 text and the grid column each of its bytes starts at.
  std::string text;
  std::vector<int> columnAt;
};

void PdfPrintoutFree::operator()(PdfPrintout* pdf) const {
  if (!pdf) return;
  if (pdf->document) pdf->renderer->free(pdf->document);
  delete pdf;
}

namespace {

// What the renderer reports, as the error table has it: a failed write is the file's
// error, anything else the renderer could not do the printer's.
int CodeOf(int status) {
  if (status == 0) return kOk;
  return status > 0 ? ErrnoToCode(status) : kPrinterTimeout;
}

int Status(PdfPrintout& pdf) { return CodeOf(pdf.renderer->status(pdf.document)); }

// The UTF-8 text of one grid line and the column of every character in it. Control bytes
// show as blanks and bytes that map to nothing as '?', but every character keeps the
// columns its bytes take, so what follows it stays in its column.
void Convert(PdfPrintout& pdf, std::string_view sjis) {
  pdf.text.clear();
  pdf.columnAt.clear();
  int column = 0;
  for (size_t i = 0; i < sjis.size();) {
    const size_t n = CharLength(sjis, i);
    const auto lead = static_cast<unsigned char>(sjis[i]);
    char32_t cp = n == 2 ? SjisToCodePoint(lead, static_cast<unsigned char>(sjis[i + 1])) : SjisByteToCodePoint(lead);
    if (cp < 0x20 || cp == 0x7F) cp = cp == 0 && lead != 0 ? U'?' : U' ';
    AppendUtf8(pdf.text, cp);
    pdf.columnAt.resize(pdf.text.size(), column);
    column += static_cast<int>(n);
    i += n;
  }
  pdf.columnAt.push_back(column);
}

void DrawLine(PdfPrintout& pdf, std::string_view sjis) {
  // Blanks print nothing: a line of them only moves the paper on.
  while (!sjis.empty() && sjis.back() == ' ') sjis.remove_suffix(1);
  size_t lead = 0;
  while (lead < sjis.size() && sjis[lead] == ' ') ++lead;
  if (lead == sjis.size()) return;
  Convert(pdf, sjis.substr(lead));
  pdf.printed = true;
  pdf.renderer->draw(pdf.document, pdf.row, static_cast<int>(lead), pdf.text.data(), static_cast<int>(pdf.text.size()),
                     pdf.columnAt.data());
}

int NextRow(PdfPrintout& pdf) {
  if (pdf.row < pdf.grid.lines) return kOk;
  pdf.renderer->showPage(pdf.document);
  pdf.row = 0;
  return Status(pdf);
}

}  // namespace

bool PaperNamed(std::string_view name, PaperSize& paper) {
  auto is = [&](std::string_view want) {
    if (name.size() != want.size()) return false;
    for (size_t i = 0; i < name.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(name[i])) != want[i]) return false;
    return true;
  };
  constexpr double kPerMm = 72.0 / 25.4;
  if (name.empty() || is("a4")) paper = {210 * kPerMm, 297 * kPerMm};
  else if (is("b5")) paper = {182 * kPerMm, 257 * kPerMm};  // the Japanese B5 of office paper
  else if (is("letter")) paper = {612, 792};
  else return false;
  return true;
}

namespace {

// The module's bytes reach the disk through the file layer like every other file's.
ssize_t WriteThroughFileLayer(int fd, const void* bytes, size_t n) { return FileOs().write(fd, bytes, n); }

int Start(PdfPrintoutPtr& out, Module* renderer, int fd, int columns, PaperSize paper) {
  out.reset();
  PdfPrintoutPtr pdf(new PdfPrintout);
  Module& module = renderer ? *renderer : pdf->ownRenderer;
  pdf->renderer = static_cast<const PdfModule*>(LoadModule(module, kPdfModuleFile, kPdfModuleWhat, kPdfModuleEntry, kPdfModuleVersion));
  if (!pdf->renderer) return kPrinterTimeout;
  pdf->columns = std::max(columns, 1);
  const int rc = CodeOf(pdf->renderer->start(&pdf->document, WriteThroughFileLayer, fd, pdf->columns, paper.width, paper.height, &pdf->grid));
  if (rc != kOk) return rc;
  out = std::move(pdf);
  return kOk;
}

}  // namespace

int PdfStart(PdfPrintoutPtr& pdf, Module& renderer, int fd, int columns, PaperSize paper) {
  return Start(pdf, &renderer, fd, columns, paper);
}

int PdfStart(PdfPrintoutPtr& pdf, int fd, int columns, PaperSize paper) {
  return Start(pdf, nullptr, fd, columns, paper);
}

int PdfLine(PdfPrintout& pdf, std::string_view sjis) {
  int rc = Status(pdf);
  if (rc != kOk) return rc;
  const auto width = static_cast<size_t>(pdf.columns);
  do {
    if ((rc = NextRow(pdf)) != kOk) return rc;
    std::string_view piece = sjis;
    if (piece.size() > width) {
      size_t cut = 0;
      while (cut < piece.size() && cut + CharLength(piece, cut) <= width) cut += CharLength(piece, cut);
      piece = piece.substr(0, std::max<size_t>(cut, 1));
    }
    DrawLine(pdf, piece);
    ++pdf.row;
    sjis.remove_prefix(piece.size());
  } while (!sjis.empty());
  return Status(pdf);
}

void PdfFormFeed(PdfPrintout& pdf) {
  if (pdf.row == 0) return;
  pdf.renderer->showPage(pdf.document);
  pdf.row = 0;
}

int PdfFinish(PdfPrintout& pdf, bool& printed) {
  printed = pdf.printed;
  if (pdf.row > 0) pdf.renderer->showPage(pdf.document);
  pdf.row = 0;
  return CodeOf(pdf.renderer->finish(pdf.document));
}

PdfGrid PdfGridOf(const PdfPrintout& pdf) { return pdf.grid; }
