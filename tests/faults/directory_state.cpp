/*
 * Tells whether an operation that stopped part way left a card directory in a state it may be left
 * in. One function takes a snapshot, holding the comparable content of the files and, read through
 * the catalogue, the design and records of the cards. Another sets a snapshot taken after the
 * failure against those of the old and the finished state and returns a complaint for each
 * mismatch, so an empty list means none. Index files stay out of snapshots and are checked apart,
 * against indexes built anew in a copy. Catalogue and data files open by relative name, so the
 * process's working directory is switched and put back.
 */
#include "faults/directory_state.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <cctype>

#include "errors/errors.h"
#include "platform/sjis.h"
#include "store/catalogue.h"
#include "store/data_file.h"
#include "store/index_file.h"
#include "support/test_ui.h"

namespace fs = std::filesystem;

namespace {

// The cast matters: toupper is undefined for negative values, which bytes of Japanese text can be
// where char is signed.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// "IX" card "X" field ".INX", in either letter case.
bool IsIndexFile(const std::string& name) {
  const std::string n = Upper(name);
  size_t at = 2;
  auto digits = [&] {
    const size_t from = at;
    while (at < n.size() && std::isdigit(static_cast<unsigned char>(n[at]))) ++at;
    return at > from;
  };
  // The order of the tests matters, since digits() and at++ move `at` along. For "ix1x11.inx" it
  // goes from 2 to 3 past the card, to 4 past the X and to 6 past the field, leaving ".INX".
  return n.rfind("IX", 0) == 0 && digits() && at < n.size() && n[at++] == 'X' && digits() && n.substr(at) == ".INX";
}

// `end` must be given in upper case, as only the name is folded.
bool EndsWith(const std::string& name, const std::string& end) {
  return name.size() >= end.size() && Upper(name.substr(name.size() - end.size())) == end;
}

// A workbook's members but the one that holds the moment it was made.
std::string WorkbookMembers(const std::string& path) {
  // Members are sorted and read unpacked, so neither their order in the archive nor their
  // compression counts as a difference.
  const std::string command =
      "python3 -c 'import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "for n in sorted(z.namelist()):\n"
      "  if n != \"docProps/core.xml\": sys.stdout.buffer.write(n.encode() + b\"\\0\" + z.read(n) + b\"\\0\")\n' '" +
      path + "' 2>/dev/null";
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return "(unreadable)";
  char buf[65536];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  if (pclose(p) != 0) return "(not a workbook)";
  return out;
}

std::string Comparable(const fs::path& path) {
  const std::string name = path.filename().string();
  if (EndsWith(name, ".XLSX")) return WorkbookMembers(path.string());
  std::string bytes = ReadBytes(path.string());
  // A PDF's dates ("(D:2024...)") have a fixed length, so the offsets after them stay.
  if (EndsWith(name, ".PDF"))
    for (size_t at = bytes.find("(D:"); at != std::string::npos; at = bytes.find("(D:", at + 1)) {
      // Same-length zeros replace what follows the three characters of "(D:": in "(D:20240101)"
      // the bracket is at 11, so 8 characters from offset 3 become zeros.
      const size_t end = bytes.find(')', at);
      if (end == std::string::npos) break;
      bytes.replace(at + 3, end - at - 3, end - at - 3, '0');
    }
  return bytes;
}

// The old records and whole records of the new ones after them.
bool AppendedWhole(const std::string& before, const std::string& now, const std::string& after, int length) {
  // With records of 100 bytes, 300 before and 500 after, 400 bytes now pass if they begin both
  // ways alike, while 450 fail on the remainder. No growth at all passes too.
  return length > 0 && now.size() >= before.size() && now.compare(0, before.size(), before) == 0 &&
         after.compare(0, now.size(), now) == 0 && (now.size() - before.size()) % static_cast<size_t>(length) == 0;
}

// The records of each card of the directory (the current one) as its user reads them.
std::map<int, CardState> ReadCards() {
  std::map<int, CardState> cards;
  Ui ui;
  ResetUi(ui);
  Catalogue cat;
  if (!FileExists("TOMOSU.FMR") || !CatalogueOpen(ui, cat)) return cards;
  const int count = std::min(CatalogueRecordCount(ui, cat), kMaxCards);
  for (int n = 1; n <= count; ++n) {
    CardState c;
    CardDef card;
    std::string name;
    ClearErrorFlag(ui);
    if (!CatalogueReadImage(ui, cat, n, c.design)) continue;
    RecordToCard(c.design, card, name);
    if (!CardIsUsable(card) || !FileExists(card.dataFile)) continue;
    CardData data;
    if (!OpenDataFile(ui, data, card)) {
      // This text stands in for the records, so the card does not match a state in which they
      // could be read.
      c.records = "(cannot be opened)";
    } else {
      c.recordLength = card.recordLength;
      // Positions are bytes counted from 1: records of 100 bytes in a file of 300 start at 1, 101
      // and 201.
      for (int64_t p = 1; p <= data.length; p += card.recordLength) {
        ReadRecord(ui, data, p);
        // A deleted record is compared with its kept first byte put back, so a deletion that lost
        // that byte shows as a difference.
        if (IsDeleted(data)) data.record[0] = KeptFirstByte(data, RecordNumber(data, p));
        c.records.append(data.record, 0, static_cast<size_t>(card.recordLength));
      }
      CloseDataFile(data);
    }
    cards[n] = std::move(c);
  }
  CatalogueClose(cat);
  return cards;
}

}  // namespace

DirectoryState ReadDirectoryState(const std::string& dir) {
  DirectoryState state;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file() || IsIndexFile(e.path().filename().string())) continue;
    // Keys are relative to `dir`, so snapshots of different directories can be compared. The files
    // are read before any card is opened, so whatever opening does to them stays out of the
    // snapshot.
    state.files[fs::relative(e.path(), dir).string()] = Comparable(e.path());
  }
  const fs::path back = fs::current_path();
  fs::current_path(dir);
  state.cards = ReadCards();
  fs::current_path(back);
  return state;
}

std::vector<std::string> OldOrNew(const DirectoryState& before, const DirectoryState& now,
                                  const DirectoryState& after, Growth growth) {
  std::vector<std::string> wrong;
  // A data file that grew by whole records is checked with its card below.
  std::map<std::string, bool> appendable;
  for (const auto& [n, card] : now.cards) {
    CardDef def;
    std::string name;
    RecordToCard(card.design, def, name);
    // Trimmed to match the file names that key the snapshot; a name no card uses later looks up as
    // false.
    appendable[Trim(def.dataFile)] = growth == Growth::Appends;
  }
  for (const auto& [name, bytes] : now.files) {
    const auto b = before.files.find(name), a = after.files.find(name);
    if (b == before.files.end() && a == after.files.end()) {
      wrong.push_back(name + " is left over");
      continue;
    }
    if ((b != before.files.end() && bytes == b->second) || (a != after.files.end() && bytes == a->second)) continue;
    if (appendable[name] && b != before.files.end() && a != after.files.end()) continue;
    wrong.push_back(name + " is neither old nor new (" + std::to_string(bytes.size()) + " bytes)");
  }
  // A file the finished operation removes may be missing, and so may one it would only have
  // created; one present in both states may not.
  for (const auto& [name, bytes] : before.files)
    if (!now.files.count(name) && after.files.count(name)) wrong.push_back(name + " is gone");
  for (const auto& [n, card] : now.cards) {
    const auto b = before.cards.find(n), a = after.cards.find(n);
    // Design and records are compared as a pair, so an old design with new records is neither old
    // nor new.
    const bool old = b != before.cards.end() && card == b->second;
    const bool fresh = a != after.cards.end() && card == a->second;
    // Growth counts only where the design is the same in all three states, since the record length
    // must hold for old and new records alike.
    const bool grown = growth == Growth::Appends && b != before.cards.end() && a != after.cards.end() &&
                       card.design == b->second.design && card.design == a->second.design &&
                       AppendedWhole(b->second.records, card.records, a->second.records, card.recordLength);
    if (!old && !fresh && !grown)
      wrong.push_back("card " + std::to_string(n) + ": its design and its records (as a restore reads them) are " +
                      "neither both old nor both new");
  }
  return wrong;
}

// `dir` must be absolute, as it is entered again from inside the copy. The check changes it: its
// indexes are brought up to date there. A catalogue that cannot be opened gives no complaints.
std::vector<std::string> StaleIndexes(const std::string& dir) {
  std::vector<std::string> wrong;
  const fs::path back = fs::current_path();
  const fs::path fresh = fs::path(dir).parent_path() / (fs::path(dir).filename().string() + "-fresh");
  std::error_code ec;
  fs::remove_all(fresh, ec);
  // Copied before the check touches `dir`, so the fresh indexes are built from the data as the
  // operation left it.
  fs::copy(dir, fresh, fs::copy_options::recursive);
  fs::current_path(fresh);
  Ui ui;
  ResetUi(ui);
  Catalogue cat;
  if (CatalogueOpen(ui, cat)) {
    const int cards = std::min(CatalogueRecordCount(ui, cat), kMaxCards);
    for (int n = 1; n <= cards; ++n) {
      CardDef card;
      ClearErrorFlag(ui);
      if (!CatalogueRead(ui, cat, n, card) || !CardIsUsable(card) || !FileExists(card.dataFile)) continue;
      for (int k = 1; k <= 3; ++k) {
        // A card has up to three indexed fields, in slots 1 to 3; 0 marks an empty slot.
        const int field = card.indexField[k];
        if (field == 0) continue;
        const std::string name = IndexFileName(n, field);
        // The directory checked first, as a search there brings its index up to date.
        fs::current_path(dir);
        CardData data;
        ClearErrorFlag(ui);
        if (OpenDataFile(ui, data, card)) BringIndexUpToDate(ui, n, card, data, field);
        CloseDataFile(data);
        fs::current_path(fresh);
        ClearErrorFlag(ui);
        if (!OpenDataFile(ui, data, card) || BuildIndex(ui, n, card, data, field) != kOk) {
          wrong.push_back(name + " cannot be built");
          continue;
        }
        CloseDataFile(data);
        // The bare name is the copy's index, the working directory being the copy at this point.
        // The comparison is byte for byte, so an updated index must equal a newly built one
        // exactly.
        if (ReadBytes((fs::path(dir) / name).string()) != ReadBytes(name))
          wrong.push_back(name + " does not find what a fresh index finds");
      }
    }
    CatalogueClose(cat);
  }
  fs::current_path(back);
  fs::remove_all(fresh, ec);
  return wrong;
}
