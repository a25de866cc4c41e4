// Adds a parent card to the large card that gen_card made in the current directory: card 3
// "REL", whose child card is card 1 (SEQ) with the 10-byte code field as the partner key,
// and one record in REL.DAT whose key is KEY. A related card lookup from that record reads
// the whole child data file. Written by the system's own writers.
//
//   gen_related KEY
#include <cstdio>
#include <string>

#include "errors/errors.h"
#include "platform/console.h"
#include "platform/sjis.h"
#include "store/catalogue.h"
#include "store/data_file.h"
#include "store/environment_table.h"
#include "types/environment.h"
#include "types/ui.h"

namespace {

constexpr int kParentCard = 3;
constexpr int kChildCard = 1;
constexpr int kChildCodeField = 2;
constexpr int kKeyLength = 10;

CardDef ParentCard() {
  CardDef c;
  c.dataFile = "REL.DAT";
  c.recordLength = kKeyLength;
  c.fieldCount = 1;
  c.childCard = kChildCard;
  c.keyField = 1;
  c.partnerKeyField = kChildCodeField;
  c.windowRight = 40;
  c.windowBottom = 6;
  c.pageCount = 1;
  FieldDef& f = c.field[1];
  f.name = Sjis("コード");
  f.position = 1;
  f.length = kKeyLength;
  f.repeat = 1;
  f.page = 1;
  f.column = 3;
  f.row = 4;
  return c;
}

bool Fail(const char* what) {
  std::fprintf(stderr, "gen_related: %s\n", what);
  return false;
}

bool WriteParent(const std::string& key) {
  Ui ui;
  ConsoleOpenTest(ui.console, {});
  ReadEnvironment(ui);
  ui.env.cardName[kParentCard] = "REL";
  ClearErrorFlag(ui);
  WriteEnvironment(ui);
  if (ErrorFlagSet(ui)) return Fail("cannot write TOMOSU.TBL");
  Catalogue cat;
  if (!CatalogueOpen(ui, cat)) return Fail("cannot open TOMOSU.FMR");
  const CardDef parent = ParentCard();
  if (!CatalogueWrite(ui, cat, kParentCard, parent)) return Fail("cannot write TOMOSU.FMR");
  CatalogueClose(cat);
  CardData data;
  if (!OpenDataFile(ui, data, parent)) return Fail("cannot open REL.DAT");
  SetFieldValue(parent, data.record, 1, 1, key);
  if (!WriteRecord(ui, data, 1)) return Fail("cannot write REL.DAT");
  CloseDataFile(data);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gen_related KEY\n");
    return 2;
  }
  return WriteParent(argv[1]) ? 0 : 1;
}
