// An environment table from outside: read, written, read again to the same bytes.
#include <cstdlib>
#include <string>

#include "store/environment_table.h"
#include "types/environment.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Ui ui;
  FreshUi(ui, "");
  ParseEnvironment(ui, std::string(reinterpret_cast<const char*>(data), size));
  const std::string written = EnvironmentText(ui.env);
  // Whatever was read, the table written from it reads back as itself.
  Ui back;
  FreshUi(back, "");
  ParseEnvironment(back, written);
  if (EnvironmentText(back.env) != written) std::abort();
  return 0;
}
