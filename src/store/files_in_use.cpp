#include "store/files_in_use.h"

#include <string>

#include "errors/errors.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "store/card_files.h"
#include "store/data_file.h"
#include "store/own_files.h"

bool IsOwnFile(Ui& ui, Catalogue& cat, const CardData& data, std::string_view name) {
  // The catalogue, the table, the help, the label formats, indexes and side files.
  if (IsSystemFile(name)) return true;
  // Every card's data file, read from the catalogue, also one that does not exist yet.
  const std::string flag = ui.errorFlag;
  bool own = IsCardDataFile(ui, cat, name);
  own = own || SameFile(name, data.name) || SameFile(name, DeletedBytesFileName(data.name));
  ui.errorFlag = flag;
  return own;
}
