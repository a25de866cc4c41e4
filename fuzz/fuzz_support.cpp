#include "fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/console.h"
#include "store/environment_table.h"

namespace {

std::string& Scratch() {
  static std::string path;
  return path;
}

void RemoveScratch() {
  std::error_code ignored;
  if (!Scratch().empty()) std::filesystem::remove_all(Scratch(), ignored);
}

}  // namespace

void EnterScratchDirectory() {
  std::string& path = Scratch();
  if (path.empty()) {
    std::string templ = (std::filesystem::temp_directory_path() / "tomosu-fuzz-XXXXXX").string();
    if (!mkdtemp(templ.data())) std::abort();
    path = templ;
    std::atexit(RemoveScratch);
  }
  std::filesystem::current_path(path);
  for (const auto& entry : std::filesystem::directory_iterator(path)) std::filesystem::remove_all(entry.path());
}

void FreshUi(Ui& ui, std::string_view keys) {
  ui.console.screen = Screen{};
  ui.console.beeps = 0;
  ui.console.keys = KeySource{};
  std::vector<std::string> list;
  std::string error;
  if (!ParseKeyScript(keys, list, error)) std::abort();
  ConsoleOpenTest(ui.console, list);
  ui.env = Environment{};
  SetColourDefaults(ui.env);
  ui.lastKey.clear();
  ui.errorFlag.clear();
}

void PutFile(const std::string& name, std::string_view bytes) {
  int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) std::abort();
  if (!bytes.empty() && write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
  close(fd);
}

unsigned InputReader::Byte() {
  if (rest.empty()) return 0;
  unsigned b = static_cast<unsigned char>(rest.front());
  rest.remove_prefix(1);
  return b;
}

unsigned InputReader::Word() {
  unsigned low = Byte();
  return low | (Byte() << 8);
}

std::string_view InputReader::Take(size_t n) {
  std::string_view piece = rest.substr(0, n);
  rest.remove_prefix(piece.size());
  return piece;
}
