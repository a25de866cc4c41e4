#include "support/test_ui.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <fstream>
#include <sstream>

#include "platform/console.h"
#include "platform/sjis.h"
#include "store/environment_table.h"

std::vector<std::string> Keys(const std::string& script) {
  std::vector<std::string> keys;
  std::string error;
  // ADD_FAILURE marks the test as failed but does not leave it: the keys parsed so far are still
  // returned.
  if (!ParseKeyScript(script, keys, error)) ADD_FAILURE() << error;
  return keys;
}

// Members not named here keep their values, such as ui.designer. The colour defaults must come
// after the fresh Environment, which would wipe them.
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
  // Cut in Shift-JIS, where a double-byte character fills two columns, and converted afterwards;
  // in UTF-8 bytes and columns would not match. Column 34 with n = 10 takes bytes 33 to 42, five
  // double-byte characters.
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

namespace {
// The directory of the test that is running, for the processes it starts.
constexpr const char* kOuterDirectory = "TOMOSU_TEST_DIRECTORY";
}  // namespace

TempDir::TempDir() {
  previous = std::filesystem::current_path();
  // A death test of the "threadsafe" style runs the test again in a new process, which makes
  // a directory of its own and exits before removing it. Made inside the directory of the
  // test that started it, it goes when that test ends.
  std::error_code ec;
  const char* outer = std::getenv(kOuterDirectory);
  if (outer) outerBefore = outer;
  std::filesystem::path base = std::filesystem::temp_directory_path();
  if (outer && std::filesystem::is_directory(outer, ec)) base = outer;
  std::string templ = (base / "tomosu-test-XXXXXX").string();
  char* made = mkdtemp(templ.data());
  path = made ? made : templ;
  std::filesystem::current_path(path);
  setenv(kOuterDirectory, path.c_str(), 1);
}

TempDir::~TempDir() {
  std::error_code ec;
  if (outerBefore.empty()) unsetenv(kOuterDirectory);
  else setenv(kOuterDirectory, outerBefore.c_str(), 1);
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

namespace {

// The body in a child process as `uid` (its primary group the same number) with the
// supplementary groups given; false when the child could not become that user.
void InChildAs(uid_t uid, const std::vector<gid_t>& groups, const std::function<void()>& body) {
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (setgroups(groups.size(), groups.data()) != 0 || setgid(uid) != 0 || setuid(uid) != 0) _exit(2);
    // A checkout in a folder closed to other users cannot be tested this way.
    if (access(TOMOSU_BIN_DIR, X_OK) != 0 || access(TOMOSU_TEST_DATA, R_OK | X_OK) != 0) _exit(77);
    body();
    std::fflush(stdout);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "the build is closed to other users";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the run as user " << uid << " failed (its messages are above)";
}

}  // namespace

void AsUnprivileged(const std::function<void()>& body) {
  if (geteuid() != 0) {
    body();
    return;
  }
  constexpr uid_t kNobody = 65534;
  // A test's own directory becomes that user's, never the build tree the tests start in.
  if (std::filesystem::current_path().filename().string().rfind("tomosu-test-", 0) == 0) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator("."))
      if (lchown(entry.path().c_str(), kNobody, kNobody) != 0) ADD_FAILURE() << entry.path();
    if (chown(".", kNobody, kNobody) != 0) ADD_FAILURE() << "chown";
  }
  InChildAs(kNobody, {}, body);
}

void AsUser(uid_t uid, const std::vector<gid_t>& groups, const std::function<void()>& body) {
  if (geteuid() != 0) GTEST_SKIP() << "only the superuser can run a test as another user";
  InChildAs(uid, groups, body);
}

CardDef OneFieldCard(const std::string& file, int length) {
  CardDef c;
  c.dataFile = file;
  c.recordLength = length;
  c.fieldCount = 1;
  c.field[1] = FieldDef{"F", 0, 0, 1, length, 1, 2, 4};
  return c;
}
