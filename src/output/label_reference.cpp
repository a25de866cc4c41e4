#include "output/label_reference.h"

#include <strings.h>

#include "browser/data_file.h"
#include "errors/errors.h"
#include "output/label_format.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "toolkit/draw.h"
#include "toolkit/help.h"
#include "toolkit/keys.h"
#include "toolkit/prompts.h"

namespace {

constexpr const char* kReferenceFile = "SYOSHIKI.SAV";

// The file name dialogue of both directions; false when the user left it (the last key
// name then says how).
bool AskName(Ui& ui, const char* utf8Title, std::string& name) {
  for (;;) {
    std::string typed = TextPrompt(ui, 24, 2, kReferenceFile, 25, 7, Sjis(utf8Title));
    if (KeyAccepts(ui, false) || ui.lastKey.empty()) {
      name = Trim(typed);
      return true;
    }
    if (KeyIs(ui, "ESC")) return false;
    if (KeyIs(ui, "HELP")) {
      ShowHelp(ui, 22);
      return false;
    }
  }
}

void Refuse(Ui& ui) {
  BeepUi(ui);
  ui.lastKey = "ERR";
}

// Index files are named IX<card>X<field>.INX.
bool IsIndexFileName(std::string_view name) {
  size_t slash = name.find_last_of("/\\");
  std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
  if (base.size() < 9 || strncasecmp(base.data(), "IX", 2) != 0) return false;
  return strncasecmp(base.data() + base.size() - 4, ".INX", 4) == 0;
}

bool IsDataFileOf(std::string_view name, const std::string& dataFile) {
  std::string file = Trim(dataFile);
  return !file.empty() && (SameFile(name, file) || SameFile(name, DeletedBytesFileName(file)));
}

}  // namespace

bool IsSystemFile(Tomosu& t, std::string_view name) {
  for (const char* own : {"TOMOSU.FMR", "TOMOSU.TBL", "TOMOSU.HLP", kLabelFormatFile, "HOMURA.TMP"})
    if (SameFile(name, own)) return true;
  if (IsIndexFileName(name) || IsDataFileOf(name, t.current.dataFile)) return true;
  // Every card's data file: a reference written over one would destroy its first records.
  for (int n = 1; n <= kMaxCards; ++n) {
    if (t.ui.env.cardName[n].empty()) continue;
    CardDef card;
    std::string flag = t.ui.errorFlag;
    bool read = CatalogueReadOther(t.ui, t.catalogue, n, card);
    t.ui.errorFlag = flag;
    if (read && IsDataFileOf(name, card.dataFile)) return true;
  }
  return false;
}

void WriteReference(Tomosu& t) {
  Ui& ui = t.ui;
  std::string name;
  if (!AskName(ui, "書式出力ファィル名", name)) return;
  if (IsSystemFile(t, name)) return Refuse(ui);
  LabelFormatState& s = t.output.labelFormat;
  EncodeLabelFormat(s.format, s.record);
  ClearErrorFlag(ui);
  File f;
  int rc = FileOpen(f, name, OpenMode::ReadWrite);
  if (rc == kOk) rc = FileWriteAt(f, 0, s.record.data(), s.record.size());
  // A format that did not reach the file is not reported as written.
  if (!Succeeded(ui, rc)) return Refuse(ui);
  ui.lastKey.clear();
}

void ReadReference(Tomosu& t) {
  Ui& ui = t.ui;
  std::string name;
  if (!AskName(ui, "書式入力ファィル名", name)) return;
  ClearErrorFlag(ui);
  // Reading never makes a file: a name typed wrong leaves nothing behind.
  File f;
  std::string bytes(kLabelRecord, ' ');
  size_t got = 0;
  int rc = FileOpen(f, name, OpenMode::Read);
  if (rc == kOk) rc = FileReadAt(f, 0, bytes.data(), bytes.size(), got);
  // A missing file, one that cannot be read and one shorter than a record are all refused.
  if (!Succeeded(ui, rc) || got < bytes.size()) return Refuse(ui);
  LabelFormatState& s = t.output.labelFormat;
  s.record = bytes;
  s.format = DecodeLabelFormat(bytes);
  s.loadedRecord = 0;
  ui.lastKey.clear();
}
