// The start of a design run and the design menu: the card name, and f1-f4 on the whole
// design.
#include <algorithm>

#include "designer/designer.h"
#include "errors/errors.h"
#include "platform/sjis.h"
#include "toolkit/draw.h"
#include "toolkit/edit_line.h"
#include "toolkit/help.h"
#include "toolkit/keys.h"

namespace {

constexpr size_t kNameBytes = 16;  // a card name's width in the catalogue

// The environment table keeps a name as its bytes on a line of its own, and its reader
// stops a name at a comma, takes a leading double quote as a quoted name and skips leading
// blanks. A name that such reading would change is refused here, where names are typed,
// so that the main program gets back exactly the name the user saw; control bytes (a line
// end above all) would split the line.
bool NameComesBack(const std::string& name) {
  if (!name.empty() && name.front() == ' ') return false;
  for (unsigned char c : name) {
    if (c == ',' || c == '"' || c < 0x20 || c == 0x7F) return false;
  }
  return true;
}


void RedrawSettingsScreen(Designer& d) {
  ClearScreen(d.ui, Colour(d.ui, kScreenBackground));
  DrawSettingsScreen(d);
}

}  // namespace

void ClearDefinition(Designer& d) {
  CardDef& def = d.def;
  def.preserved.clear();
  def.dataFile.clear();
  def.childCard = def.keyField = def.partnerKeyField = 0;
  def.windowRight = def.windowBottom = def.coProcess = def.pageCount = 0;
  for (int i = 1; i <= kMaxFields; ++i) def.field[i] = FieldDef{};
  d.origin.fill(0);
  // The record length, field count, page count and search settings of the image stay as
  // they were read; everything else becomes blank.
  std::string image(kCatalogueRecord, ' ');
  if (d.image.size() == kCatalogueRecord) {
    image.replace(29, 6, d.image, 29, 6);
    image[47] = d.image[47];
    image.replace(56, 8, d.image, 56, 8);
  }
  d.image = std::move(image);
}

void LoadDefinition(Designer& d, int n) {
  Ui& ui = d.ui;
  d.card = n;
  d.currentRow = 1;
  d.clipboard = FieldDef{};
  d.clipboardOrigin = 0;
  d.origin.fill(0);
  d.def = CardDef{};
  d.image.assign(kCatalogueRecord, ' ');
  std::string& name = ui.env.cardName[n];
  bool read = false;
  if (!TrimRight(name).empty()) {
    ClearErrorFlag(ui);
    if (n <= CatalogueRecordCount(ui, d.catalogue)) {
      std::string image;
      ClearErrorFlag(ui);
      if (CatalogueReadImage(ui, d.catalogue, n, image)) {
        d.image = image;
        RecordToCard(d.image, d.def, name);
        read = true;
      }
    }
  }
  // An empty slot, a slot beyond the end of the catalogue and a record that cannot be read
  // are all designed as a new card under the name the slot has.
  if (!read) ClearDefinition(d);
  // Each stored field is its own origin until the field table moves it.
  for (int i = 1; i <= std::min(d.def.fieldCount, kMaxFields); ++i) d.origin[i] = read ? i : 0;
  d.startName = name;
  d.storedDataFile = d.def.dataFile;
  ClearScreen(ui, Colour(ui, kScreenBackground));
  DrawSettingsScreen(d);
}

DesignStep DesignMenu(Designer& d) {
  Ui& ui = d.ui;
  std::string& cardName = ui.env.cardName[d.card];
  for (;;) {
    SetColour(ui, Colour(ui, kKeyHelp));
    PrintAt(ui, 24, 1,
            Sjis("f1.デザインコピー f2.デザイン破棄 f3.デザイン出力 f4.デザイン読込") + std::string(30, ' '));
    SetColour(ui, 6);
    std::string typed = EditLine(ui, 4, 15, cardName, kNameBytes, Colour(ui, kCursor), Colour(ui, kChildBackground));
    Blank(ui, 24, 1, 79);
    if (KeyAccepts(ui, true)) {
      if (Trim(typed).empty() || !NameComesBack(typed)) {
        BeepUi(ui);
        continue;
      }
      cardName = CutToBytes(TrimRight(typed), kNameBytes);
      return DesignStep::DataFileName;
    }
    if (KeyIs(ui, "HELP")) {
      ShowHelp(ui, HelpTopic::kCardDesign);
      // The help page covered the right half of the settings window.
      DrawSettingsScreen(d);
    } else if (KeyIs(ui, "F1")) {
      ScreenClearText(ui.console.screen);
      if (CopyDesign(d)) d.def.dataFile.clear();
      RedrawSettingsScreen(d);
    } else if (KeyIs(ui, "F2")) {
      if (DeleteDesign(d) == DesignStep::Done) return DesignStep::Done;
    } else if (KeyIs(ui, "F3")) {
      ExportDesign(d);
      DrawSettingsScreen(d);
    } else if (KeyIs(ui, "F4")) {
      ImportDesign(d);
      DrawSettingsScreen(d);
    } else if (KeyIs(ui, "ESC")) {
      cardName = d.startName;
      return DesignStep::Done;
    } else {
      BeepUi(ui);
    }
  }
}
