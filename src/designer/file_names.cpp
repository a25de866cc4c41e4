// Which names a design may give its data file or write its export to: never one of the
// system's files, never outside the card directory, never another card's data.
#include "store/card_files.h"
#include "store/own_files.h"
#include "designer/designer.h"
#include "platform/sjis.h"

bool DataFileNameAllowed(Designer& d, const std::string& name) {
  const std::string file = Trim(name);
  return !file.empty() && OwnFileNameAllowed(file) && !IsCardDataFile(d.ui, d.catalogue, file, d.card);
}

bool ExportNameAllowed(Designer& d, const std::string& name) {
  const std::string file = Trim(name);
  return !file.empty() && OwnFileNameAllowed(file) && !IsCardDataFile(d.ui, d.catalogue, file) &&
         !SameFileOrName(file, Trim(d.storedDataFile)) && !SameFileOrName(file, Trim(d.def.dataFile));
}
