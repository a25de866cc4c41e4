// What the list and label output keep while the main program runs: the label buffer, the
// label counters, the label format in memory and the printer.
#pragma once
#include <array>
#include <string>

#include "platform/printer.h"
#include "store/label_format.h"

// The label print buffer: the 20 lines of the label being put together; cleared at start-up
// to blank lines one byte narrower than the printer.
struct LabelBuffer {
  std::array<std::string, 21> line{};  // [1..20]
};

struct OutputState {
  LabelBuffer labels;
  bool printerUsed = false;
  int labelCounter1 = 0;  // label column counter: labels placed in the current row
  int labelCounter2 = 0;  // label row counter: the row of the page being printed, 0 = none
  // The label format in memory (labels across: labelFormat.format.layout[kLabelsAcross],
  // current after PlaceLabel) and the current format number.
  LabelFormatState labelFormat;
  Printer printer;
};
