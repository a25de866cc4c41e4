// Label formats from outside (TOMOSU.SFM from another machine, damaged): a format read and
// records printed on its labels, as list mode 7 prints them.
#include <memory>
#include <string>

#include "catalogue/tomosu_state.h"
#include "fuzz_support.h"
#include "output/labels.h"
#include "platform/printer.h"
#include "store/label_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnterScratchDirectory();
  InputReader in(data, size);
  static auto t = std::make_unique<Tomosu>();
  FreshUi(t->ui, "");
  t->output = OutputState{};
  t->ui.env.currentCard = 1 + static_cast<int>(in.Byte() % 3);
  t->ui.env.printerWidth = static_cast<int>(in.Word() % 1200) - 100;
  t->ui.env.wrapPosition = static_cast<int>(in.Byte()) - 20;
  t->output.labelFormat.number = static_cast<int>(in.Byte() % 11);
  const int labels = static_cast<int>(in.Byte() % 9);
  // The sample card 蔵書's shape: a title, an author, a year, a class, a note of three rows.
  CardDef& card = t->current;
  card = CardDef{};
  const int lengths[] = {40, 20, 4, 10, 20};
  int position = 1;
  for (int i = 1; i <= 5; ++i) {
    card.field[i] = FieldDef{"F", i == 3 ? kNumber : kText, 1, position, lengths[i - 1], i == 5 ? 3 : 1, 2, i + 3};
    position += lengths[i - 1] * (i == 5 ? 3 : 1);
  }
  card.fieldCount = 5;
  card.recordLength = position - 1;
  t->data.record.assign(kMaxRecordLength, ' ');
  t->data.record.replace(0, static_cast<size_t>(card.recordLength),
                         std::string(in.Take(static_cast<size_t>(card.recordLength))));
  t->data.record.resize(kMaxRecordLength, ' ');
  PutFile("TOMOSU.SFM", in.rest);

  ClearLabelBuffer(t->ui, t->output);
  OutputState& o = t->output;
  for (int k = 0; k < labels; ++k) {
    o.printerUsed = true;
    PlaceLabel(t->ui, t->output, t->current, t->data);
    if (o.labelCounter1 == o.labelFormat.format.layout[kLabelsAcross]) {
      ++o.labelCounter2;
      o.labelCounter1 = 0;
      PrintLabelRow(t->ui, t->output);
    }
  }
  if (o.printerUsed) FinishLabels(t->ui, t->output);
  PrinterClose(o.printer);  // the next input starts with a fresh printer
  LabelFormat decoded = DecodeLabelFormat(in.rest.substr(0, kLabelRecord));
  LabelWidthFits(decoded, t->ui.env);
  LabelLinesFit(decoded, card);
  std::string record(in.rest.substr(0, kLabelRecord));
  EncodeLabelFormat(decoded, record);
  return 0;
}
