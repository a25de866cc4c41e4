// A CSV file from outside read into a card of fuzzed shape, appending or replacing.
#include <algorithm>
#include <memory>
#include <string>

#include "catalogue/tomosu_state.h"
#include "entry/csv_import.h"
#include "store/data_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnterScratchDirectory();
  InputReader in(data, size);
  static auto t = std::make_unique<Tomosu>();
  FreshUi(t->ui, "");
  CardDef& card = t->current;
  card = CardDef{};
  card.dataFile = "CTBL1.DAT";
  const int fields = 1 + static_cast<int>(in.Byte() % 8);
  const bool replace = in.Byte() % 2;
  int position = 1;
  for (int i = 1; i <= fields; ++i) {
    const unsigned shape = in.Byte();
    const int type = shape % 3 == 0 ? kNumber : shape % 7 == 1 ? kHidden : kText;
    const int length = 1 + static_cast<int>((shape >> 2) % (type == kNumber ? 9 : 30));
    const int repeat = shape & 0x80 ? 3 : 1;
    card.field[i] = FieldDef{"F", type, 1, position, length, repeat, 2, i + 3};
    position += length * repeat;
  }
  card.fieldCount = fields;
  card.coProcess = in.Byte() % 5 == 0 ? 1 : 0;
  card.recordLength = position - 1 + (card.coProcess ? 50 : 0);
  card.pageCount = 1;
  card.windowRight = 60;
  card.windowBottom = 20;
  t->ui.env.currentCard = 1;
  t->ui.env.cardName[1] = "X";
  PutFile("CTBL1.DAT", std::string(static_cast<size_t>(card.recordLength) * 2, 'a'));
  PutFile("IN.CSV", in.rest);
  if (!OpenDataFile(t->ui, t->data, card)) return 0;
  ImportOptions options;
  options.replace = replace;
  ReadCsv(t->ui, t->current, t->data, "IN.CSV", options);
  CloseDataFile(t->data);
  return 0;
}
