// A design export file from outside, imported into a card and taken through what the
// designer does with it: the settings screen, the names check, the field table and the
// layout.
#include <algorithm>
#include <memory>
#include <string>

#include "designer/designer.h"
#include "store/catalogue.h"
#include "fuzz_support.h"

namespace {

int Started(Console&, const std::string&, const std::vector<std::string>&) { return 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnterScratchDirectory();
  PutFile("CTBL1.FMT", std::string_view(reinterpret_cast<const char*>(data), size));
  PutFile("TOMOSU.FMR", "");
  auto d = std::make_unique<Designer>();
  // Import the default name; a file that is not a design is said so (RETURN) and the
  // prompt left (ESC). Then enough answers for every page break of the layout.
  std::string keys = "{RETURN}{RETURN}{ESC}";
  for (int i = 0; i < 12; ++i) keys += "{RETURN}";
  FreshUi(d->ui, keys);
  d->ui.designer = true;
  d->startProgram = Started;
  if (!CatalogueOpen(d->ui, d->catalogue)) return 0;
  d->ui.env.cardName[1] = "X";
  LoadDefinition(*d, 1);
  ImportDesign(*d);
  DrawSettingsScreen(*d);
  DataFileNameAllowed(*d, d->def.dataFile);
  ExportNameAllowed(*d, d->def.dataFile);
  CompactFieldTable(*d);
  DrawSettingsScreen(*d);
  // The layout sees only a table the field table editor would let go.
  const int fields = d->def.fieldCount;
  bool inRange = fields >= 1 && fields <= kMaxFields;
  for (int i = 1; inRange && i <= fields; ++i) {
    const FieldDef& f = d->def.field[i];
    inRange = (f.type == kText || f.type == kNumber || f.type == kHidden) && f.length >= 1 && f.length <= 80 &&
              f.repeat >= 0 && f.repeat <= 18;
  }
  int lastPage = 0;
  if (inRange) AutoLayout(*d, lastPage);
  return 0;
}
