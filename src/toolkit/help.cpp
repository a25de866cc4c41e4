#include "toolkit/help.h"

#include "platform/files.h"
#include "platform/programs.h"
#include "platform/sjis.h"
#include "toolkit/draw.h"

namespace {

constexpr int kHelpRecord = 740;

// TOMOSU.HLP in the current directory, else the one installed with the program.
int OpenHelpFile(File& f) {
  if (FileOpen(f, "TOMOSU.HLP", OpenMode::Read) == kOk) return kOk;
  std::string path = FindProgramFile("TOMOSU.HLP");
  if (path.empty()) return kFileNotFound;
  // The path is an operating-system name (UTF-8); the file layer takes the system's own
  // texts, so it goes back to Shift-JIS first.
  std::string name;
  if (!Utf8ToSjis(path, name)) return kBadFileName;
  return FileOpen(f, name, OpenMode::Read);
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
  if (FileLength(f, length) != kOk || topic < 1 || topic > length / kHelpRecord) return;
  std::string record(kHelpRecord, ' ');
  size_t got = 0;
  if (FileReadAt(f, static_cast<int64_t>(topic - 1) * kHelpRecord, record.data(), kHelpRecord, got) != kOk ||
      got != kHelpRecord) {
    ui.errorFlag = "ERR";
    return;
  }
  FileClose(f);
  int border = ui.designer ? 0 : Colour(ui, kWindowBorder);
  int background = ui.designer ? 0 : Colour(ui, kScreenBackground);
  DrawWindow(ui, 2, 38, 23, 78, 7, 0, 6, border, Trim(record.substr(0, 20)));
  SetColour(ui, 7);
  for (int k = 1; k <= 18; ++k) {
    PrintAt(ui, k + 4, 38, TrimRight(record.substr(20 + 40 * (k - 1), 40)), true);
  }
  Locate(ui, 22, 79);
  SetColour(ui, 7);
  // Any key closes the page; it is taken raw, so not even Ctrl+C ends the program here.
  AwaitKey(ui.console);
  DrawWindow(ui, 2, 38, 23, 78, background, background, background, background, "");
}
