// Label printing: PlaceLabel puts a record on the next label of the row in the line
// buffers, PrintLabelRow prints a full row, FinishLabels ends a printout.
#include <algorithm>
#include <cstdint>

#include "errors/errors.h"
#include "output/labels.h"
#include "output/list_output.h"
#include "platform/sjis.h"
#include "store/data_file.h"
#include "toolkit/blanks.h"
#include "toolkit/edit_line.h"

namespace {

constexpr int kLabelLines = 20;
constexpr int kMaxPrinterWidth = 999;

// The format of the current card and format number, read from TOMOSU.SFM only when the
// format in memory is not already that record.
const LabelFormat& PrintFormat(Ui& ui, OutputState& output) {
  LabelFormatState& s = output.labelFormat;
  int record = LabelRecordNumber(ui.env.currentCard, s.number);
  if (record == 0 || s.loadedRecord != record) LoadLabelFormat(ui, s, ui.env.currentCard, s.number);
  return s.format;
}

size_t LineWidth(const Environment& env) { return static_cast<size_t>(LabelPrinterWidth(env) - 1); }

// One label's columns on the line buffers: [from, from + room) of every line.
struct LabelPlace {
  LabelBuffer& buffer;
  size_t width;  // line buffer width
  size_t from = 0;
  size_t room = 0;
  int line = 1;  // the current line

  std::string* Line() {
    if (line < 1 || line > kLabelLines) return nullptr;  // beyond the 20 buffers: dropped
    std::string& l = buffer.line[static_cast<size_t>(line)];
    if (l.size() != width) l.resize(width, ' ');
    return &l;
  }
  std::string Present() {
    std::string* l = Line();
    return l ? TrimRight(std::string_view(*l).substr(from, room)) : std::string();
  }
  // The label's part of the current line becomes the text, cut at the label width.
  void Set(const std::string& text) {
    std::string* l = Line();
    if (!l || room == 0) return;
    l->replace(from, room, PadToBytes(text, room));
  }
};

std::string Blanks(int n) { return std::string(static_cast<size_t>(std::max(n, 0)), ' '); }

void PlaceValue(LabelPlace& at, std::string text, const LabelItem& item, int labelWidth, int wrapPosition) {
  text = MaskText(ExtractBrackets(text, item.brackets), item.mask);
  const std::string indent = Blanks(item.indent);
  if (item.split > 1) {
    const int start = wrapPosition > 1 && wrapPosition < labelWidth ? wrapPosition : std::max(1, labelWidth * 2 / 3);
    for (int k = 1; k <= item.split; ++k) {
      // Each line takes what fits beside what already stands on it and the indent: a cut
      // measured on the whole label width would lose the bytes the indent pushes past the
      // label's edge, and the next line would go on after them.
      const std::string present = at.Present();
      const int room = std::max(0, labelWidth - static_cast<int>(present.size()) - item.indent);
      // A value that fits is taken whole, leading blanks and all (numbers are stored
      // right-aligned). The break is looked for in the text as it stands, so a longer
      // text loses its leading blanks first: the break then falls where it is measured.
      std::string shown = TrimRight(text);
      size_t cut;
      if (static_cast<int>(shown.size()) <= room) {
        cut = shown.size();
      } else {
        text = TrimLeft(text);
        cut = static_cast<size_t>(std::max(FindBreak(text, start, room), 0));
      }
      at.Set(present + indent + text.substr(0, cut));
      text = TrimLeft(std::string_view(text).substr(cut));
      if (item.blankLine == 1 && text.empty()) break;
      ++at.line;
    }
  }
  if (!Trim(item.unit).empty()) text += " " + item.unit;
  at.Set(at.Present() + indent + text);
}

// Hands one line to the printer; false when it did not go (the error handler has spoken).
bool PrinterLine(Ui& ui, OutputState& output, std::string_view bytes) {
  output.printer.columns = LabelPrinterWidth(ui.env);
  const int rc = PrinterWriteLine(output.printer, bytes);
  HandlePrinterError(ui, output.printer, rc);
  return rc == kOk;
}

void EndPage(Ui& ui, OutputState& output) {
  HandlePrinterError(ui, output.printer, PrinterFormFeed(output.printer));
  output.printerUsed = false;
}

}  // namespace

int LabelPrinterWidth(const Environment& env) { return std::clamp(env.printerWidth, 80, kMaxPrinterWidth); }

void ClearLabelBuffer(Ui& ui, OutputState& output) {
  const size_t width = LineWidth(ui.env);
  for (int i = 1; i <= kLabelLines; ++i) output.labels.line[static_cast<size_t>(i)].assign(width, ' ');
}

std::string ExtractBrackets(std::string_view text, int mode) {
  // Only a bracket before the last byte counts.
  auto find = [](std::string_view s, char c) {
    size_t p = s.find(c);
    return p != std::string_view::npos && p + 1 < s.size() ? p : std::string_view::npos;
  };
  constexpr auto npos = std::string_view::npos;
  size_t p = find(text, '(');
  if (mode == 1) {
    if (p != npos) text = text.substr(0, p);
  } else if (mode == 2) {
    if (p != npos) {
      text = text.substr(p + 1);
      if (size_t q = find(text, '('); q != npos) text = text.substr(0, q);
      if (size_t r = find(text, ')'); r != npos) text = text.substr(0, r);
    }
  } else if (mode == 3) {
    if (p != npos) {
      text = text.substr(p + 1);
      if (size_t q = find(text, '('); q != npos) text = text.substr(q + 1);
    }
    if (size_t r = find(text, ')'); r != npos) text = text.substr(0, r);
  }
  return std::string(text);
}

std::string MaskText(std::string_view text, int mask) {
  if (mask <= 0) return std::string(text);
  // The text is exactly mask bytes, whether it was longer or shorter.
  return PadToBytes(text, static_cast<size_t>(mask));
}

void PlaceLabel(Ui& ui, OutputState& output, const CardDef& current, const CardData& data) {
  const LabelFormat& f = PrintFormat(ui, output);
  const int width = f.layout[kLabelWidth];
  const int64_t column = int64_t{output.labelCounter1} * (width + f.layout[kHorizontalGap]) +
                         f.layout[kLeftBlank] + 1;
  ++output.labelCounter1;
  LabelPlace at{output.labels, LineWidth(ui.env)};
  at.from = static_cast<size_t>(std::clamp<int64_t>(column - 1, 0, static_cast<int64_t>(at.width)));
  at.room = std::min(static_cast<size_t>(std::max(width, 0)), at.width - at.from);
  const CardDef& card = current;
  WalkLabelItems(f, card, at.line, [&](const LabelItem& item, int r) {
    std::string value = r > 0 ? std::string(FieldValue(card, data.record, item.field, r)) : std::string();
    PlaceValue(at, std::move(value), item, width, ui.env.wrapPosition);
  });
}

void PrintLabelRow(Ui& ui, OutputState& output) {
  const LabelFormat& f = PrintFormat(ui, output);
  OutputState& out = output;
  const size_t width = LineWidth(ui.env);
  // The printer takes lines as long as they come: no line width to set for wide paper.
  bool going = true;
  if (out.labelCounter2 == 1) {
    for (int i = 0; going && i < f.layout[kTopBlank]; ++i) going = PrinterLine(ui, output, "");
    if (going && !Trim(f.header).empty()) going = PrinterLine(ui, output, f.header) && PrinterLine(ui,
        output, "");
  }
  const int height = std::min(f.layout[kLabelHeight], kLabelLines);
  for (int i = 1; going && i <= height; ++i) {
    std::string& line = out.labels.line[static_cast<size_t>(i)];
    if (line.size() != width) line.resize(width, ' ');
    going = PrinterLine(ui, output, line);
  }
  for (int i = 0; going && i < f.layout[kVerticalGap]; ++i) going = PrinterLine(ui, output, "");
  ClearLabelBuffer(ui, output);
  if (out.labelCounter2 >= f.layout[kLabelsDown]) {
    out.labelCounter2 = 0;
    EndPage(ui, output);
  }
}

void FinishLabels(Ui& ui, OutputState& output) {
  ++output.labelCounter2;
  output.labelCounter1 = 0;
  PrintLabelRow(ui, output);
  if (output.printerUsed) EndPage(ui, output);
}
