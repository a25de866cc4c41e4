// Checks a card directory after a program was killed in the middle of its work: every file
// reads back with the programs' own readers, and no record that a previous check saw alive
// is gone. The live records seen are kept in a snapshot file (card, the bytes of field 1
// after the first byte, which a delete replaces), rewritten after each clean check. A live
// record may since have been deleted, or moved by a purge: it must still be there, alive or
// deleted, as often as it was seen.
//   crash_check DIR SNAPSHOT [--settled]
// --settled: a program has started and ended since the kill, so no temporary file may be
// left and every card of the catalogue has its name in the table.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "errors/errors.h"
#include "store/catalogue.h"
#include "store/data_file.h"
#include "store/environment_table.h"
#include "store/card_directory.h"
#include "types/environment.h"
#include "fuzz_support.h"
#include "platform/files.h"
#include "platform/sjis.h"

namespace {

namespace fs = std::filesystem;

int failures = 0;

void Fail(const std::string& what) {
  std::fprintf(stderr, "crash_check: %s\n", what.c_str());
  ++failures;
}

std::string Hex(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out.empty() ? "-" : out;
}

// How often each (card, key) occurs.
using Snapshot = std::map<std::pair<int, std::string>, int64_t>;

Snapshot ReadSnapshot(const std::string& path) {
  Snapshot s;
  std::ifstream in(path);
  int card = 0;
  int64_t count = 0;
  std::string key;
  while (in >> card >> key >> count) s[{card, key}] = count;
  return s;
}

void CheckTable(Ui& ui) {
  ClearErrorFlag(ui);
  std::string text;
  if (FileReadWhole("TOMOSU.TBL", text) != kOk) return Fail("TOMOSU.TBL cannot be read");
  ParseEnvironment(ui, text);
  if (ErrorFlagSet(ui)) Fail("TOMOSU.TBL holds a number out of range");
  size_t lines = 0;
  for (char c : text) lines += c == '\n';
  if (lines != 73 || text.size() < 2 || text.substr(text.size() - 2) != "\r\n")
    Fail("TOMOSU.TBL is not 73 whole lines");
}

// Every number the programs write is digits (right-aligned, or as an import left them), a
// minus sign in front perhaps, or
// the "*" of a number that did not fit a shortened field. A design read against records of
// another layout shows here: a number field then holds the bytes of a text.
bool NumbersAreNumbers(const CardDef& card, std::string_view record) {
  for (int i = 1; i <= card.fieldCount && i <= kMaxFields; ++i) {
    if (card.field[i].type != kNumber) continue;
    for (int j = 1; j <= Repeats(card.field[i]); ++j) {
      std::string_view v = FieldValue(card, record, i, j);
      while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
      while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
      if (!v.empty() && v.front() == '-') v.remove_prefix(1);
      const bool marked = !v.empty() && v.find_first_not_of('*') == std::string_view::npos;
      if (!marked && v.find_first_not_of("0123456789") != std::string_view::npos) return false;
    }
  }
  return true;
}

// Reads every record of a card's data file; a length that is no multiple of the record
// length is a torn record.
void CheckCard(Ui& ui, int n, const CardDef& card, Snapshot& live, Snapshot& all) {
  if (!FileExists(card.dataFile)) return;
  CardData data;
  ClearErrorFlag(ui);
  if (!OpenDataFile(ui, data, card)) return Fail("card " + std::to_string(n) + ": data file cannot be opened");
  // A piece of a record after the last whole one is what a kill leaves when it cuts a long
  // write (a CSV import) at a page: the file format keeps such a partial record, which reads
  // with blanks for its missing bytes, and the next append takes its place. It is not
  // counted: it was never accepted whole.
  std::string side;
  if (FileReadWhole(DeletedBytesFileName(card.dataFile), side) == kOk &&
      side.rfind("TOMOSU-DEL " + std::to_string(card.recordLength) + "\n", 0) != 0)
    Fail("card " + std::to_string(n) + ": side file of deleted bytes is damaged");
  const int keyLength = card.field[1].length;
  for (int64_t p = 1; p + card.recordLength - 1 <= data.length; p += card.recordLength) {
    if (!ReadRecord(ui, data, p)) return Fail("card " + std::to_string(n) + ": record cannot be read");
    if (IsEmpty(data)) continue;
    const std::string key =
        Hex(std::string_view(data.record).substr(1, static_cast<size_t>(keyLength > 1 ? keyLength - 1 : 0)));
    ++all[{n, key}];
    if (!IsDeleted(data)) ++live[{n, key}];
    if (!IsDeleted(data) && !NumbersAreNumbers(card, data.record))
      return Fail("card " + std::to_string(n) + ": record at byte " + std::to_string(p) +
                  " has a number field that holds no number: its design does not fit its records");
  }
  CloseDataFile(data);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: crash_check DIR SNAPSHOT [--settled]\n");
    return 2;
  }
  const std::string snapshotPath = fs::absolute(argv[2]).string();
  const bool settled = argc > 3 && std::string(argv[3]) == "--settled";
  fs::current_path(argv[1]);
  static Ui ui;
  FreshUi(ui, "");

  CheckTable(ui);
  Catalogue cat;
  // A design conversion that the kill left between its files is finished by the next
  // program to start, before anything reads the card: the check sees what that start sees.
  // Once a program has started since, nothing of it may be left (see below).
  std::string refused;
  if (!settled && !OpenCardDirectory(cat, DirectoryRequest{}, refused)) {
    Fail(refused);
    return 1;
  }
  ClearErrorFlag(ui);
  if (!CatalogueOpen(ui, cat)) {
    Fail("TOMOSU.FMR cannot be opened");
    return 1;
  }
  int64_t length = 0;
  FileLength(cat.file, length);
  if (length % kCatalogueRecord != 0) Fail("TOMOSU.FMR is not whole records");
  Snapshot live, all;
  const int records = std::min(CatalogueRecordCount(ui, cat), kMaxCards);
  for (int n = 1; n <= records; ++n) {
    CardDef card;
    std::string image, name;
    if (!CatalogueReadImage(ui, cat, n, image)) {
      Fail("catalogue record " + std::to_string(n) + " cannot be read");
      continue;
    }
    RecordToCard(image, card, name);
    if (Trim(name).empty()) continue;
    if (!CardIsUsable(card)) Fail("card " + std::to_string(n) + " is named but cannot be opened");
    else CheckCard(ui, n, card, live, all);
    if (settled && Trim(ui.env.cardName[n]).empty())
      Fail("card " + std::to_string(n) + " is in the catalogue but its slot in the table is blank");
  }
  for (const auto& entry : fs::directory_iterator(".")) {
    const std::string file = entry.path().filename().string();
    if (file.size() > 4 && file.substr(file.size() - 4) == ".INX" && entry.is_regular_file() &&
        entry.file_size() % 4096 != 0)
      Fail(file + " is not whole blocks");
    if (settled && (file.find(".tmp-") != std::string::npos || file.find(".CNV") != std::string::npos))
      Fail(file + " was left behind");
  }

  const Snapshot before = ReadSnapshot(snapshotPath);
  for (const auto& [which, count] : before) {
    auto it = all.find(which);
    const int64_t there = it == all.end() ? 0 : it->second;
    if (there < count)
      Fail("card " + std::to_string(which.first) + ": a record with key " + which.second + " is gone (" +
           std::to_string(count) + " seen alive, " + std::to_string(there) + " now)");
  }
  if (failures > 0) return 1;
  std::ofstream out(snapshotPath, std::ios::trunc);
  for (const auto& [which, count] : live) out << which.first << ' ' << which.second << ' ' << count << '\n';
  return 0;
}
