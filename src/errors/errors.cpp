/*
 * Decides what a run-time error code does to the program. HandleError stores a code of the flag
 * group in ui.errorFlag and ui.errorCode and returns; for another code it writes a message, to
 * stderr for a job and to the screen otherwise, and ends the program. TellFlagError later shows a
 * stored code through ReportError.
 */
#include "errors/errors.h"

#include <cstdio>

#include "platform/sjis.h"
#include "toolkit/draw.h"
#include "toolkit/edit_line.h"
#include "toolkit/keys.h"
#include "toolkit/prompts.h"

bool IsFlagError(int code) {
  switch (code) {
    case kIllegalFunctionCall: case kOverflow: case kDivisionByZero: case kBadFileNumber:
    case kFileNotFound: case kBadFileMode: case kFileAlreadyOpen: case kReadPastEnd:
    case kBadFileName: case kDeviceUnavailable: case kFeatureNotSupported: case kAccessError:
    case kPathNotFound:
      return true;
    // A code not listed counts as fatal, unknown ones included.
    default:
      return false;
  }
}

const char* ErrorCondition(int code) {
  switch (code) {
    case 5: return "argument out of range";
    case 6: return "arithmetic overflow";
    case 7: case 14: return "out of memory";
    case 11: return "division by zero";
    case 24: return "the printer does not answer";
    case 25: return "device fault";
    case 27: return "out of paper";
    case 52: return "bad file name or file number";
    case 53: return "file not found";
    case 54: return "bad file mode";
    case 55: return "file already open";
    case 57: return "device input/output error";
    case 61: return "disk full";
    case 62: return "read past the end of a file";
    case 63: return "bad record number";
    case 64: return "bad file name";
    case 68: return "device unavailable";
    case 70: return "write-protected";
    case 71: return "disk not ready";
    case 72: return "disk media error";
    case 73: return "feature not supported";
    case 75: return "path or file access error";
    case 76: return "path not found";
    // An unlisted code still gives a usable message: 99 becomes "error (error 99)" in
    // ErrorConditionWithCode.
    default: return "error";
  }
}

namespace {

void SayFailureNote(const Ui& ui) {
  if (!ui.console.failureNote.empty())
    std::fprintf(stderr, "%s: %s\n", ui.console.program, ui.console.failureNote.c_str());
}

std::string GeneralMessage(int code) {
  return "ERROR-CODE:" + NumberText(code) + Sjis("エラーが起こりました。エラーコードを控えて下さい。");
}

}  // namespace

void ReportError(Ui& ui, int code) {
  if (code == 0) return;
  BeepUi(ui);
  // The prompt has no text and length 0, so it serves just to hold the message. The designer takes
  // fixed colour numbers here and in HandleError, not the card colours.
  TextPrompt(ui, 24, 2, "", 0, ui.designer ? 7 : Colour(ui, kCommentTitle), GeneralMessage(code));
}

void TellFlagError(Ui& ui) {
  // The flag is tested because ui.errorCode keeps its old value after ClearErrorFlag. The flag
  // stays set after the message.
  if (ui.errorFlag.empty() || ui.console.keys.kind == KeySourceKind::Job) return;
  ReportError(ui, ui.errorCode);
}

void HandleFileError(Ui& ui, int code, std::string_view file) {
  // A job ends with the message, so its own name is not needed back.
  if (code != 0 && !IsFlagError(code) && ui.console.keys.kind == KeySourceKind::Job)
    ui.console.jobFile = SjisToUtf8(Trim(file));
  // A flag error comes back from here, and so jobFile was left alone for the job's later messages.
  HandleError(ui, code);
}

std::string ErrorConditionWithCode(int code) {
  return std::string(ErrorCondition(code)) + " (error " + std::to_string(code) + ")";
}

void HandleError(Ui& ui, int code) {
  // Success does not clear an earlier flag, so a caller that tests the flag after several steps
  // has to clear it before the first.
  if (code == 0) return;
  if (IsFlagError(code)) {
    ui.errorFlag = "ERR";
    ui.errorCode = code;
    return;
  }
  if (ui.console.keys.kind == KeySourceKind::Job) {
    // A command-line job has nobody to read the screen: the message goes with its file.
    std::fprintf(stderr, "%s: %s: %s\n", ui.console.program, ui.console.jobFile.c_str(),
                 ErrorConditionWithCode(code).c_str());
    SayFailureNote(ui);
    EndProgram(ui.console, 1);
  }
  ClearScreen(ui, ui.designer ? 0 : Colour(ui, kScreenBackground));
  SetColour(ui, 7);
  Locate(ui, 1, 1);
  // A bad record number is reported as lack of memory, except in the designer.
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
    // The input field starts where the "? " ended and reaches towards the row's end: from column
    // 53 it is 27 wide. Other keys that end the editing just start it again.
    EditLine(ui, 1, col, "", 80 - col, 7, 0);
  } while (!KeyIs(ui, "RETURN"));
  // The note goes to stderr and not through the screen calls, so the console is closed before it.
  ConsoleClose(ui.console);
  SayFailureNote(ui);
  EndProgram(ui.console, 1);
}
