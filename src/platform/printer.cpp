#include "platform/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <strings.h>

#include <utility>

#include "platform/file_calls.h"
#include "platform/files.h"
#include "platform/sjis.h"

extern char** environ;

namespace {

// A job's bytes are handed over at its form feed, at the end, when the caller has put out
// a record (PrinterFlush), or when this much has gathered: a long printout then costs no
// system call per line, and a printout is only complete with its form feed anyway. Ending
// the program in the middle of a job (Ctrl+C) loses at most the unfinished tail of that job.
constexpr size_t kHandOverAt = 64 * 1024;

constexpr std::string_view kPdfCommand = "pdf|";

constexpr char kDefaultPrinterFile[] = "TOMOSU.PRN";

// Whether TOMOSU_PRINTER names the target; without it, the bytes go to TOMOSU.PRN.
bool PrinterSet() {
  const char* setting = std::getenv("TOMOSU_PRINTER");
  return setting && *setting;
}

bool IsCommand(const Printer& p) { return p.stream < 0 && !p.target.empty() && p.target[0] == '|'; }

bool IsPdf(const Printer& p) {
  if (p.stream >= 0) return false;
  if (p.target.starts_with(kPdfCommand)) return true;
  if (IsCommand(p) || p.target.size() < 4) return false;
  return strcasecmp(p.target.c_str() + p.target.size() - 4, ".pdf") == 0;
}

void Resolve(Printer& p) {
  if (p.target.empty()) p.target = PrinterTarget();
}

// A command that stops reading before the job ends must not kill the program with
// SIGPIPE: the write fails with EPIPE instead and the signal is taken back.
int WriteAllNoSigpipe(int fd, const char* data, size_t n) {
  sigset_t pipeSet, old;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
  int err = 0;
  size_t done = 0;
  while (done < n) {
    ssize_t w = FileOs().write(fd, data + done, n - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    done += static_cast<size_t>(w);
  }
  if (err == EPIPE) {
    timespec none{0, 0};
    while (sigtimedwait(&pipeSet, nullptr, &none) > 0) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return err;
}

// The command runs through the shell with the signals a shell expects. Its output is not
// the printout and would write over the screen, so it goes nowhere.
int StartJob(Printer& p, std::string command) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return kPrinterTimeout;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP}) sigaddset(&defaults, sig);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  char sh[] = "sh", dashC[] = "-c";
  char* argv[] = {sh, dashC, command.data(), nullptr};
  pid_t pid = -1;
  int rc = posix_spawn(&pid, "/bin/sh", &actions, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[0]);
  if (rc != 0) {
    close(fds[1]);
    return kPrinterTimeout;
  }
  p.pipeFd = fds[1];
  p.child = pid;
  return kOk;
}

int EndJob(Printer& p) {
  if (p.pipeFd >= 0) close(p.pipeFd);
  p.pipeFd = -1;
  if (p.child < 0) return kOk;
  int status = 0;
  pid_t got;
  do {
    got = waitpid(p.child, &status, 0);
  } while (got < 0 && errno == EINTR);
  p.child = -1;
  if (got < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return kPrinterTimeout;
  return kOk;
}

// Hands the gathered bytes to the target. Bytes that cannot be handed over are dropped
// with the error, so a failing printer does not hold a whole printout in memory.
int HandOver(Printer& p) {
  if (p.pending.empty()) return kOk;
  int rc = kOk;
  if (p.stream >= 0) {
    // Standard output, in a pipeline: a reader that has gone ends the job quietly, as it
    // ends any other program in a pipeline.
    std::string_view bytes = p.pending;
    while (!bytes.empty() && rc == kOk) {
      const ssize_t n = FileOs().write(p.stream, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) rc = n < 0 ? ErrnoToCode(errno) : kDeviceIo;
      else bytes.remove_prefix(static_cast<size_t>(n));
    }
  } else if (IsCommand(p)) {
    // A command that has stopped reading gets nothing more; its exit status at the end
    // of the job tells whether the printout went through.
    if (p.pipeFd >= 0) {
      int err = WriteAllNoSigpipe(p.pipeFd, p.pending.data(), p.pending.size());
      if (err == EPIPE) {
        close(p.pipeFd);
        p.pipeFd = -1;
      } else if (err != 0) {
        rc = kPrinterTimeout;
      }
    }
  } else {
    if (p.fd < 0) {
      // The printer's file of the card directory is one of its files: never one a link
      // leads out to. Other programs and jobs may print to the same file at the same time
      // (jobs that share a directory, another directory's programs with the same setting):
      // each waits until the file is free, so no printout lands inside another one.
      File file;
      if (!PrinterSet()) {
        rc = FileOpen(file, kDefaultPrinterFile, OpenMode::Append);
      } else {
        file.fd = OpenAtRetrying(AT_FDCWD, p.target.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
        if (file.fd < 0) rc = ErrnoToCode(errno);
      }
      HoldFileAlone(file);
      std::swap(p.fd, file.fd);
    }
    if (p.fd >= 0) {
      int err = WriteAllNoSigpipe(p.fd, p.pending.data(), p.pending.size());
      if (err != 0) rc = ErrnoToCode(err);
    }
  }
  p.pending.clear();
  return rc;
}

int BeginBytes(Printer& p) {
  Resolve(p);
  if (IsCommand(p) && p.child < 0) return StartJob(p, p.target.substr(1));
  return kOk;
}

bool ToCommand(const Printer& p) { return p.target.starts_with(kPdfCommand); }

// A PDF document is made in a file of its own that has no name until it is complete: it
// replaces a file target whole at the end; a command's lies in the temporary folder.
// A printout that is never ended leaves nothing.
int OpenPdfFile(const Printer& p, PdfJob& job) {
  if (!ToCommand(p)) {
    // The setting is the operating system's name; the system's own file layer takes
    // Shift-JIS names and turns them back.
    std::string name;
    if (!Utf8ToSjis(p.target, name)) return kBadFileName;
    return ReplaceBegin(job.file, name, Reach::AsTyped);
  }
  int fd = -1;
  if (ScratchFileOpen(fd) != kOk) return kPrinterTimeout;
  job.pipeFile.fd = fd;
  return kOk;
}

// The document is dropped; the job stays with its error until the printout ends.
void DropPdf(PdfJob& job) {
  job.pdf.reset();
  ReplaceAbandon(job.file);
  FileClose(job.pipeFile);
}

int BeginPdf(Printer& p, PdfJob& job) {
  PaperSize paper;
  const char* setting = std::getenv("TOMOSU_PAPER");
  if (!PaperNamed(setting ? setting : "", paper)) return kPrinterTimeout;
  int rc = OpenPdfFile(p, job);
  if (rc == kOk) rc = PdfStart(job.pdf, p.pdfRenderer, ToCommand(p) ? job.pipeFile.fd : job.file.file.fd, p.columns, paper);
  return rc;
}

int PdfPrinterLine(Printer& p, std::string_view bytes) {
  if (!p.pdf) {
    p.pdf = std::make_unique<PdfJob>();
    p.pdf->error = BeginPdf(p, *p.pdf);
  }
  PdfJob& job = *p.pdf;
  if (job.error == kOk) job.error = PdfLine(*job.pdf, bytes);
  if (job.error != kOk) DropPdf(job);
  return job.error;
}

// The command reads the whole document, then its exit status says whether it printed.
int PipePdf(Printer& p, int fd) {
  int rc = StartJob(p, p.target.substr(kPdfCommand.size()));
  if (rc != kOk) return rc;
  std::string chunk(kHandOverAt, '\0');
  for (off_t at = 0; p.pipeFd >= 0;) {
    ssize_t got = FileOs().pread(fd, chunk.data(), chunk.size(), at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) rc = kPrinterTimeout;
    if (got <= 0) break;
    at += got;
    int err = WriteAllNoSigpipe(p.pipeFd, chunk.data(), static_cast<size_t>(got));
    if (err == EPIPE) break;  // stopped reading: its exit status tells
    if (err != 0) {
      rc = kPrinterTimeout;
      break;
    }
  }
  int end = EndJob(p);
  return rc != kOk ? rc : end;
}

int EndPdf(Printer& p) {
  if (!p.pdf) return kOk;
  std::unique_ptr<PdfJob> job = std::move(p.pdf);
  int rc = job->error;
  bool printed = false;
  if (rc == kOk) rc = PdfFinish(*job->pdf, printed);
  job->pdf.reset();
  if (rc == kOk && printed) rc = ToCommand(p) ? PipePdf(p, job->pipeFile.fd) : ReplaceCommit(job->file);
  DropPdf(*job);
  return rc;
}

// Closes a file target, which lets another printout have it.
int LetFileGo(Printer& p, int rc) {
  if (p.fd >= 0) {
    if (FileOs().close(p.fd) != 0 && errno != EINTR && rc == kOk) rc = ErrnoToCode(errno);
    p.fd = -1;
  }
  return rc;
}

}  // namespace

int PrinterWriteLine(Printer& p, std::string_view bytes) {
  Resolve(p);
  if (IsPdf(p)) return PdfPrinterLine(p, bytes);
  int rc = BeginBytes(p);
  if (rc != kOk) return rc;
  if (p.utf8) AppendSjisAsUtf8(p.pending, bytes);
  else p.pending.append(bytes);
  p.pending += "\r\n";
  return p.pending.size() >= kHandOverAt ? HandOver(p) : kOk;
}

int PrinterFormFeed(Printer& p) {
  Resolve(p);
  if (IsPdf(p)) {
    if (!p.pdf) return kOk;
    if (p.pdf->pdf) PdfFormFeed(*p.pdf->pdf);
    return p.pdf->error;
  }
  int rc = BeginBytes(p);
  if (rc != kOk) return rc;
  p.pending += '\f';
  rc = HandOver(p);
  if (IsCommand(p)) {
    int end = EndJob(p);
    if (rc == kOk) rc = end;
  }
  return rc;
}

int PrinterFlush(Printer& p) {
  // A PDF document is only handed over whole, when the printout ends.
  if (IsPdf(p)) return kOk;
  int rc = HandOver(p);
  if (p.stream >= 0) return rc;
  // A file target is let go between outputs: the user may move or remove TOMOSU.PRN to look
  // at it, and the next record then starts a new file instead of vanishing into the old one.
  if (!IsCommand(p) && !p.holdFile) rc = LetFileGo(p, rc);
  return rc;
}

int PrinterClose(Printer& p) {
  if (IsPdf(p)) return EndPdf(p);
  int rc = PrinterFlush(p);
  rc = LetFileGo(p, rc);
  if (p.child >= 0 || p.pipeFd >= 0) {
    int end = EndJob(p);
    if (rc == kOk) rc = end;
  }
  return rc;
}

std::string PrinterTarget() {
  return PrinterSet() ? std::getenv("TOMOSU_PRINTER") : OsName(kDefaultPrinterFile);
}

std::string PrinterFile() {
  Printer p;
  Resolve(p);
  // "|command", and "pdf|command" for a document handed to a command.
  if (IsCommand(p) || p.target.starts_with(kPdfCommand)) return "";
  return p.target;
}
