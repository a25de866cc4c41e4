// A file layer that fails one call: the tests put it in front of the disk (through the seam
// of platform/file_calls.h) to see what an operation does when the Nth call of its kind
// fails, as a disk that breaks, fills up, a signal or a slow device would make it fail.
#pragma once
#include <string>

#include "platform/file_calls.h"

enum class FileFault {
  Io,          // EIO from any call that reads, writes, syncs, names or closes a file
  NoSpace,     // ENOSPC from any call that may need room on the disk
  Interrupt,   // EINTR from any call a signal can interrupt (nothing is lost: retried)
  ShortWrite,  // a write that takes only part of the bytes (nothing is lost: written on)
  Denied,      // EPERM from a call that removes or renames a file (immutable, a sticky folder)
};

const char* FileFaultName(FileFault fault);

// While it lives, the calls that `fault` applies to are counted, and the `failAt`th of them
// (1 for the first; 0 for none) fails; with `onFile`, only the calls on a file whose name
// holds it count. One at a time.
class FaultyFiles {
 public:
  FaultyFiles(FileFault fault, int failAt, std::string onFile = "");
  ~FaultyFiles();
  FaultyFiles(const FaultyFiles&) = delete;
  FaultyFiles& operator=(const FaultyFiles&) = delete;

  // The calls the fault applies to seen so far.
  int Calls() const { return calls_; }
  bool Fired() const { return !firedCall_.empty(); }
  // The call that failed with its file ("fsync CTBL1.DAT", "renameat IX1X1.INX.tmp-42"), or "".
  const std::string& FiredCall() const { return firedCall_; }

  // For the table's functions only: whether this call (of that name, on that path or
  // descriptor, `applies` whether the fault fits it) is the one to fail.
  bool Strike(const char* call, bool applies, const char* path = nullptr, int fd = -1);
  FileFault fault() const { return fault_; }

 private:
  FileFault fault_;
  int failAt_;
  std::string onFile_;
  int calls_ = 0;
  std::string firedCall_;
  const FileCalls* before_ = nullptr;
};
