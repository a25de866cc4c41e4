#include "platform/pdf_printout.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/sjis.h"

#if defined(__SANITIZE_ADDRESS__)
// fontconfig keeps the configuration it loads for the life of the process and lets it go
// unreferenced at exit; the leak checker would fail every sanitizer run that prints a PDF.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

namespace {

// Japanese monospace fonts whose half-width characters are exactly half the full-width
// ones, so that the grid of the old printer holds; the first one installed is taken.
constexpr const char* kFonts[] = {"IPAGothic", "VL Gothic", "Noto Sans Mono CJK JP"};
constexpr double kMargin = 72.0 * 10 / 25.4;  // 10 mm on every side
constexpr size_t kWriteAt = 64 * 1024;

// cairo hands its output over in small pieces; they reach the file in large ones.
struct Sink {
  int fd = -1;
  std::string buffer;
  int err = 0;  // errno of the first failed write
};

bool Drain(Sink& s) {
  size_t done = 0;
  while (s.err == 0 && done < s.buffer.size()) {
    ssize_t w = write(s.fd, s.buffer.data() + done, s.buffer.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) s.err = w < 0 ? errno : EIO;
    else done += static_cast<size_t>(w);
  }
  s.buffer.clear();
  return s.err == 0;
}

cairo_status_t Write(void* closure, const unsigned char* data, unsigned int length) {
  Sink& s = *static_cast<Sink*>(closure);
  if (s.err != 0) return CAIRO_STATUS_WRITE_ERROR;
  s.buffer.append(reinterpret_cast<const char*>(data), length);
  if (s.buffer.size() >= kWriteAt && !Drain(s)) return CAIRO_STATUS_WRITE_ERROR;
  return CAIRO_STATUS_SUCCESS;
}

const char* InstalledFont() {
  for (const char* family : kFonts) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    const bool found = fonts && fonts->nfont > 0;
    if (fonts) FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    if (found) return family;
  }
  return nullptr;
}

}  // namespace

struct PdfPrintout {
  Sink sink;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  PangoFontMap* fonts = nullptr;
  PangoContext* context = nullptr;
  PangoLayout* layout = nullptr;
  int columns = 80;
  int linesPerPage = 1;
  double cell = 0;    // points a column
  double pitch = 0;   // points a line
  double ascent = 0;  // points from the top of a line to its baseline
  double squash = 1;  // the font's height is scaled by this to fit a line
  int row = 0;        // lines on the current page
  bool printed = false;
  // One line at a time: its UTF-8 text and the grid column each of its bytes starts at.
  std::string text;
  std::vector<int> columnAt;
};

void PdfPrintoutFree::operator()(PdfPrintout* pdf) const {
  if (!pdf) return;
  if (pdf->layout) g_object_unref(pdf->layout);
  if (pdf->context) g_object_unref(pdf->context);
  if (pdf->fonts) g_object_unref(pdf->fonts);
  if (pdf->cr) cairo_destroy(pdf->cr);
  if (pdf->surface) cairo_surface_destroy(pdf->surface);
  delete pdf;
}

namespace {

int Status(PdfPrintout& pdf) {
  if (pdf.sink.err != 0) return ErrnoToCode(pdf.sink.err);
  if (cairo_status(pdf.cr) != CAIRO_STATUS_SUCCESS) return kPrinterTimeout;
  return kOk;
}

// Points of a text's logical extent at the layout's font.
void Measure(PangoLayout* layout, const char* text, double& width, double& height) {
  pango_layout_set_text(layout, text, -1);
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  width = pango_units_to_double(logical.width);
  height = pango_units_to_double(logical.height);
}

// The grid of the old printer: the columns fill the printable width, six lines an inch
// whatever the width (a wide printer printed narrower characters, not fewer lines). The
// font is as large as its half-width characters fill a column, so that the characters of
// a word stand close as a word; where its kanji would then be taller than a line, they
// are drawn that much lower, not narrower.
void FitGrid(PdfPrintout& pdf, const char* family, PaperSize paper) {
  constexpr double kLinePitch = 72.0 / 6;
  constexpr double kInk = 0.95;  // of a line's height at most for a kanji's
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, family);
  constexpr double kTrial = 100;
  pango_font_description_set_absolute_size(font, kTrial * PANGO_SCALE);
  pango_layout_set_font_description(pdf.layout, font);
  double width = 0, height = 0;
  Measure(pdf.layout, "0000000000", width, height);
  pdf.cell = (paper.width - 2 * kMargin) / pdf.columns;
  const double size = width > 0 ? kTrial * pdf.cell / (width / 10) : pdf.cell * 2;
  pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
  pango_layout_set_font_description(pdf.layout, font);
  pango_font_description_free(font);
  Measure(pdf.layout, "漢", width, height);
  if (height <= 0) height = size;
  pdf.pitch = kLinePitch;
  pdf.squash = std::min(1.0, kLinePitch * kInk / height);
  const double baseline = pango_units_to_double(pango_layout_get_baseline(pdf.layout));
  pdf.ascent = (kLinePitch - height * pdf.squash) / 2 + baseline * pdf.squash;
  pdf.linesPerPage = std::max(1, static_cast<int>(std::floor((paper.height - 2 * kMargin) / pdf.pitch)));
}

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

// Pango lays a line out at the font's own advances; each glyph is moved onto the grid
// (centred in its cells), so a character the font lacks, drawn from another font, does
// not push the rest of the line out of its columns.
void SnapToGrid(PdfPrintout& pdf, PangoLayoutLine* line) {
  const double unitsPerColumn = pdf.cell * PANGO_SCALE;
  auto x = [&](size_t byte) { return static_cast<int>(std::lround(pdf.columnAt[byte] * unitsPerColumn)); };
  for (GSList* l = line->runs; l; l = l->next) {
    auto* run = static_cast<PangoGlyphItem*>(l->data);
    PangoGlyphString* glyphs = run->glyphs;
    const int end = run->item->offset + run->item->length;
    for (int first = 0; first < glyphs->num_glyphs;) {
      const int cluster = glyphs->log_clusters[first];
      int last = first;
      int natural = glyphs->glyphs[first].geometry.width;
      while (last + 1 < glyphs->num_glyphs && glyphs->log_clusters[last + 1] == cluster) {
        ++last;
        natural += glyphs->glyphs[last].geometry.width;
      }
      const int from = run->item->offset + cluster;
      const int to = last + 1 < glyphs->num_glyphs ? run->item->offset + glyphs->log_clusters[last + 1] : end;
      const int wanted = x(static_cast<size_t>(to)) - x(static_cast<size_t>(from));
      if (wanted != natural) {
        glyphs->glyphs[first].geometry.x_offset += (wanted - natural) / 2;
        glyphs->glyphs[last].geometry.width += wanted - natural;
      }
      first = last + 1;
    }
  }
}

void DrawLine(PdfPrintout& pdf, std::string_view sjis) {
  // Blanks print nothing: a line of them only moves the paper on.
  while (!sjis.empty() && sjis.back() == ' ') sjis.remove_suffix(1);
  size_t lead = 0;
  while (lead < sjis.size() && sjis[lead] == ' ') ++lead;
  if (lead == sjis.size()) return;
  Convert(pdf, sjis.substr(lead));
  pdf.printed = true;
  pango_layout_set_text(pdf.layout, pdf.text.data(), static_cast<int>(pdf.text.size()));
  PangoLayoutLine* line = pango_layout_get_line(pdf.layout, 0);
  if (!line) return;
  SnapToGrid(pdf, line);
  cairo_save(pdf.cr);
  cairo_translate(pdf.cr, kMargin + static_cast<double>(lead) * pdf.cell, kMargin + pdf.row * pdf.pitch + pdf.ascent);
  cairo_scale(pdf.cr, 1, pdf.squash);
  cairo_move_to(pdf.cr, 0, 0);
  pango_cairo_show_layout_line(pdf.cr, line);
  cairo_restore(pdf.cr);
}

int NextRow(PdfPrintout& pdf) {
  if (pdf.row < pdf.linesPerPage) return kOk;
  cairo_show_page(pdf.cr);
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

int PdfStart(PdfPrintoutPtr& out, int fd, int columns, PaperSize paper) {
  out.reset();
  const char* family = InstalledFont();
  if (!family) return kPrinterTimeout;
  PdfPrintoutPtr pdf(new PdfPrintout);
  pdf->sink.fd = fd;
  pdf->columns = std::max(columns, 1);
  pdf->surface = cairo_pdf_surface_create_for_stream(Write, &pdf->sink, paper.width, paper.height);
  pdf->cr = cairo_create(pdf->surface);
  if (cairo_status(pdf->cr) != CAIRO_STATUS_SUCCESS) return kPrinterTimeout;
  pdf->fonts = pango_cairo_font_map_new();
  pdf->context = pango_font_map_create_context(pdf->fonts);
  // Sizes are points, and nothing is rounded to a screen's pixels: the grid is exact.
  pango_cairo_context_set_resolution(pdf->context, 72);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  pango_cairo_context_set_font_options(pdf->context, options);
  cairo_font_options_destroy(options);
  pango_context_set_language(pdf->context, pango_language_from_string("ja"));
  pango_cairo_update_context(pdf->cr, pdf->context);
  pdf->layout = pango_layout_new(pdf->context);
  FitGrid(*pdf, family, paper);
  cairo_set_source_rgb(pdf->cr, 0, 0, 0);
  out = std::move(pdf);
  return kOk;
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
  cairo_show_page(pdf.cr);
  pdf.row = 0;
}

int PdfFinish(PdfPrintout& pdf, bool& printed) {
  printed = pdf.printed;
  if (pdf.row > 0) cairo_show_page(pdf.cr);
  pdf.row = 0;
  cairo_surface_finish(pdf.surface);
  if (pdf.sink.err == 0) Drain(pdf.sink);
  if (pdf.sink.err != 0) return ErrnoToCode(pdf.sink.err);
  return cairo_surface_status(pdf.surface) == CAIRO_STATUS_SUCCESS ? kOk : kPrinterTimeout;
}

PdfGrid PdfGridOf(const PdfPrintout& pdf) { return {kMargin, kMargin, pdf.cell, pdf.pitch, pdf.linesPerPage}; }
