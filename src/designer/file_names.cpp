// Which names a design may give its data file or write its export to: never outside the
// card directory, never another card's data; a data file takes no name the system writes,
// an export goes over no file the system lives on.
#include "designer/designer.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "toolkit/draw.h"
#include "toolkit/prompts.h"
#include "store/card_files.h"
#include "store/own_files.h"

bool DataFileNameAllowed(Designer& d, const std::string& name) {
  const std::string file = Trim(name);
  return !file.empty() && MayBeDataFile(file) && !IsCardDataFile(d.ui, d.catalogue, file, d.card);
}

bool DataFileNameMayStay(Designer& d, const std::string& name) {
  const std::string file = Trim(name), stored = Trim(d.storedDataFile);
  // Cards of an old catalogue may read one file. The file a card has stays its own even so:
  // refused, the card could never be designed again without leaving its records behind.
  if (!file.empty() && !stored.empty() && MayBeDataFile(file) && SameFileOrName(file, stored)) return true;
  return DataFileNameAllowed(d, name);
}

void SayNotADataFile(Designer& d, const std::string& name) {
  BeepUi(d.ui);
  TextPrompt(d.ui, 24, 2, "", 0, 7, CutToBytes(Trim(name), 20) + Sjis(" はデータファイル名にできません"));
}

bool ExportNameAllowed(Designer& d, const std::string& name) {
  const std::string file = Trim(name);
  return !file.empty() && NameStaysInside(file) && !IsSystemFile(file) &&
         !IsCardDataFile(d.ui, d.catalogue, file) && !SameFileOrName(file, Trim(d.storedDataFile)) &&
         !SameFileOrName(file, Trim(d.def.dataFile));
}
