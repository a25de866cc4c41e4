// The operations of the design menu on a whole design (copy, delete, export, import) and
// the save of the definition as the card's catalogue record.
#include <string>

#include "designer/designer.h"
#include "designer/record_conversion.h"
#include "errors/errors.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "store/data_file.h"
#include "store/own_files.h"
#include "toolkit/draw.h"
#include "toolkit/help.h"
#include "toolkit/keys.h"
#include "toolkit/prompts.h"

namespace {


// A single-key answer of Y: an ordinary key (no key name) that is "Y" or "y".
bool AnsweredYes(const Ui& ui, const std::string& answer) {
  return ui.lastKey.empty() && (answer == "Y" || answer == "y");
}

std::string DesignFileName(int n) { return "CTBL" + std::to_string(n) + ".FMT"; }

// The file name a design prompt ends with; an empty answer means the default.
std::string ChosenFile(const std::string& typed, int n) {
  std::string name = TrimRight(typed);
  return name.empty() ? DesignFileName(n) : name;
}

void RedrawSettingsScreen(Designer& d) {
  ClearScreen(d.ui, Colour(d.ui, kScreenBackground));
  DrawSettingsScreen(d);
}

// A card to copy from has a name in the card list and a record in the catalogue.
bool CardStored(Designer& d, int k) {
  if (k < 1 || k > kMaxCards || TrimRight(d.ui.env.cardName[k]).empty()) return false;
  ClearErrorFlag(d.ui);
  return k <= CatalogueRecordCount(d.ui, d.catalogue);
}

// The first record of a design export file. A file that is missing, empty or shorter than
// one record is not a design: reading it would fill the card with whatever lies past its
// end.
bool ReadDesignFile(Ui& ui, const std::string& name, std::string& image) {
  ClearErrorFlag(ui);
  File f;
  if (!Succeeded(ui, FileOpen(f, name, OpenMode::Read, Reach::AsTyped))) return false;
  int64_t length = 0;
  if (!Succeeded(ui, FileLength(f, length)) || length < kCatalogueRecord) return false;
  std::string buf(kCatalogueRecord, ' ');
  size_t got = 0;
  if (!Succeeded(ui, FileReadAt(f, 0, buf.data(), buf.size(), got)) || got != buf.size()) return false;
  image = std::move(buf);
  return true;
}

}  // namespace

bool SaveDefinition(Designer& d) {
  Ui& ui = d.ui;
  if (d.def.recordLength > kMaxRecordLength) {
    BeepUi(ui);
    TextPrompt(ui, 24, 2, "", 0, Colour(ui, kKeyHelp), Sjis("総桁数が 4096ﾊﾞｲﾄ を越えました。"));
    RedrawSettingsScreen(d);
    return false;
  }
  std::string image = CardToRecord(d.def, ui.env.cardName[d.card]);
  ClearErrorFlag(ui);
  if (!CatalogueWriteImage(ui, d.catalogue, d.card, image)) {
    // The card must not look saved when its record is not in the catalogue: back to the
    // design menu, where ESC leaves the card as it was.
    BeepUi(ui);
    TextPrompt(ui, 24, 2, "", 0, Colour(ui, kKeyHelp), Sjis("カードファイルに書き込めませんでした。"));
    RedrawSettingsScreen(d);
    return false;
  }
  d.image = std::move(image);
  return true;
}

bool CopyDesign(Designer& d) {
  Ui& ui = d.ui;
  for (;;) {
    DrawWindow(ui, 3, 2, 19, 79, Colour(ui, kParentFrame), Colour(ui, kParentBackground),
               Colour(ui, kParentHeading), Colour(ui, kWindowBorder), Sjis("別カード一覧"));
    DrawCardList(ui);
    SetColour(ui, Colour(ui, kKeyHelp));
    PrintAt(ui, 24, 1, Sjis("参考にしたいカードの番号を入れて下さい") + std::string(20, ' '));
    SetColour(ui, 7);
    int k = NumberPrompt(ui, 23, 60, 0, 2, 6, Sjis("参照カード番号"));
    if (KeyAccepts(ui, true)) {
      std::string image;
      if (CardStored(d, k) && CatalogueReadImage(ui, d.catalogue, k, image)) {
        d.image = std::move(image);
        RecordToCard(d.image, d.def, ui.env.cardName[d.card]);
        FollowFieldsByName(d);
        return true;
      }
      BeepUi(ui);
      NumberPrompt(ui, 23, 50, 0, 0, 6, Sjis("その番号のカードはありません"));
    } else if (KeyGoesBack(ui)) {
      return false;
    } else if (KeyIs(ui, "HELP")) {
      ShowHelp(ui, HelpTopic::kChildAndSourceCard);
    } else {
      BeepUi(ui);
    }
  }
}

DesignStep DeleteDesign(Designer& d) {
  Ui& ui = d.ui;
  BeepUi(ui);
  std::string answer = TextPrompt(ui, 24, 20, "N", 0, 6, Sjis("カードを破棄して良いですか？(ESC)"));
  if (!AnsweredYes(ui, answer)) return DesignStep::Menu;
  ui.env.cardName[d.card].clear();
  BeepUi(ui);
  answer = TextPrompt(ui, 24, 20, "N", 0, 6, Sjis("データも消去して良いですか？(ESC)"));
  const bool eraseData = AnsweredYes(ui, answer);
  ClearDefinition(d);
  // The data go only once the card is gone from the catalogue: a refused save must not
  // leave a card whose records were deleted.
  if (!SaveDefinition(d)) return DesignStep::Menu;
  std::string dataFile = Trim(d.storedDataFile);
  // Only what the card owns goes: a stored name that leads to a system file, another card's
  // data or out of the directory (from a foreign or damaged catalogue) is left alone.
  if (eraseData && DataFileNameAllowed(d, dataFile)) {
    // A data file that is not there, or cannot be deleted, simply stays as it is.
    ClearErrorFlag(ui);
    HandleError(ui, FileDelete(dataFile));
    // The first bytes kept for restoring deleted records go with the records.
    if (!FileExists(dataFile)) FileDelete(DeletedBytesFileName(dataFile));
  }
  return DesignStep::Done;
}

void ExportDesign(Designer& d) {
  Ui& ui = d.ui;
  std::string typed = DesignFileName(d.card);
  std::string file;
  for (;;) {
    typed = TextPrompt(ui, 24, 30, typed, 12, 6, Sjis("出力するファイル名"));
    if (!KeyIs(ui, "RETURN") && !KeyIs(ui, "↓")) return;
    file = ChosenFile(typed, d.card);
    // A design written over a system file or a card's data would destroy the cards, the
    // settings or the records the programs live on: the name is asked again.
    if (ExportNameAllowed(d, file)) break;
    if (NameStaysInside(file)) SayFileIsTaken(ui, 24, 2, 7, file);
    else BeepUi(ui);
  }
  std::string image = d.image;
  image.resize(kCatalogueRecord, ' ');
  // Written whole through a temporary file: a folder that cannot be written gets nothing,
  // not half a design. The failure sets the error flag and nothing is said.
  ClearErrorFlag(ui);
  HandleError(ui, FileReplaceWhole(file, image, Reach::AsTyped));
}

void ImportDesign(Designer& d) {
  Ui& ui = d.ui;
  for (;;) {
    std::string typed = TextPrompt(ui, 24, 30, DesignFileName(d.card), 12, 6, Sjis("入力するカードデザイン名"));
    if (!KeyIs(ui, "RETURN") && !KeyIs(ui, "↓")) return;
    std::string image;
    if (ReadDesignFile(ui, ChosenFile(typed, d.card), image)) {
      d.image = std::move(image);
      RecordToCard(d.image, d.def, ui.env.cardName[d.card]);
      // A design from elsewhere may name a file the system writes as its data file (its
      // list file, the printer's file, the catalogue): the card gets the default name, for
      // the user to change. Another card's data file is taken over as the design has it.
      const std::string dataFile = Trim(d.def.dataFile);
      if (!dataFile.empty() && !MayBeDataFile(dataFile)) {
        SayNotADataFile(d, dataFile);
        d.def.dataFile.clear();
      }
      FollowFieldsByName(d);
      return;
    }
    BeepUi(ui);
    TextPrompt(ui, 24, 10, "", 0, 7, Sjis("ファイルが見つかりません。"));
  }
}
