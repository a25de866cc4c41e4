#include "output/own_files.h"

#include <strings.h>

#include <string>

#include "browser/index_file.h"
#include "errors/errors.h"
#include "platform/files.h"
#include "platform/sjis.h"

namespace {

// IX<card>X<field>.INX, in any letter case, wherever it lies.
bool LooksLikeIndex(std::string_view name) {
  size_t slash = name.find_last_of("/\\");
  std::string base(slash == std::string_view::npos ? name : name.substr(slash + 1));
  if (base.size() < 9 || strncasecmp(base.c_str(), "IX", 2) != 0) return false;
  if (strcasecmp(base.c_str() + base.size() - 4, ".INX") != 0) return false;
  size_t i = 2;
  auto digits = [&] {
    size_t from = i;
    while (i < base.size() && base[i] >= '0' && base[i] <= '9') ++i;
    return i > from;
  };
  if (!digits() || i >= base.size() || (base[i] != 'X' && base[i] != 'x')) return false;
  ++i;
  return digits() && i == base.size() - 4;
}

}  // namespace

bool IsOwnFile(Tomosu& t, std::string_view name) {
  if (LooksLikeIndex(name)) return true;
  for (const char* own : {"TOMOSU.FMR", "TOMOSU.TBL", "TOMOSU.HLP", "TOMOSU.SFM"})
    if (SameFile(name, own)) return true;
  if (!FileExists(name)) return false;
  // Every card's data file, read from the catalogue; a record that cannot be read names
  // no file.
  Ui& ui = t.ui;
  const std::string flag = ui.errorFlag;
  const int cards = CatalogueRecordCount(ui, t.catalogue);
  CardDef other;
  bool own = false;
  for (int n = 1; n <= cards && n <= kMaxCards && !own; ++n) {
    ClearErrorFlag(ui);
    if (!CatalogueReadOther(ui, t.catalogue, n, other)) continue;
    const std::string file = Trim(other.dataFile);
    if (file.empty()) continue;
    own = SameFile(name, file) || SameFile(name, DeletedBytesFileName(file));
  }
  own = own || SameFile(name, t.data.name) || SameFile(name, DeletedBytesFileName(t.data.name));
  ui.errorFlag = flag;
  return own;
}
