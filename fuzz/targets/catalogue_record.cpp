// A catalogue record from outside (an old disk, a damaged file): read, written back, read
// again; the card drawn by the main program when it can be opened, and by the designer.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "designer/designer.h"
#include "entry/record_display.h"
#include "store/catalogue.h"
#include "store/data_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InputReader in(data, size);
  std::string image(in.Take(kCatalogueRecord));
  image.resize(kCatalogueRecord, ' ');
  const std::string record(in.rest);

  CardDef card;
  std::string name;
  RecordToCard(image, card, name);
  const std::string written = CardToRecord(card, name);
  if (written.size() != static_cast<size_t>(kCatalogueRecord)) std::abort();
  // What was written once comes back the same: a record never drifts from run to run.
  CardDef again;
  std::string againName;
  RecordToCard(written, again, againName);
  if (CardToRecord(again, againName) != written) std::abort();

  static auto d = std::make_unique<Designer>();
  FreshUi(d->ui, "");
  if (CardIsUsable(card)) {
    std::string buffer(record.substr(0, static_cast<size_t>(kMaxRecordLength)));
    buffer.resize(kMaxRecordLength, ' ');
    const int pages = std::clamp(card.pageCount, 1, 9);
    for (int page = 1; page <= pages; ++page) {
      DrawCardScreen(d->ui, card, name, page);
      ShowRecord(d->ui, card, buffer, page);
      FieldMarks marks;
      MarkMatchingFields(card, buffer, record.substr(0, 8), marks);
      DrawMatchBars(d->ui, card, marks, page);
      EraseRecord(d->ui, card, page);
    }
  }
  d->def = card;
  d->card = 1;
  d->ui.env.cardName[1] = name;
  d->currentRow = 1 + static_cast<int>(size % kMaxFields);
  DrawSettingsScreen(*d);
  return 0;
}
