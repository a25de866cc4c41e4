#include "support/test_ui.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/console.h"
#include "platform/sjis.h"

std::vector<std::string> Keys(const std::string& script) {
  std::vector<std::string> keys;
  std::string error;
  if (!ParseKeyScript(script, keys, error)) ADD_FAILURE() << error;
  return keys;
}

void ResetUi(Ui& ui, const std::string& script) {
  ui.console.screen = Screen{};
  ui.console.beeps = 0;
  ui.console.keys = KeySource{};
  ConsoleOpenTest(ui.console, Keys(script));
  ui.env = Environment{};
  SetColourDefaults(ui.env);
  ui.lastKey.clear();
  ui.errorFlag.clear();
}

std::string Row(const Ui& ui, int row) {
  std::string s = ScreenRowText(ui.console.screen, row);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string RowPart(const Ui& ui, int row, int col, int n) {
  std::string bytes = ScreenRowBytes(ui.console.screen, row).substr(col - 1, n);
  return SjisToUtf8(bytes);
}

std::string ScreenDump(const Ui& ui) {
  std::string out;
  for (int r = 1; r <= 24; ++r) out += Row(ui, r) + "\n";
  return out;
}

std::string SJ(const std::string& utf8) { return Sjis(utf8); }
std::string U8(const std::string& sjis) { return SjisToUtf8(sjis); }

TempDir::TempDir() {
  previous = std::filesystem::current_path();
  std::string templ = (std::filesystem::temp_directory_path() / "tomosu-test-XXXXXX").string();
  char* made = mkdtemp(templ.data());
  path = made ? made : templ;
  std::filesystem::current_path(path);
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::current_path(previous, ec);
  std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path, ec);
}

std::string ReadBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteBytes(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void CopyTestData(const std::string& relative, const std::string& as) {
  std::filesystem::path from = std::filesystem::path(TOMOSU_TEST_DATA) / relative;
  std::filesystem::path to = as.empty() ? from.filename() : std::filesystem::path(as);
  if (to.has_parent_path()) std::filesystem::create_directories(to.parent_path());
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::permissions(to, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
}
