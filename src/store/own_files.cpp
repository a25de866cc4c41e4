#include "store/own_files.h"

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/printer.h"
#include "platform/sjis.h"

namespace {

// Where the system writes a name: in the card directory only, or beside a data file, which
// may lie in a subfolder.
enum Where { kCardDirectory, kAnyFolder };

struct WrittenName {
  std::string_view pattern;  // letters in any case; '#' one or more digits, '*' any bytes
  Where where;
  bool livesOn;  // read back by the system, so never the target of an export either
};

constexpr WrittenName kWrittenNames[] = {
    {"TOMOSU.FMR", kCardDirectory, true},    // the card catalogue
    {"TOMOSU.TBL", kCardDirectory, true},    // the environment table
    {"TOMOSU.HLP", kCardDirectory, true},    // the help file
    {"TOMOSU.SFM", kCardDirectory, true},    // the label formats
    {"IX#X#.INX", kCardDirectory, true},     // index files, by card and field
    {"*.DEL", kAnyFolder, true},             // side files: first bytes of deleted records
    {"HOMURA.TMP", kAnyFolder, true},        // the new data file of a purge or an import
    {"*.CNV", kAnyFolder, true},             // the new data file of a design conversion
    {"*.TOMOSU.TMP-#", kAnyFolder, true},    // a file being replaced whole, by process
    {"CTBL#.TXT", kCardDirectory, false},    // list output
    {"CTBL#.CSV", kCardDirectory, false},    // CSV export
    {"CTBL#.FMT", kCardDirectory, false},    // design export
    {"TOMOSU.PRN", kCardDirectory, false},   // the printer's file when no setting names one
    {"SYOSHIKI.SAV", kCardDirectory, false}, // the label reference file
};

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The patterns are ASCII and their letters follow '.', a digit or the start, none of which
// is the trail byte of a double-byte character; so bytes compare one by one, and a
// double-byte character is only ever matched whole by '*'.
bool Matches(std::string_view pattern, std::string_view name) {
  if (pattern.empty()) return name.empty();
  switch (pattern[0]) {
    case '*':
      for (size_t skip = 0; skip <= name.size(); ++skip)
        if (Matches(pattern.substr(1), name.substr(skip))) return true;
      return false;
    case '#': {
      size_t n = 0;
      while (n < name.size() && IsDigit(name[n])) ++n;
      return n > 0 && Matches(pattern.substr(1), name.substr(n));
    }
    default:
      return !name.empty() && Upper(name[0]) == pattern[0] && Matches(pattern.substr(1), name.substr(1));
  }
}

// The name as one path: the old separator 0x5C as '/', "./" in front dropped. Double-byte
// characters stay whole (their trail byte may be 0x5C or a letter).
std::string Normalised(std::string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size();) {
    size_t len = CharLength(name, i);
    if (len == 1 && name[i] == '\\') out.push_back('/');
    else out.append(name.substr(i, len));
    i += len;
  }
  while (out.size() >= 2 && out[0] == '.' && out[1] == '/') out.erase(0, 2);
  return out;
}

// Equal but for the case of single-byte letters; the bytes of double-byte characters are
// compared as they are.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size();) {
    size_t len = CharLength(a, i);
    if (len == 1 ? Upper(a[i]) != Upper(b[i]) : a.substr(i, 2) != b.substr(i, 2)) return false;
    i += len;
  }
  return true;
}

struct Path {
  std::string folder;  // empty: the card directory
  std::string base;
};

Path Split(std::string_view name) {
  const std::string n = Normalised(name);
  const size_t slash = n.rfind('/');
  if (slash == std::string::npos) return {"", n};
  return {n.substr(0, slash), n.substr(slash + 1)};
}

bool Listed(const Path& p, bool livesOnOnly) {
  for (const WrittenName& w : kWrittenNames) {
    if (livesOnOnly && !w.livesOn) continue;
    if (w.where == kCardDirectory && !p.folder.empty()) continue;
    if (Matches(w.pattern, p.base)) return true;
  }
  return false;
}

// An existing name that is another name of a listed file: a link, or the same file through
// another folder. The card directory holds the listed names; the name's own folder the
// side files and new data files beside a data file.
bool LinkToListed(std::string_view name, const Path& p, bool livesOnOnly) {
  // Wherever the name leads: a name the user typed may lead out and back in.
  if (!FileExists(name, Reach::AsTyped)) return false;
  std::vector<std::string> folders{"."};
  if (!p.folder.empty()) folders.push_back(p.folder);
  for (size_t k = 0; k < folders.size(); ++k) {
    const bool cardDirectory = k == 0;
    for (const std::string& entry : DirectoryNames(folders[k])) {
      bool candidate = false;
      for (const WrittenName& w : kWrittenNames) {
        if (livesOnOnly && !w.livesOn) continue;
        if (w.where == kCardDirectory && !cardDirectory) continue;
        candidate = candidate || Matches(w.pattern, entry);
      }
      if (!candidate) continue;
      std::string sjis;
      const std::string listed = Utf8ToSjis(entry, sjis) ? sjis : entry;
      if (SameFile(name, cardDirectory ? listed : p.folder + "/" + listed)) return true;
    }
  }
  return false;
}

bool Written(std::string_view name, bool livesOnOnly) {
  if (Normalised(name).empty()) return false;
  const Path p = Split(name);
  if (Listed(p, livesOnOnly) || LinkToListed(name, p, livesOnOnly)) return true;
  if (livesOnOnly) return false;
  return SameFileOrName(name, PrinterFileName());
}

}  // namespace

std::string PrinterFileName() {
  const std::string file = PrinterFile();
  std::string sjis;
  return Utf8ToSjis(file, sjis) ? sjis : file;
}

bool SameFileOrName(std::string_view a, std::string_view b) {
  if (a.empty() || b.empty()) return false;
  return EqualNoCase(Normalised(a), Normalised(b)) || SameFile(a, b);
}

bool IsSystemFile(std::string_view name) { return Written(name, true); }

bool IsWrittenName(std::string_view name) { return Written(name, false); }

bool MayBeDataFile(std::string_view name) { return NameLeadsInside(name) && !IsWrittenName(name); }
