#include "store/own_files.h"

#include <string>

#include "platform/files.h"
#include "platform/sjis.h"

namespace {

constexpr std::string_view kSystemFiles[] = {"TOMOSU.FMR", "TOMOSU.TBL", "TOMOSU.HLP", "TOMOSU.SFM", "HOMURA.TMP"};

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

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

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// "IX" card "X" field ".INX", in the card directory.
bool IsIndexName(std::string_view n) {
  if (n.size() < 9 || Upper(n[0]) != 'I' || Upper(n[1]) != 'X' || !EqualNoCase(n.substr(n.size() - 4), ".INX"))
    return false;
  std::string_view middle = n.substr(2, n.size() - 6);
  size_t x = 0;
  while (x < middle.size() && middle[x] >= '0' && middle[x] <= '9') ++x;
  return x > 0 && x + 1 < middle.size() && Upper(middle[x]) == 'X' && AllDigits(middle.substr(x + 1));
}

}  // namespace

bool SameFileOrName(std::string_view a, std::string_view b) {
  if (a.empty() || b.empty()) return false;
  return EqualNoCase(Normalised(a), Normalised(b)) || SameFile(a, b);
}

bool IsSystemFile(std::string_view name) {
  const std::string n = Normalised(name);
  // The side file of any data file, whichever card it belongs to.
  if (n.size() >= 4 && EqualNoCase(std::string_view(n).substr(n.size() - 4), ".DEL")) return true;
  if (IsIndexName(n)) return true;
  for (std::string_view own : kSystemFiles)
    if (SameFileOrName(n, own)) return true;
  return false;
}

bool OwnFileNameAllowed(std::string_view name) { return NameStaysInside(name) && !IsSystemFile(name); }
