#include "output/own_files.h"

#include <string>

#include "catalogue/own_files.h"
#include "errors/errors.h"
#include "platform/files.h"
#include "platform/sjis.h"

bool IsOwnFile(Tomosu& t, std::string_view name) {
  if (IsSystemFile(name)) return true;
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
    own = SameFileOrName(name, file);
  }
  own = own || SameFileOrName(name, t.data.name);
  ui.errorFlag = flag;
  return own;
}
