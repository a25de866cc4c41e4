#include "toolkit/help.h"

#include "platform/files.h"
#include "platform/programs.h"
#include "platform/sjis.h"
#include "toolkit/draw.h"
#include "toolkit/help_record.h"

namespace {

// TOMOSU.HLP in the current directory, else the one installed with the program.
int OpenHelpFile(File& f) {
  if (FileOpen(f, "TOMOSU.HLP", OpenMode::Read) == kOk) return kOk;
  std::string path = FindProgramFile("TOMOSU.HLP");
  if (path.empty()) return kFileNotFound;
  // The path is an operating-system name (UTF-8); the file layer takes the system's own
  // texts, so it goes back to Shift-JIS first.
  std::string name;
  if (!Utf8ToSjis(path, name)) return kBadFileName;
  return FileOpen(f, name, OpenMode::Read, Reach::AsTyped);
}

}  // namespace

void ShowHelp(Ui& ui, HelpTopic which) {
  const int topic = static_cast<int>(which);
  ui.errorFlag.clear();
  File f;
  if (OpenHelpFile(f) != kOk) {
    ui.errorFlag = "ERR";
    return;
  }
  int64_t length = 0;
  if (FileLength(f, length) != kOk || topic < 1 || topic > length / static_cast<int64_t>(kHelpRecordBytes)) return;
  std::string record(kHelpRecordBytes, ' ');
  size_t got = 0;
  if (FileReadAt(f, static_cast<int64_t>(topic - 1) * static_cast<int64_t>(kHelpRecordBytes), record.data(),
                 kHelpRecordBytes, got) != kOk ||
      got != kHelpRecordBytes) {
    ui.errorFlag = "ERR";
    return;
  }
  FileClose(f);
  int border = ui.designer ? 0 : Colour(ui, kWindowBorder);
  int background = ui.designer ? 0 : Colour(ui, kScreenBackground);
  DrawWindow(ui, 2, 38, 23, 78, 7, 0, 6, border, Trim(record.substr(0, kHelpTitleBytes)));
  SetColour(ui, 7);
  for (size_t k = 1; k <= kHelpLines; ++k) {
    PrintAt(ui, static_cast<int>(k) + 4, 38, TrimRight(record.substr(HelpLineOffset(k), kHelpLineBytes)), true);
  }
  Locate(ui, 22, 79);
  SetColour(ui, 7);
  // Any key closes the page; it is taken raw, so not even Ctrl+C ends the program here.
  AwaitKey(ui.console);
  DrawWindow(ui, 2, 38, 23, 78, background, background, background, background, "");
}
