/*
 * Fills the default table with the operating system's calls and keeps the one pointer through
 * which FileOs() finds the table in force. SwapFileCalls moves that pointer, so callers see the
 * change at their next call.
 */
#include "platform/file_calls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/vfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

// The system's openat is variadic, so its address does not fit the table's four-argument pointer.
int OpenAt(int dir, const char* path, int flags, mode_t mode) { return openat(dir, path, flags, mode); }

int OpenAt2(int dir, const char* path, open_how* how, size_t size) {
#ifdef SYS_openat2
  return static_cast<int>(syscall(SYS_openat2, dir, path, how, size));
#else
  (void)dir, (void)path, (void)how, (void)size;
  errno = ENOSYS;
  return -1;
#endif
}

int SyncFileRange(int fd, off_t offset, off_t n, unsigned flags) { return sync_file_range(fd, offset, n, flags); }

// A field left out here would be null and crash at its first call.
const FileCalls kSystem = {
    .openat = OpenAt,
    .openat2 = OpenAt2,
    .close = close,
    .pread = pread,
    .pwrite = pwrite,
    .write = write,
    .lseek = lseek,
    .copyFileRange = copy_file_range,
    .fsync = fsync,
    .syncFileRange = SyncFileRange,
    .ftruncate = ftruncate,
    .fallocate = fallocate,
    .fstat = fstat,
    .fstatat = fstatat,
    .faccessat = faccessat,
    .fchmod = fchmod,
    .fchown = fchown,
    .renameat = renameat,
    .unlinkat = unlinkat,
    .linkat = linkat,
    .readlinkat = readlinkat,
    .flock = flock,
    .read = read,
    .fstatfs = fstatfs,
};

}  // namespace

const FileCalls& SystemFileCalls() { return kSystem; }

namespace file_calls_detail {
// Set from a constant address, so it is valid even before other static objects are constructed.
const FileCalls* current = &kSystem;
}

int OpenAtRetrying(int dir, const char* path, int flags, mode_t mode) {
  int fd;
  do {
    // Only EINTR repeats the call; any other failure leaves errno for the caller.
    fd = FileOs().openat(dir, path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

const FileCalls* SwapFileCalls(const FileCalls* calls) {
  const FileCalls* before = file_calls_detail::current;
  // The pointer is kept, not the table, so a test's table must outlive its use.
  file_calls_detail::current = calls ? calls : &kSystem;
  return before;
}
