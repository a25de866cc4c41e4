/*
 * Wraps a command line for bash, runs it and gathers its exit status and output by way of run.out
 * and run.err in the current directory, removed afterwards.
 */
#include "support/shell_run.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "support/test_ui.h"

Outcome Shell(const std::string& line) {
  const std::string program = std::string(TOMOSU_BIN_DIR) + "/tomosu";
  std::string command = "tomosu() { \"" + program + "\" \"$@\"; }; " + line;
  const std::string wrapped = "bash -c '" + std::string("set -o pipefail; ") + [&] {
    std::string q;
    // Closes the quotes, adds an escaped one and opens them again: it's becomes it'\''s.
    for (char c : command) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q;
  }() + "' </dev/null >run.out 2>run.err";
  Outcome r;
  const int status = std::system(wrapped.c_str());
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadBytes("run.out");
  r.errors = ReadBytes("run.err");
  std::filesystem::remove("run.out");
  std::filesystem::remove("run.err");
  return r;
}
