#include "faults/directory_state.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <regex>

#include "errors/errors.h"
#include "platform/sjis.h"
#include "store/catalogue.h"
#include "store/data_file.h"
#include "store/index_file.h"
#include "support/test_ui.h"

namespace fs = std::filesystem;

namespace {

bool IsIndexFile(const std::string& name) {
  static const std::regex index("IX[0-9]+X[0-9]+\\.INX", std::regex::icase);
  return std::regex_match(name, index);
}

bool EndsWith(const std::string& name, const char* end) {
  const std::string e = end;
  if (name.size() < e.size()) return false;
  for (size_t i = 0; i < e.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(name[name.size() - e.size() + i])) != e[i]) return false;
  return true;
}

// A workbook's members but the one that holds the moment it was made.
std::string WorkbookMembers(const std::string& path) {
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
  // A PDF's dates have a fixed length, so the offsets after them stay as they are.
  if (EndsWith(name, ".PDF")) bytes = std::regex_replace(bytes, std::regex("\\(D:[0-9]+[^)]*\\)"), "(D:)");
  return bytes;
}

// The record length of each data file, as the catalogue of that state gives it.
std::map<std::string, int> RecordLengths(const DirectoryState& state) {
  std::map<std::string, int> lengths;
  const auto fmr = state.find("TOMOSU.FMR");
  if (fmr == state.end()) return lengths;
  for (size_t at = 0; at + kCatalogueRecord <= fmr->second.size(); at += kCatalogueRecord) {
    CardDef card;
    std::string name;
    RecordToCard(fmr->second.substr(at, kCatalogueRecord), card, name);
    if (CardIsUsable(card)) lengths[Trim(card.dataFile)] = card.recordLength;
  }
  return lengths;
}

// The old records and whole records of the new ones after them.
bool AppendedWhole(const std::string& before, const std::string& now, const std::string& after, int length) {
  return length > 0 && now.size() >= before.size() && now.compare(0, before.size(), before) == 0 &&
         after.compare(0, now.size(), now) == 0 && (now.size() - before.size()) % static_cast<size_t>(length) == 0;
}

}  // namespace

DirectoryState ReadDirectoryState(const std::string& dir) {
  DirectoryState state;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file() || IsIndexFile(e.path().filename().string())) continue;
    state[fs::relative(e.path(), dir).string()] = Comparable(e.path());
  }
  return state;
}

std::vector<std::string> OldOrNew(const DirectoryState& before, const DirectoryState& now,
                                  const DirectoryState& after, Growth growth) {
  std::vector<std::string> wrong;
  const std::map<std::string, int> lengths = RecordLengths(after);
  for (const auto& [name, bytes] : now) {
    const auto b = before.find(name), a = after.find(name);
    if (b == before.end() && a == after.end()) {
      wrong.push_back(name + " is left over");
      continue;
    }
    if ((b != before.end() && bytes == b->second) || (a != after.end() && bytes == a->second)) continue;
    const auto length = lengths.find(name);
    if (growth == Growth::Appends && b != before.end() && a != after.end() && length != lengths.end() &&
        AppendedWhole(b->second, bytes, a->second, length->second))
      continue;
    wrong.push_back(name + " is neither old nor new (" + std::to_string(bytes.size()) + " bytes)");
  }
  for (const auto& [name, bytes] : before)
    if (!now.count(name) && after.count(name)) wrong.push_back(name + " is gone");
  return wrong;
}

std::vector<std::string> StaleIndexes(const std::string& dir) {
  std::vector<std::string> wrong;
  const fs::path back = fs::current_path();
  const fs::path fresh = fs::path(dir).parent_path() / (fs::path(dir).filename().string() + "-fresh");
  std::error_code ec;
  fs::remove_all(fresh, ec);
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
