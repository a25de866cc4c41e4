// The PDF renderer module (tomosu-pdf.so): the only code of the system that links pango,
// cairo and fontconfig, loaded by the first PDF printout of a run.
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <string>

#include "platform/pdf_module.h"

namespace {

// Japanese monospace fonts whose half-width characters are exactly half the full-width
// ones, so that the grid of the old printer holds; the first one installed is taken.
constexpr const char* kFonts[] = {"IPAGothic", "VL Gothic", "Noto Sans Mono CJK JP"};
constexpr double kMargin = 72.0 * 10 / 25.4;  // 10 mm on every side
constexpr size_t kWriteAt = 64 * 1024;
constexpr int kRendererFailed = -1;

// cairo hands its output over in small pieces; they reach the file in large ones.
struct Sink {
  ssize_t (*write)(int fd, const void* bytes, size_t n) = nullptr;
  int fd = -1;
  std::string buffer;
  int err = 0;  // errno of the first failed write
};

bool Drain(Sink& s) {
  size_t done = 0;
  while (s.err == 0 && done < s.buffer.size()) {
    ssize_t w = s.write(s.fd, s.buffer.data() + done, s.buffer.size() - done);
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

struct PdfDocument {
  Sink sink;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  PangoFontMap* fonts = nullptr;
  PangoContext* context = nullptr;
  PangoLayout* layout = nullptr;
  int columns = 80;
  PdfGrid grid;
  double ascent = 0;  // points from the top of a line to its baseline
  double squash = 1;  // the font's height is scaled by this to fit a line
};

namespace {

void Free(PdfDocument* pdf) {
  if (!pdf) return;
  if (pdf->layout) g_object_unref(pdf->layout);
  if (pdf->context) g_object_unref(pdf->context);
  if (pdf->fonts) g_object_unref(pdf->fonts);
  if (pdf->cr) cairo_destroy(pdf->cr);
  if (pdf->surface) cairo_surface_destroy(pdf->surface);
  delete pdf;
}

int Status(PdfDocument* pdf) {
  if (pdf->sink.err != 0) return pdf->sink.err;
  if (cairo_status(pdf->cr) != CAIRO_STATUS_SUCCESS) return kRendererFailed;
  return 0;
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
void FitGrid(PdfDocument& pdf, const char* family, double paperWidth, double paperHeight) {
  constexpr double kLinePitch = 72.0 / 6;
  constexpr double kInk = 0.95;  // of a line's height at most for a kanji's
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, family);
  constexpr double kTrial = 100;
  pango_font_description_set_absolute_size(font, kTrial * PANGO_SCALE);
  pango_layout_set_font_description(pdf.layout, font);
  double width = 0, height = 0;
  Measure(pdf.layout, "0000000000", width, height);
  const double cell = (paperWidth - 2 * kMargin) / pdf.columns;
  const double size = width > 0 ? kTrial * cell / (width / 10) : cell * 2;
  pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
  pango_layout_set_font_description(pdf.layout, font);
  pango_font_description_free(font);
  Measure(pdf.layout, "漢", width, height);
  if (height <= 0) height = size;
  pdf.squash = std::min(1.0, kLinePitch * kInk / height);
  const double baseline = pango_units_to_double(pango_layout_get_baseline(pdf.layout));
  pdf.ascent = (kLinePitch - height * pdf.squash) / 2 + baseline * pdf.squash;
  pdf.grid.left = kMargin;
  pdf.grid.top = kMargin;
  pdf.grid.column = cell;
  pdf.grid.line = kLinePitch;
  pdf.grid.lines = std::max(1, static_cast<int>(std::floor((paperHeight - 2 * kMargin) / kLinePitch)));
}

int Start(PdfDocument** out, ssize_t (*write)(int, const void*, size_t), int fd, int columns, double width,
          double height, PdfGrid* grid) {
  *out = nullptr;
  const char* family = InstalledFont();
  if (!family) return kRendererFailed;
  auto* pdf = new PdfDocument;
  *out = pdf;
  pdf->sink.write = write;
  pdf->sink.fd = fd;
  pdf->columns = std::max(columns, 1);
  pdf->surface = cairo_pdf_surface_create_for_stream(Write, &pdf->sink, width, height);
  pdf->cr = cairo_create(pdf->surface);
  if (cairo_status(pdf->cr) != CAIRO_STATUS_SUCCESS) return kRendererFailed;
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
  FitGrid(*pdf, family, width, height);
  cairo_set_source_rgb(pdf->cr, 0, 0, 0);
  *grid = pdf->grid;
  return 0;
}

// Pango lays a line out at the font's own advances; each glyph is moved onto the grid
// (centred in its cells), so a character the font lacks, drawn from another font, does
// not push the rest of the line out of its columns.
void SnapToGrid(const PdfDocument& pdf, PangoLayoutLine* line, const int* columnAt) {
  const double unitsPerColumn = pdf.grid.column * PANGO_SCALE;
  auto x = [&](int byte) { return static_cast<int>(std::lround(columnAt[byte] * unitsPerColumn)); };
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
      const int wanted = x(to) - x(from);
      if (wanted != natural) {
        glyphs->glyphs[first].geometry.x_offset += (wanted - natural) / 2;
        glyphs->glyphs[last].geometry.width += wanted - natural;
      }
      first = last + 1;
    }
  }
}

void Draw(PdfDocument* pdf, int row, int column, const char* utf8, int length, const int* columnAt) {
  pango_layout_set_text(pdf->layout, utf8, length);
  PangoLayoutLine* line = pango_layout_get_line(pdf->layout, 0);
  if (!line) return;
  SnapToGrid(*pdf, line, columnAt);
  cairo_save(pdf->cr);
  cairo_translate(pdf->cr, kMargin + column * pdf->grid.column, kMargin + row * pdf->grid.line + pdf->ascent);
  cairo_scale(pdf->cr, 1, pdf->squash);
  cairo_move_to(pdf->cr, 0, 0);
  pango_cairo_show_layout_line(pdf->cr, line);
  cairo_restore(pdf->cr);
}

void ShowPage(PdfDocument* pdf) { cairo_show_page(pdf->cr); }

int Finish(PdfDocument* pdf) {
  cairo_surface_finish(pdf->surface);
  if (pdf->sink.err == 0) Drain(pdf->sink);
  if (pdf->sink.err != 0) return pdf->sink.err;
  return cairo_surface_status(pdf->surface) == CAIRO_STATUS_SUCCESS ? 0 : kRendererFailed;
}

constexpr PdfModule kModule = {kPdfModuleVersion, Start, Draw, ShowPage, Status, Finish, Free};

}  // namespace

extern "C" __attribute__((visibility("default"))) const void* tomosu_pdf_module() { return &kModule; }
