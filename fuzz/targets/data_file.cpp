// A card's data file and its side file of deleted bytes from outside, under a card of
// fuzzed shape: every record read, deleted ones restored and deleted again, one appended.
#include <algorithm>
#include <string>

#include "store/data_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnterScratchDirectory();
  InputReader in(data, size);
  CardDef card;
  card.dataFile = "CTBL1.DAT";
  card.recordLength = 1 + static_cast<int>(in.Word() % kMaxRecordLength);
  card.fieldCount = 1 + static_cast<int>(in.Byte() % kMaxFields);
  const int width = std::max(1, card.recordLength / card.fieldCount);
  for (int i = 1; i <= card.fieldCount; ++i) {
    FieldDef& f = card.field[i];
    f.name = "F";
    f.type = i % 3 == 0 ? kNumber : kText;
    f.position = 1 + std::min((i - 1) * width, card.recordLength - 1);
    f.length = std::min(width, card.recordLength - f.position + 1);
    f.repeat = 1;
  }
  card.coProcess = card.recordLength >= 50 && in.Byte() % 2 ? 1 : 0;
  const size_t dataBytes = in.Word();
  PutFile("CTBL1.DAT", in.Take(dataBytes));
  PutFile("CTBL1.DAT.DEL", in.rest);

  static Ui ui;
  FreshUi(ui, "");
  CardData file;
  if (!OpenDataFile(ui, file, card)) return 0;
  const int64_t end = AppendPosition(file);
  for (int64_t p = 1; p < end; p += card.recordLength) {
    ReadRecord(ui, file, p);
    for (int i = 1; i <= card.fieldCount; ++i) FieldValue(card, file.record, i, 1);
    CoProcessArea(card, file.record);
    // The side file is written through a synced rename at each of these: a few records
    // show what they do, all of them would only slow the search.
    if (p > 8 * static_cast<int64_t>(card.recordLength)) continue;
    if (IsDeleted(file)) {
      RestoreRecord(ui, file, p);
      DeleteRecord(ui, file, p);
    } else if (!IsEmpty(file) && (p / card.recordLength) % 2 == 0) {
      DeleteRecord(ui, file, p);
      RestoreRecord(ui, file, p);
    }
  }
  SetFieldValue(card, file.record, 1, 1, "\x95\x5C");
  WriteRecord(ui, file, AppendPosition(file));
  CloseDataFile(file);
  return 0;
}
