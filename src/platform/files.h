// Files: a small owner of a POSIX descriptor with reads and writes at 64-bit byte offsets.
// Every failure comes back as a code of the system's error table (see errors/), never as
// errno, so callers hand it straight to the error handler.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Codes of the error table that the file layer produces.
enum FileError : int {
  kOk = 0,
  kOutOfMemory = 7,
  kPrinterTimeout = 24,
  kBadFileNumber = 52,
  kFileNotFound = 53,
  kReadPastEnd = 62,
  kBadFileName = 64,
  kDeviceUnavailable = 68,
  kDiskFull = 61,
  kDeviceIo = 57,
  kWriteProtected = 70,
  kAccessError = 75,
  kPathNotFound = 76,
};
int ErrnoToCode(int err);

enum class OpenMode {
  Read,       // existing file, reading only
  ReadWrite,  // reading and writing, created empty when missing
  Create,     // created or emptied, writing
  Append,     // writing at the end, created when missing
};

struct File {
  int fd = -1;
  // Read-ahead window: reads of a data file come from here, so a scan costs memory speed
  // rather than a system call per record. Dropped on every write.
  std::vector<char> window;
  int64_t windowStart = 0;
  size_t windowFill = 0;
  size_t windowSize = 0;  // 0 = no read-ahead

  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& o) noexcept;
  File& operator=(File&& o) noexcept;
  ~File();
};

// Names are the system's own (Shift-JIS) texts. They are converted to UTF-8 for the
// operating system; when the exact name is not there, one that differs only in letter case
// is used, because files copied from old disks come in either case.
int FileOpen(File& f, std::string_view name, OpenMode mode);
bool FileIsOpen(const File& f);
void FileClose(File& f);
void FileSetReadAhead(File& f, size_t bytes);

// Reads up to n bytes at a 0-based offset; got says how many arrived (fewer at the end).
int FileReadAt(File& f, int64_t offset, void* buf, size_t n, size_t& got);
int FileWriteAt(File& f, int64_t offset, const void* buf, size_t n);
int FileAppend(File& f, std::string_view bytes);
int FileLength(const File& f, int64_t& length);
int FileTruncate(File& f, int64_t length);
int FileSync(File& f);

int FileDelete(std::string_view name);
bool FileExists(std::string_view name);
// Whether two names lead to the same existing file (by device and inode, so letter case,
// directories and links do not matter).
bool SameFile(std::string_view a, std::string_view b);
// Reads at most `limit` bytes from the start of the file: a small file of the system that
// has grown huge (a sparse file of gigabytes) is never read whole.
int FileReadWhole(std::string_view name, std::string& out, size_t limit = SIZE_MAX);
// Writes a whole file through a temporary file beside it and a rename, so a crash or a
// full disk never leaves half a file under the name.
int FileReplaceWhole(std::string_view name, std::string_view bytes);

// The temporary name beside a path (an operating system name) that FileReplaceWhole writes
// under before its rename: RemoveDeadTemporaries knows it.
std::string TemporaryNameFor(std::string_view path);

// Removes the temporary files of FileReplaceWhole left in a directory by processes that
// were killed before their rename. Call it only while holding the directory's lock.
void RemoveDeadTemporaries(std::string_view directory);

// Whether a name stays inside the current directory: not absolute and without a ".."
// component (subfolders are fine).
bool NameStaysInside(std::string_view name);

// The name as the operating system gets it: UTF-8, with the old machines' backslash as the
// directory separator, and the letter-case fallback applied for names that exist.
std::string OsName(std::string_view name);
