// The run-time error handler shared by both programs: failures of the flag group set the
// error flag and the caller goes on; the others show their message and end the program.
#pragma once
#include <string>
#include <string_view>

#include "platform/error_codes.h"
#include "types/ui.h"

bool IsFlagError(int code);
// The condition of a code as the error table names it ("file not found" ...), for messages
// outside the screens.
const char* ErrorCondition(int code);
// The same with its code, as every message outside the screens gives a failed file's
// condition: "disk full (error 61)".
std::string ErrorConditionWithCode(int code);
// code 0 does nothing. A flag error sets ui.errorFlag to "ERR"; a fatal one does not return.
void HandleError(Ui& ui, int code);
// HandleError for a failure of one file of the card directory (`file`, Shift-JIS) that is
// not the file a command-line job names: a job's message that ends it names that file.
void HandleFileError(Ui& ui, int code, std::string_view file);
// HandleError and tell the caller whether the operation succeeded.
inline bool Succeeded(Ui& ui, int code) {
  HandleError(ui, code);
  return code == 0;
}
// Tells the user of a failure that the caller handles (the error flag group) and goes on: the
// general message of the error table with the code, on row 24 until a key is pressed.
void ReportError(Ui& ui, int code);
// For an operation that did nothing because of a failure of the flag group (the error flag
// is set): tells the user, as ReportError does, so that it never looks done. A command-line
// job says it in its own message instead; a failure of the other group has ended the
// program already.
void TellFlagError(Ui& ui);
inline void ClearErrorFlag(Ui& ui) { ui.errorFlag.clear(); }
inline bool ErrorFlagSet(const Ui& ui) { return !ui.errorFlag.empty(); }
