#include "output/label_reference.h"

#include "errors/errors.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "store/files_in_use.h"
#include "store/label_format.h"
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
    if (Accepted(ui)) {
      name = Trim(typed);
      return true;
    }
    if (KeyIs(ui, "ESC")) return false;
    if (KeyIs(ui, "HELP")) {
      ShowHelp(ui, HelpTopic::kLabelFormat);
      return false;
    }
  }
}

void Refuse(Ui& ui) {
  BeepUi(ui);
  ui.lastKey = "ERR";
}

}  // namespace

void WriteReference(Ui& ui, Catalogue& catalogue, const CardData& data, LabelFormatState& labelFormat) {
  std::string name;
  if (!AskName(ui, "書式出力ファィル名", name)) return;
  // The record goes over the first bytes of the file: never over a file the system lives on.
  if (IsOwnFile(ui, catalogue, data, name)) {
    SayFileIsTaken(ui, 24, 2, Colour(ui, kCommentTitle), name);
    ui.lastKey = "ERR";
    return;
  }
  LabelFormatState& s = labelFormat;
  EncodeLabelFormat(s.format, s.record);
  ClearErrorFlag(ui);
  File f;
  int rc = FileOpen(f, name, OpenMode::ReadWrite, Reach::AsTyped);
  if (rc == kOk) rc = FileWriteAt(f, 0, s.record.data(), s.record.size());
  // A format that did not reach the file is not reported as written.
  if (!Succeeded(ui, rc)) return Refuse(ui);
  ui.lastKey.clear();
}

void ReadReference(Ui& ui, LabelFormatState& labelFormat) {
  std::string name;
  if (!AskName(ui, "書式入力ファィル名", name)) return;
  ClearErrorFlag(ui);
  // Reading never makes a file: a name typed wrong leaves nothing behind.
  File f;
  std::string bytes(kLabelRecord, ' ');
  size_t got = 0;
  int rc = FileOpen(f, name, OpenMode::Read, Reach::AsTyped);
  if (rc == kOk) rc = FileReadAt(f, 0, bytes.data(), bytes.size(), got);
  // A missing file, one that cannot be read and one shorter than a record are all refused.
  if (!Succeeded(ui, rc) || got < bytes.size()) return Refuse(ui);
  LabelFormatState& s = labelFormat;
  s.record = bytes;
  s.format = DecodeLabelFormat(bytes);
  s.loadedRecord = 0;
  ui.lastKey.clear();
}
