#include "output/own_files.h"

#include <string>

#include "browser/card_files.h"
#include "browser/data_file.h"
#include "catalogue/own_files.h"
#include "errors/errors.h"
#include "platform/files.h"
#include "platform/sjis.h"

bool IsOwnFile(Tomosu& t, std::string_view name) {
  // The catalogue, the table, the help, the label formats, indexes and side files.
  if (IsSystemFile(name)) return true;
  // Every card's data file, read from the catalogue, also one that does not exist yet.
  Ui& ui = t.ui;
  const std::string flag = ui.errorFlag;
  bool own = IsCardDataFile(ui, t.catalogue, name);
  own = own || SameFile(name, t.data.name) || SameFile(name, DeletedBytesFileName(t.data.name));
  ui.errorFlag = flag;
  return own;
}
