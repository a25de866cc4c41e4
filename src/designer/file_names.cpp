// Which names a design may give its data file or write its export to: never one of the
// system's files, never outside the card directory, never another card's data.
#include <algorithm>

#include "browser/data_file.h"
#include "catalogue/own_files.h"
#include "designer/designer.h"
#include "errors/errors.h"
#include "platform/sjis.h"

namespace {

// Whether a name is the data file (or its side file) of a card of the catalogue other than
// card `except` (0: of any card).
bool IsCardDataFile(Designer& d, const std::string& name, int except) {
  Ui& ui = d.ui;
  const std::string flag = ui.errorFlag;
  const int records = std::min(CatalogueRecordCount(ui, d.catalogue), kMaxCards);
  bool taken = false;
  for (int k = 1; k <= records && !taken; ++k) {
    std::string image, cardName;
    CardDef card;
    if (k == except || !CatalogueReadImage(ui, d.catalogue, k, image)) continue;
    RecordToCard(image, card, cardName);
    const std::string file = Trim(card.dataFile);
    taken = !file.empty() && (SameFileOrName(name, file) || SameFileOrName(name, DeletedBytesFileName(file)));
  }
  ui.errorFlag = flag;
  return taken;
}

}  // namespace

bool DataFileNameAllowed(Designer& d, const std::string& name) {
  const std::string file = Trim(name);
  return !file.empty() && OwnFileNameAllowed(file) && !IsCardDataFile(d, file, d.card);
}

bool ExportNameAllowed(Designer& d, const std::string& name) {
  const std::string file = Trim(name);
  return !file.empty() && OwnFileNameAllowed(file) && !IsCardDataFile(d, file, 0) &&
         !SameFileOrName(file, Trim(d.storedDataFile)) && !SameFileOrName(file, Trim(d.def.dataFile));
}
