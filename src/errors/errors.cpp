#include "errors/errors.h"

#include "platform/sjis.h"
#include "toolkit/draw.h"
#include "toolkit/edit_line.h"
#include "toolkit/keys.h"
#include "toolkit/prompts.h"

bool IsFlagError(int code) {
  switch (code) {
    case 5: case 6: case 11: case 52: case 53: case 54: case 55: case 62: case 64:
    case 68: case 73: case 75: case 76:
      return true;
    default:
      return false;
  }
}

namespace {

std::string GeneralMessage(int code) {
  return "ERROR-CODE:" + NumberText(code) + Sjis("エラーが起こりました。エラーコードを控えて下さい。");
}

}  // namespace

void ReportError(Ui& ui, int code) {
  if (code == 0) return;
  BeepUi(ui);
  TextPrompt(ui, 24, 2, "", 0, ui.designer ? 7 : Colour(ui, kCommentTitle), GeneralMessage(code));
}

void HandleError(Ui& ui, int code) {
  if (code == 0) return;
  if (IsFlagError(code)) {
    ui.errorFlag = "ERR";
    return;
  }
  ClearScreen(ui, ui.designer ? 0 : Colour(ui, kScreenBackground));
  SetColour(ui, 7);
  Locate(ui, 1, 1);
  bool memory = code == kOutOfMemory || code == kStringSpace || (code == kBadRecordNumber && !ui.designer);
  if (memory) {
    Print(ui, Sjis("メモリが足りません"));
  } else if (code == kPrinterTimeout) {
    Print(ui, Sjis("PRINT.SYS が設定されていない可能性大"));
  } else {
    Print(ui, GeneralMessage(code));
  }
  Print(ui, "? ");
  // The message asks for a line; whatever is typed is ignored, RETURN ends the program.
  int col = ui.console.screen.col;
  do {
    EditLine(ui, 1, col, "", 80 - col, 7, 0);
  } while (!KeyIs(ui, "RETURN"));
  EndProgram(ui.console, 1);
}
