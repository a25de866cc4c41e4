/*
 * Makes one chosen file call fail, so that a test can see how its caller copes. While a
 * FaultyFiles object lives, the table of file calls is swapped for one whose entries ask Fails()
 * first and otherwise hand the call to the system's own. Fails() decides whether the kind of fault
 * fits the call, and Strike() counts the fitting calls on the wanted file until the failAt_-th,
 * which gets the fault. The entries are plain functions, so they reach the object through one
 * global pointer.
 */
#include "support/file_faults.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

// Set for as long as kFaulty is swapped in: the entries follow it without a null check.
FaultyFiles* gFaulty = nullptr;

// The system's table, not the one swapped in, or an entry would call itself.
const FileCalls& Disk() { return SystemFileCalls(); }

int ErrnoOf(FileFault fault) {
  switch (fault) {
    case FileFault::Io: return EIO;
    case FileFault::NoSpace: return ENOSPC;
    case FileFault::Interrupt: return EINTR;
    case FileFault::ShortWrite: break;
    case FileFault::Denied: return EPERM;
  }
  return EIO;
}

FileFault Kind() { return gFaulty->fault(); }

// Whether the call fails: Io fits every call here, the others where `room` (the call may
// need room on the disk), `interruptible`, `writes` (a write of more than one byte) or
// `removes` (it takes a name away) says.
bool Fails(const char* call, bool room, bool interruptible, bool writes = false, const char* path = nullptr,
           int fd = -1, bool removes = false) {
  bool applies = false;
  switch (Kind()) {
    case FileFault::Io: applies = true; break;
    case FileFault::NoSpace: applies = room; break;
    case FileFault::Interrupt: applies = interruptible; break;
    case FileFault::ShortWrite: applies = writes; break;
    case FileFault::Denied: applies = removes; break;
  }
  if (!gFaulty->Strike(call, applies, path, fd)) return false;
  errno = ErrnoOf(Kind());
  return true;
}

// O_TMPFILE shares a bit with O_DIRECTORY on Linux, so all its bits must be there: a plain
// directory open creates nothing.
bool Creates(int flags) { return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE; }

int OpenAt(int dir, const char* path, int flags, mode_t mode) {
  if (Fails("openat", Creates(flags), true, false, path)) return -1;
  return Disk().openat(dir, path, flags, mode);
}

int OpenAt2(int dir, const char* path, open_how* how, size_t size) {
  // The flags are the first member of open_how.
  const auto flags = static_cast<int>(*reinterpret_cast<const unsigned long long*>(how));
  if (Fails("openat2", Creates(flags), true, false, path)) return -1;
  return Disk().openat2(dir, path, how, size);
}

// A close that fails has still let the descriptor go (as Linux does).
int Close(int fd) {
  if (!Fails("close", false, true, false, nullptr, fd)) return Disk().close(fd);
  const int err = errno;
  // This close may change errno as well, hence the copy kept in err.
  Disk().close(fd);
  errno = err;
  return -1;
}

ssize_t Pread(int fd, void* buf, size_t n, off_t offset) {
  if (Fails("pread", false, true, false, nullptr, fd)) return -1;
  return Disk().pread(fd, buf, n, offset);
}

ssize_t Pwrite(int fd, const void* buf, size_t n, off_t offset) {
  // A short write needs n > 1, as half of one byte would be none. With n = 5, two bytes really
  // reach the file and the caller gets 2, not -1.
  if (Fails("pwrite", true, true, n > 1, nullptr, fd)) {
    if (Kind() == FileFault::ShortWrite) return Disk().pwrite(fd, buf, n / 2, offset);
    return -1;
  }
  return Disk().pwrite(fd, buf, n, offset);
}

ssize_t Write(int fd, const void* buf, size_t n) {
  if (Fails("write", true, true, n > 1, nullptr, fd)) {
    if (Kind() == FileFault::ShortWrite) return Disk().write(fd, buf, n / 2);
    return -1;
  }
  return Disk().write(fd, buf, n);
}

ssize_t CopyFileRange(int in, off_t* inOffset, int out, off_t* outOffset, size_t n, unsigned flags) {
  // The output's descriptor decides which file the call counts for; the input's plays no part.
  if (Fails("copy_file_range", true, true, n > 1, nullptr, out)) {
    if (Kind() == FileFault::ShortWrite) return Disk().copyFileRange(in, inOffset, out, outOffset, n / 2, flags);
    return -1;
  }
  return Disk().copyFileRange(in, inOffset, out, outOffset, n, flags);
}

int Fsync(int fd) {
  if (Fails("fsync", true, false, false, nullptr, fd)) return -1;
  return Disk().fsync(fd);
}

int Ftruncate(int fd, off_t length) {
  if (Fails("ftruncate", true, true, false, nullptr, fd)) return -1;
  return Disk().ftruncate(fd, length);
}

// A hole that is not punched leaves the file as it was, so only Io fits.
int Fallocate(int fd, int mode, off_t offset, off_t n) {
  if (Fails("fallocate", false, false, false, nullptr, fd)) return -1;
  return Disk().fallocate(fd, mode, offset, n);
}

int Fchmod(int fd, mode_t mode) {
  if (Fails("fchmod", false, false, false, nullptr, fd)) return -1;
  return Disk().fchmod(fd, mode);
}

int Fchown(int fd, uid_t owner, gid_t group) {
  if (Fails("fchown", false, false, false, nullptr, fd)) return -1;
  return Disk().fchown(fd, owner, group);
}

int RenameAt(int fromDir, const char* from, int toDir, const char* to) {
  // Counted under the new name, though it is the old one that goes, which is why Denied fits here.
  if (Fails("renameat", true, false, false, to, -1, true)) return -1;
  return Disk().renameat(fromDir, from, toDir, to);
}

int UnlinkAt(int dir, const char* path, int flags) {
  if (Fails("unlinkat", false, false, false, path, -1, true)) return -1;
  return Disk().unlinkat(dir, path, flags);
}

int LinkAt(int fromDir, const char* from, int toDir, const char* to, int flags) {
  if (Fails("linkat", true, false, false, to)) return -1;
  return Disk().linkat(fromDir, from, toDir, to, flags);
}

FileCalls Faulty() {
  // Starts from a full copy, so an entry not replaced below still works as the system's.
  FileCalls calls = SystemFileCalls();
  calls.openat = OpenAt;
  calls.openat2 = OpenAt2;
  calls.close = Close;
  calls.pread = Pread;
  calls.pwrite = Pwrite;
  calls.write = Write;
  calls.copyFileRange = CopyFileRange;
  calls.fsync = Fsync;
  calls.ftruncate = Ftruncate;
  calls.fallocate = Fallocate;
  calls.fchmod = Fchmod;
  calls.fchown = Fchown;
  calls.renameat = RenameAt;
  calls.unlinkat = UnlinkAt;
  calls.linkat = LinkAt;
  return calls;
}

const FileCalls kFaulty = Faulty();

}  // namespace

const char* FileFaultName(FileFault fault) {
  switch (fault) {
    case FileFault::Io: return "EIO";
    case FileFault::NoSpace: return "ENOSPC";
    case FileFault::Interrupt: return "EINTR";
    case FileFault::ShortWrite: return "short write";
    case FileFault::Denied: return "EPERM";
  }
  return "?";
}

FaultyFiles::FaultyFiles(FileFault fault, int failAt, std::string onFile)
    : fault_(fault), failAt_(failAt), onFile_(std::move(onFile)) {
  if (gFaulty) std::abort();  // one at a time
  // Before the swap, since an entry may need the pointer as soon as its table is in use. The
  // destructor goes the other way round.
  gFaulty = this;
  before_ = SwapFileCalls(&kFaulty);
}

FaultyFiles::~FaultyFiles() {
  SwapFileCalls(before_);
  gFaulty = nullptr;
}

// Calls that do not fit, or are on another file, are not counted. With failAt_ 3, two fitting
// calls pass, the third fails and later ones pass again, as calls_ has moved on. A failAt_ beyond
// the last fitting call gives no fault.
bool FaultyFiles::Strike(const char* call, bool applies, const char* path, int fd) {
  if (!applies) return false;
  // The file's name: the path given, or what the descriptor stands for.
  std::string name;
  if (path) {
    name = path;
  } else if (fd >= 0) {
    char buf[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = readlink(link.c_str(), buf, sizeof buf - 1);
    // readlink ends its result with no null byte, so n gives the length. If it fails, the name
    // stays empty and matches only when no file was asked for.
    if (n > 0) name = std::string(buf, static_cast<size_t>(n));
    // Only the last part is kept here, while a path given is searched whole, directories included.
    // Without a slash, npos + 1 is 0 and the name stays whole.
    name = name.substr(name.rfind('/') + 1);
  }
  if (!onFile_.empty() && name.find(onFile_) == std::string::npos) return false;
  ++calls_;
  if (calls_ != failAt_) return false;
  firedCall_ = call;
  if (!name.empty()) firedCall_ += " " + name;
  return true;
}
