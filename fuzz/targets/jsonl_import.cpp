// JSON Lines from outside read into a card of fuzzed shape, appending or replacing: the
// keys name the fields F1, F2 ... or nothing of the card.
#include "entry/csv_import.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnterScratchDirectory();
  InputReader in(data, size);
  FuzzImport(in, true, ImportFormat::JsonLines);
  return 0;
}
