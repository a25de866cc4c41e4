// An index file from outside, searched for a text until it gives no more candidates.
#include <string>

#include "store/index_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnterScratchDirectory();
  InputReader in(data, size);
  const int fieldLength = static_cast<int>(in.Byte());  // 0 and above 80 included
  const int recordLength = static_cast<int>(in.Word()) - 8;
  const std::string text(in.Take(in.Byte() % 24));
  PutFile("IX1X1.INX", in.rest);

  static Ui ui;
  FreshUi(ui, "");
  File index;
  if (!OpenIndex(ui, index, 1, 1)) return 0;
  std::string buffer;
  int64_t block = 0, candidate = 0;
  int searchPosition = 0;
  // No more candidates than slots in the file; one more call proves the end is the end.
  const size_t bound = in.rest.size() + 2;
  for (size_t n = 0; n < bound; ++n) {
    if (!IndexSearch(ui, index, fieldLength, recordLength, text, block, searchPosition, buffer, candidate)) break;
    if (candidate < 1 || n + 1 == bound) __builtin_trap();
  }
  return 0;
}
