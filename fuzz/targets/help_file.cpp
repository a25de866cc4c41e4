// A help file from outside, shown page by page in both programs' colours.
#include <string>

#include "fuzz_support.h"
#include "toolkit/help.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnterScratchDirectory();
  InputReader in(data, size);
  const int topic = static_cast<int>(in.Byte() % 30);
  const bool designer = in.Byte() % 2;
  PutFile("TOMOSU.HLP", in.rest);
  static Ui ui;
  FreshUi(ui, "x");  // the key that closes the page
  ui.designer = designer;
  ShowHelp(ui, static_cast<HelpTopic>(topic));
  return 0;
}
