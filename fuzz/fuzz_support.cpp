/*
 * Turns raw fuzz bytes into the state the targets run on. An InputReader is consumed from the
 * front: the first bytes choose numbers and shapes, and what is left usually becomes a file under
 * test. PutFile takes names relative to the current directory, so EnterScratchDirectory has to run
 * before it, and before FuzzImport, which does not call it. A failed temporary directory, key
 * script or file write aborts instead of letting a target run on a broken setup.
 */
#include "fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/tomosu_state.h"
#include "entry/csv_import.h"
#include "platform/console.h"
#include "store/data_file.h"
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
    // mkdtemp overwrites the X's in place, so templ holds the real path only after this call.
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
  // The low byte is read in a statement of its own because the operands of | have no fixed
  // evaluation order.
  return low | (Byte() << 8);
}

std::string_view InputReader::Take(size_t n) {
  std::string_view piece = rest.substr(0, n);
  // substr shortens n to what is left, so the piece's size is removed, not n, which could run past
  // the end.
  rest.remove_prefix(piece.size());
  return piece;
}

void FuzzImport(InputReader& in, bool namedApart, ImportFormat format) {
  static auto t = std::make_unique<Tomosu>();
  FreshUi(t->ui, "");
  CardDef& card = t->current;
  card = CardDef{};
  card.dataFile = "CTBL1.DAT";
  const int fields = 1 + static_cast<int>(in.Byte() % 8);
  const bool replace = in.Byte() % 2;
  int position = 1;
  for (int i = 1; i <= fields; ++i) {
    const unsigned shape = in.Byte();
    // One byte sets type, length and repeat: 0x85 (133) gives kText, length 1 + 33 % 30 = 4 and
    // repeat 3, so the next field starts 12 bytes on.
    const int type = shape % 3 == 0 ? kNumber : shape % 7 == 1 ? kHidden : kText;
    const int length = 1 + static_cast<int>((shape >> 2) % (type == kNumber ? 9 : 30));
    const int repeat = shape & 0x80 ? 3 : 1;
    const std::string name = namedApart ? "F" + std::to_string(i) : "F";
    card.field[i] = FieldDef{name, type, 1, position, length, repeat, 2, i + 3};
    position += length * repeat;
  }
  card.fieldCount = fields;
  card.coProcess = in.Byte() % 5 == 0 ? 1 : 0;
  card.recordLength = position - 1 + (card.coProcess ? 50 : 0);
  card.pageCount = 1;
  card.windowRight = 60;
  card.windowBottom = 20;
  t->ui.env.currentCard = 1;
  t->ui.env.cardName[1] = "X";
  // Two full records of 'a' stand in the file before the import, so replacing and appending both
  // meet existing data.
  PutFile("CTBL1.DAT", std::string(static_cast<size_t>(card.recordLength) * 2, 'a'));
  PutFile("IN.TXT", in.rest);
  if (!OpenDataFile(t->ui, t->data, card)) return;
  ImportOptions options;
  options.replace = replace;
  options.format = format;
  ReadCsv(t->ui, t->current, t->data, "IN.TXT", options);
  CloseDataFile(t->data);
}
