// TOMOSOVL: the card designer and the environment settings, started by TOMOSU.
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "designer/designer.h"
#include "designer/designer_state.h"
#include "errors/errors.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/programs_info.h"
#include "programs/session_start.h"

int main(int argc, char** argv) {
  const MissingDescriptors missing = OpenMissingStandardDescriptors();
  CommandLine line;
  const int answered = AnswerCommandLine(argc, argv, Program::Tomosovl, line, missing);
  if (answered >= 0) return answered;
  std::string error;
  auto d = std::make_unique<Designer>();
  d->ui.designer = true;
  if (!StartSession(d->catalogue, d->ui.console, line, error)) {
    std::fprintf(stderr, "tomosovl: %s\n", error.c_str());
    return 2;
  }
  try {
    StartDesigner(*d);
  } catch (const std::bad_alloc&) {
    // Out of memory anywhere in the run: the memory message, then the end.
    HandleError(d->ui, kOutOfMemory);
  } catch (...) {
    // Never leave the user with a terminal in raw mode.
    ConsoleClose(d->ui.console);
    throw;
  }
  // Back here when TOMOSU could not be started.
  EndProgram(d->ui.console, 0);
}
