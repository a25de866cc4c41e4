// The system calls of the file layer, one table for the whole process. Every call the system
// makes on a file (and on the folder that holds it) goes through FileOs(), so that a test can
// stand between the program and the disk: make any one call fail, or record what reaches the
// disk and what only reached the page cache, the way an embedded database's virtual file
// system lets its own tests do. The programs keep the operating system's table for good; the
// cost is one indirect call per system call, nothing per record beyond it.
//
// Calls on names take a folder descriptor (AT_FDCWD for the current directory), so that a
// caller can keep a name beneath the folder it was resolved in.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

struct open_how;
struct statfs;

struct FileCalls {
  int (*openat)(int dir, const char* path, int flags, mode_t mode);
  // openat2(2): -1 with errno ENOSYS where the kernel lacks it.
  int (*openat2)(int dir, const char* path, open_how* how, size_t size);
  int (*close)(int fd);
  ssize_t (*pread)(int fd, void* buf, size_t n, off_t offset);
  ssize_t (*pwrite)(int fd, const void* buf, size_t n, off_t offset);
  ssize_t (*write)(int fd, const void* buf, size_t n);
  off_t (*lseek)(int fd, off_t offset, int whence);
  ssize_t (*copyFileRange)(int in, off_t* inOffset, int out, off_t* outOffset, size_t n, unsigned flags);
  int (*fsync)(int fd);
  // A hint that starts the disk on a range early; it makes nothing durable.
  int (*syncFileRange)(int fd, off_t offset, off_t n, unsigned flags);
  int (*ftruncate)(int fd, off_t length);
  // fallocate(2); a scratch file's bytes read for the last time are given back with it.
  int (*fallocate)(int fd, int mode, off_t offset, off_t n);
  int (*fstat)(int fd, struct stat* st);
  int (*fstatat)(int dir, const char* path, struct stat* st, int flags);
  int (*faccessat)(int dir, const char* path, int mode, int flags);
  int (*fchmod)(int fd, mode_t mode);
  int (*fchown)(int fd, uid_t owner, gid_t group);
  int (*renameat)(int fromDir, const char* from, int toDir, const char* to);
  int (*unlinkat)(int dir, const char* path, int flags);
  int (*linkat)(int fromDir, const char* from, int toDir, const char* to, int flags);
  ssize_t (*readlinkat)(int dir, const char* path, char* buf, size_t n);
  int (*flock)(int fd, int operation);
  // Reading in order, from a pipe or standard input.
  ssize_t (*read)(int fd, void* buf, size_t n);
  // Which file system holds the file (f_type of statfs(2)).
  int (*fstatfs)(int fd, struct statfs* st);
};

// The operating system's own calls.
const FileCalls& SystemFileCalls();

namespace file_calls_detail {
extern const FileCalls* current;
}

// The table every call of the file layer goes through.
inline const FileCalls& FileOs() { return *file_calls_detail::current; }

// openat through the table, started again when a signal interrupts it (a slow device or a
// network file system may take a while to open).
int OpenAtRetrying(int dir, const char* path, int flags, mode_t mode);

// For tests only: puts `calls` in front of the disk (null for the operating system's own) and
// returns the table that was there. Not for threads: a test swaps it while nothing else runs.
const FileCalls* SwapFileCalls(const FileCalls* calls);
