/*
 * Finds executables and companion files starting from the running executable's own path, then
 * starts programs in two ways: by replacing this process, or through a shell child that it waits
 * for. Both ways give up the console and flush stdio before control leaves, and take the console
 * back afterwards; the in-place way gets that far only when exec fails. Signals are unblocked just
 * before exec, because the signal mask survives it and the new program would otherwise start with
 * them blocked.
 */
#include "platform/programs.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/files.h"
#include "platform/sjis.h"

namespace {

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  // The regular-file test matters because a directory with search permission also passes X_OK.
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Ctrl+C typed while a command runs on the terminal goes to the whole foreground group,
// this program included. It was meant for the command: once the command has ended it must
// not end the program too.
void DropInterrupts() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGQUIT);
  timespec none{0, 0};
  // The zero timeout takes one pending signal per call and fails at once when none is left. Both
  // signals must still be blocked here, or they would be delivered rather than wait to be taken.
  while (sigtimedwait(&set, nullptr, &none) > 0) {
  }
}

}  // namespace

std::string ProgramDirectory() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  // readlink adds no terminating zero, so the length comes from n.
  std::string path(buf, static_cast<size_t>(n));
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string FindProgramFile(const std::string& name) {
  std::string dir = ProgramDirectory();
  if (dir.empty()) return {};
  for (const std::string& candidate : {dir + "/" + name, dir + "/../share/tomosu/" + name}) {
    struct stat st;
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return candidate;
  }
  return {};
}

std::string FindProgram(const std::string& name) {
  if (name.empty()) return {};
  std::string dir = ProgramDirectory();
  if (!dir.empty()) {
    std::string beside = dir + "/" + name;
    if (IsExecutableFile(beside)) return beside;
  }
  const char* path = std::getenv("PATH");
  if (!path) return {};
  std::string list = path;
  // The <= lets a trailing colon count as an empty entry: for "/bin:" the second pass has start 5
  // equal to the size and tries the current directory.
  for (size_t start = 0; start <= list.size();) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    std::string entry = list.substr(start, end - start);
    // An empty entry is the current directory, as the shell reads PATH.
    std::string candidate = (entry.empty() ? "." : entry) + "/" + name;
    if (IsExecutableFile(candidate)) return candidate;
    start = end + 1;
  }
  return {};
}

int RunInPlace(Console& c, const std::string& name, const std::vector<std::string>& args) {
  std::string path = FindProgram(name);
  if (path.empty()) return kFileNotFound;
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(path.data());
  // argv points into path and these copies, so both must stay alive and unchanged until execv.
  std::vector<std::string> copies = args;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  ConsoleFlush(c);
  ConsoleHandOver(c);
  std::fflush(nullptr);
  UnblockSignals();
  execv(path.c_str(), argv.data());
  // Saved first, since the calls that take the console back may change errno.
  int err = errno;
  BlockSignals();
  ConsoleTakeBack(c);
  return ErrnoToCode(err);
}

int RunShellCommand(Console& c, const std::string& command, int& status) {
  status = 0;
  std::string utf8 = SjisToUtf8(command);
  // The child reports a failed exec through this pipe; it closes unseen when exec works.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return ErrnoToCode(errno);
  ConsoleSuspend(c);
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) {
    int err = errno;
    close(report[0]);
    close(report[1]);
    ConsoleResume(c);
    return ErrnoToCode(err);
  }
  if (pid == 0) {
    close(report[0]);
    UnblockSignals();
    signal(SIGPIPE, SIG_DFL);
    signal(SIGXFSZ, SIG_DFL);
    // Drawing nowhere, the command's output must not land in the printed screen.
    if (!c.terminal && dup2(STDERR_FILENO, STDOUT_FILENO) < 0) _exit(127);
    execl("/bin/sh", "sh", "-c", utf8.c_str(), static_cast<char*>(nullptr));
    int err = errno;
    ssize_t ignored = write(report[1], &err, sizeof err);
    (void)ignored;
    // _exit skips the exit handlers and stdio buffers inherited from the parent.
    _exit(127);
  }
  // The parent's write end must go before the read, or the read would never see end of file after
  // a successful exec.
  close(report[1]);
  int execErr = 0;
  ssize_t n;
  do {
    n = read(report[0], &execErr, sizeof execErr);
  } while (n < 0 && errno == EINTR);
  close(report[0]);
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  DropInterrupts();
  ConsoleAfterCommand(c);
  ConsoleResume(c);
  if (n == static_cast<ssize_t>(sizeof execErr)) return ErrnoToCode(execErr);
  // An exit with 3 gives 3; death by SIGINT, signal 2, gives 130.
  if (WIFEXITED(wstatus)) status = WEXITSTATUS(wstatus);
  else if (WIFSIGNALED(wstatus)) status = 128 + WTERMSIG(wstatus);
  return kOk;
}
