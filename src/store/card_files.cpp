/*
 * Walks the catalogue record by record and compares a name with each card's data file and that
 * file's side file, stopping at the first match.
 */
#include "store/card_files.h"

#include <algorithm>
#include <string>

#include "platform/sjis.h"
#include "store/data_file.h"
#include "store/own_files.h"
#include "types/ui.h"

bool IsCardDataFile(Ui& ui, Catalogue& cat, std::string_view name, int except) {
  const std::string flag = ui.errorFlag;
  const int records = std::min(CatalogueRecordCount(ui, cat), kMaxCards);
  bool taken = false;
  for (int k = 1; k <= records && !taken; ++k) {
    std::string image, cardName;
    CardDef card;
    if (k == except || !CatalogueReadImage(ui, cat, k, image)) continue;
    RecordToCard(image, card, cardName);
    const std::string file = Trim(card.dataFile);
    // Without the test for empty, a card with no data file would claim the bare name .DEL.
    taken = !file.empty() && (SameFileOrName(name, file) || SameFileOrName(name, DeletedBytesFileName(file)));
  }
  ui.errorFlag = flag;
  return taken;
}
