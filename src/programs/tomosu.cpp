// TOMOSU: the card catalogue, main menu and all record work.
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "catalogue/command_jobs.h"
#include "catalogue/startup.h"
#include "catalogue/tomosu_state.h"
#include "errors/errors.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/programs_info.h"
#include "programs/session_start.h"

int main(int argc, char** argv) {
  const MissingDescriptors missing = OpenMissingStandardDescriptors();
  CommandLine line;
  const int answered = AnswerCommandLine(argc, argv, Program::Tomosu, line, missing);
  if (answered >= 0) return answered;
  if (line.job.kind != CommandJob::Kind::None) return RunCommandJob(line.job, line.waitSeconds, missing);
  std::string error;
  // The state holds the screen model and the record buffers: too big for the stack.
  auto t = std::make_unique<Tomosu>();
  if (!StartSession(t->catalogue, t->ui.console, line, error)) {
    std::fprintf(stderr, "tomosu: %s\n", error.c_str());
    return 2;
  }
  t->startArgument = StartArgument(line.words);
  try {
    RunTomosu(*t);
  } catch (const std::bad_alloc&) {
    // Out of memory anywhere in the run: the memory message, then the end.
    HandleError(t->ui, kOutOfMemory);
  } catch (...) {
    // Never leave the user with a terminal in raw mode.
    ConsoleClose(t->ui.console);
    throw;
  }
}
