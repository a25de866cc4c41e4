// A CSV file from outside read into a card of fuzzed shape, appending or replacing.
#include "entry/csv_import.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnterScratchDirectory();
  InputReader in(data, size);
  FuzzImport(in, false, ImportFormat::CsvOrWorkbook);
  return 0;
}
