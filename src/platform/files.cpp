#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/falloc.h>
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/file_calls.h"
#include "platform/names_inside.h"
#include "platform/sjis.h"

int ErrnoToCode(int err) {
  switch (err) {
    case 0: return kOk;
    case ENOENT: return kFileNotFound;
    case ENOTDIR: return kPathNotFound;
    case EACCES: case EPERM: case EISDIR: case EBUSY: case ETXTBSY: return kAccessError;
    case ENAMETOOLONG: case EILSEQ: case EINVAL: return kBadFileName;
    case EBADF: return kBadFileNumber;
    case ENOSPC: case EDQUOT: case EFBIG: return kDiskFull;
    case EROFS: return kWriteProtected;
    case ENOMEM: return kOutOfMemory;
    case ENXIO: return kDeviceUnavailable;
    case EIO: default: return kDeviceIo;
  }
}

File::File(File&& o) noexcept { *this = std::move(o); }

File& File::operator=(File&& o) noexcept {
  if (this != &o) {
    FileClose(*this);
    fd = o.fd;
    window = std::move(o.window);
    windowStart = o.windowStart;
    windowFill = o.windowFill;
    windowSize = o.windowSize;
    o.fd = -1;
    o.windowFill = 0;
  }
  return *this;
}

File::~File() { FileClose(*this); }

namespace {

// The system's own mark, so that the sweep at start never takes a file of the user's that
// merely ends in a number.
constexpr std::string_view kTemporaryMark = kReplacementMark;

int StatPath(const std::string& path, struct stat& st) { return FileOs().fstatat(AT_FDCWD, path.c_str(), &st, 0); }

// The operating system's path of a name: inside the card directory for the system's files,
// as typed for the user's.
int PathOf(std::string_view name, Reach reach, std::string& path) {
  if (reach == Reach::CardDirectory) return ResolveInside(name, path);
  path = OsName(name);
  return path.empty() ? kBadFileName : kOk;
}

int OpenPath(const std::string& path, Reach reach, int flags, mode_t mode) {
  return reach == Reach::CardDirectory ? OpenInside(path, flags, mode) : OpenAtRetrying(AT_FDCWD, path.c_str(), flags, mode);
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The folder that holds a path of `reach`, held open, and the path's last part in `name`.
// Every name the system makes, renames, links or removes is in such a folder, relative to
// its descriptor: a folder of the card directory is opened beneath it following no link, so
// a folder swapped for a link after the name was resolved takes nothing out of the
// directory. The descriptor also syncs the folder. -1 with errno when it cannot be opened.
int OpenFolderOf(const std::string& path, Reach reach, std::string& name) {
  const size_t slash = path.rfind('/');
  name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string folder = DirectoryOf(path);
  const int beneath = reach == Reach::CardDirectory ? O_NOFOLLOW : 0;
  int fd = OpenPath(folder, reach, O_RDONLY | O_DIRECTORY | O_CLOEXEC | beneath, 0);
  // A folder the user may write but not list still takes names; it only cannot be synced.
  if (fd < 0 && errno == EACCES) fd = OpenPath(folder, reach, O_PATH | O_DIRECTORY | O_CLOEXEC | beneath, 0);
  return fd;
}

// A folder from OpenFolderOf, let go at the end of the scope.
struct HeldFolder {
  std::string name;  // before the descriptor, which is opened with it
  int fd = -1;
  HeldFolder(const std::string& path, Reach reach) : fd(OpenFolderOf(path, reach, name)) {}
  ~HeldFolder() {
    if (fd >= 0) FileOs().close(fd);
  }
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;
};

int SyncFolder(int fd) { return FileOs().fsync(fd) == 0 ? kOk : ErrnoToCode(errno); }

}  // namespace

std::string OsName(std::string_view name) {
  std::string path = OsText(name);
  struct stat st;
  if (path.empty() || StatPath(path, st) == 0) return path;
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "" : path.substr(0, slash);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (!dir.empty() && StatPath(dir, st) != 0) {
    std::string fixedDir = OsName(dir);
    if (fixedDir != dir) dir = fixedDir;
  }
  std::string match = FindCaseInsensitive(dir, base);
  if (match.empty()) return dir.empty() ? base : dir + "/" + base;
  return dir.empty() ? match : dir + "/" + match;
}

int FileOpen(File& f, std::string_view name, OpenMode mode, Reach reach) {
  FileClose(f);
  if (name.empty()) return kBadFileName;
  std::string path;
  if (const int rc = PathOf(name, reach, path); rc != kOk) return rc;
  int flags = O_CLOEXEC;
  switch (mode) {
    case OpenMode::Read: flags |= O_RDONLY; break;
    case OpenMode::ReadWrite: flags |= O_RDWR | O_CREAT; break;
    case OpenMode::Create: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
    case OpenMode::Append: flags |= O_WRONLY | O_CREAT | O_APPEND; break;
  }
  // Without blocking: a FIFO or a device under one of the system's names would otherwise
  // hold the program in open() for good. Only regular files are the system's files.
  int fd = OpenPath(path, reach, flags | O_NONBLOCK, 0666);
  if (fd < 0) return ErrnoToCode(errno);
  struct stat st;
  if (FileOs().fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    FileOs().close(fd);
    return kAccessError;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  f.fd = fd;
  f.windowFill = 0;
  return kOk;
}

bool FileIsOpen(const File& f) { return f.fd >= 0; }

void FileClose(File& f) {
  if (f.fd >= 0) FileOs().close(f.fd);
  f.fd = -1;
  f.windowFill = 0;
}

void FileSetReadAhead(File& f, size_t bytes) {
  f.windowSize = bytes;
  f.window.assign(bytes, 0);
  f.windowFill = 0;
}

namespace {

// Back to a length after a failed write; a failure here leaves nothing better to do.
void CutBack(int fd, int64_t length) {
  while (FileOs().ftruncate(fd, length) != 0 && errno == EINTR) {
  }
}

int ReadFully(int fd, int64_t offset, char* buf, size_t n, size_t& got) {
  got = 0;
  while (got < n) {
    ssize_t r = FileOs().pread(fd, buf + got, n - got, offset + static_cast<int64_t>(got));
    if (r < 0) {
      if (errno == EINTR) continue;
      return ErrnoToCode(errno);
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return kOk;
}

}  // namespace

int FileOpenInput(File& f, std::string_view name, bool pipes, bool& stream) {
  FileClose(f);
  stream = false;
  if (name.empty()) return kBadFileName;
  int fd = -1;
  if (pipes && name == "-") {
    // A copy, so that closing the input leaves the program's standard input alone.
    fd = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
  } else {
    const std::string path = OsName(name);
    struct stat st;
    if (StatPath(path, st) != 0) return ErrnoToCode(errno);
    // Only a pipe may make open() wait (for its writer); a device never gets that far.
    if (!S_ISREG(st.st_mode) && !(pipes && S_ISFIFO(st.st_mode))) return kAccessError;
    fd = OpenAtRetrying(AT_FDCWD, path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | (S_ISREG(st.st_mode) ? O_NONBLOCK : 0), 0);
  }
  if (fd < 0) return ErrnoToCode(errno);
  struct stat st;
  if (FileOs().fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || (!S_ISREG(st.st_mode) && !pipes)) {
    FileOs().close(fd);
    return kAccessError;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  stream = !S_ISREG(st.st_mode);
  f.fd = fd;
  f.windowFill = 0;
  return kOk;
}

int FileReadNext(File& f, void* buf, size_t n, size_t& got) {
  got = 0;
  if (f.fd < 0) return kBadFileNumber;
  for (;;) {
    const ssize_t r = FileOs().read(f.fd, buf, n);
    if (r >= 0) {
      got = static_cast<size_t>(r);
      return kOk;
    }
    if (errno != EINTR) return ErrnoToCode(errno);
  }
}

int FileReadAt(File& f, int64_t offset, void* buf, size_t n, size_t& got) {
  got = 0;
  if (f.fd < 0) return kBadFileNumber;
  if (offset < 0) return kReadPastEnd;
  char* out = static_cast<char*>(buf);
  if (f.windowSize == 0 || n > f.windowSize / 2) return ReadFully(f.fd, offset, out, n, got);
  int64_t end = f.windowStart + static_cast<int64_t>(f.windowFill);
  if (offset < f.windowStart || offset + static_cast<int64_t>(n) > end) {
    size_t fill = 0;
    int rc = ReadFully(f.fd, offset, f.window.data(), f.windowSize, fill);
    if (rc != kOk) {
      f.windowFill = 0;
      return rc;
    }
    f.windowStart = offset;
    f.windowFill = fill;
  }
  size_t from = static_cast<size_t>(offset - f.windowStart);
  size_t avail = from < f.windowFill ? f.windowFill - from : 0;
  got = n < avail ? n : avail;
  std::memcpy(out, f.window.data() + from, got);
  return kOk;
}

int FileWriteAt(File& f, int64_t offset, const void* buf, size_t n, size_t& written) {
  written = 0;
  if (f.fd < 0) return kBadFileNumber;
  f.windowFill = 0;
  const char* in = static_cast<const char*>(buf);
  while (written < n) {
    ssize_t w = FileOs().pwrite(f.fd, in + written, n - written, offset + static_cast<int64_t>(written));
    if (w < 0) {
      if (errno == EINTR) continue;
      return ErrnoToCode(errno);
    }
    written += static_cast<size_t>(w);
  }
  return kOk;
}

int FileWriteAt(File& f, int64_t offset, const void* buf, size_t n) {
  size_t written = 0;
  return FileWriteAt(f, offset, buf, n, written);
}

int FileAppend(File& f, std::string_view bytes) {
  if (f.fd < 0) return kBadFileNumber;
  f.windowFill = 0;
  // Reads and writes go by position, so the descriptor's own offset is not at the end of a
  // file opened for reading and writing.
  const off_t before = FileOs().lseek(f.fd, 0, SEEK_END);
  if (before < 0) return ErrnoToCode(errno);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t w = FileOs().write(f.fd, bytes.data() + done, bytes.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      const int rc = ErrnoToCode(errno);
      // A full disk must not leave the first part of the bytes behind as a torn line or
      // record: the file goes back to what it was.
      if (done > 0) CutBack(f.fd, before);
      return rc;
    }
    done += static_cast<size_t>(w);
  }
  return kOk;
}

int FileLength(const File& f, int64_t& length) {
  length = 0;
  if (f.fd < 0) return kBadFileNumber;
  struct stat st;
  if (FileOs().fstat(f.fd, &st) != 0) return ErrnoToCode(errno);
  length = st.st_size;
  return kOk;
}

int FileTruncate(File& f, int64_t length) {
  if (f.fd < 0) return kBadFileNumber;
  f.windowFill = 0;
  int rc;
  do {
    rc = FileOs().ftruncate(f.fd, length);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return ErrnoToCode(errno);
  return kOk;
}

int FileSync(File& f) {
  if (f.fd < 0) return kBadFileNumber;
  if (FileOs().fsync(f.fd) != 0) return ErrnoToCode(errno);
  return kOk;
}

int FileDelete(std::string_view name) {
  std::string path;
  if (const int rc = ResolveInside(name, path); rc != kOk) return rc;
  const HeldFolder folder(path, Reach::CardDirectory);
  if (folder.fd < 0 || FileOs().unlinkat(folder.fd, folder.name.c_str(), 0) != 0) return ErrnoToCode(errno);
  return kOk;
}

bool FileExists(std::string_view name, Reach reach) {
  struct stat st;
  std::string path;
  return !name.empty() && PathOf(name, reach, path) == kOk && StatPath(path, st) == 0 && S_ISREG(st.st_mode);
}

bool SameFile(std::string_view a, std::string_view b) {
  if (a.empty() || b.empty()) return false;
  struct stat sa, sb;
  if (StatPath(OsName(a), sa) != 0 || StatPath(OsName(b), sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool FileWrittenAfter(std::string_view a, std::string_view b) {
  if (a.empty() || b.empty()) return false;
  struct stat sa, sb;
  if (StatPath(OsName(a), sa) != 0 || StatPath(OsName(b), sb) != 0) return false;
  // Written in the same tick of the clock is not after: a file system's times are that
  // coarse, and a write of the data in the tick its index was built (an import that failed
  // or was killed before it built the index again) would leave the index taken for current
  // while it misses records. An index built in the tick of its data's last write is only
  // built once more.
  if (sa.st_mtim.tv_sec != sb.st_mtim.tv_sec) return sa.st_mtim.tv_sec > sb.st_mtim.tv_sec;
  return sa.st_mtim.tv_nsec > sb.st_mtim.tv_nsec;
}

int FileReadWhole(std::string_view name, std::string& out, size_t limit) {
  out.clear();
  File f;
  int rc = FileOpen(f, name, OpenMode::Read);
  if (rc != kOk) return rc;
  char buf[65536];
  int64_t offset = 0;
  while (out.size() < limit) {
    size_t got = 0;
    rc = ReadFully(f.fd, offset, buf, std::min(sizeof buf, limit - out.size()), got);
    if (rc != kOk) return rc;
    out.append(buf, got);
    offset += static_cast<int64_t>(got);
    if (got == 0) break;
  }
  return kOk;
}

namespace {

// The new file gets the owner and group of the one it replaces where this user may give
// them (the owner only as root; the group when the user is a member), so that in a folder
// shared by a group every member still opens the card after a rewrite; then the old file's
// rights, which a change of owner clears of set-id bits. A group that cannot be kept would
// lock the other members out: the rewrite is refused instead.
int KeepOwnership(int fd, const struct stat& old) {
  struct stat now;
  if (FileOs().fstat(fd, &now) != 0) return ErrnoToCode(errno);
  constexpr uid_t kSameOwner = static_cast<uid_t>(-1);
  constexpr gid_t kSameGroup = static_cast<gid_t>(-1);
  const uid_t owner = old.st_uid != now.st_uid && geteuid() == 0 ? old.st_uid : kSameOwner;
  const gid_t group = old.st_gid != now.st_gid ? old.st_gid : kSameGroup;
  // An owner that cannot be given (root of a user namespace that does not map it) still
  // leaves the group to keep.
  const bool kept = (owner == kSameOwner && group == kSameGroup) || FileOs().fchown(fd, owner, group) == 0 ||
                    (owner != kSameOwner && (group == kSameGroup || FileOs().fchown(fd, kSameOwner, group) == 0));
  if (!kept) return kAccessError;
  // A file that would lose the old rights (and with them the group's access) is not put in
  // place.
  return FileOs().fchmod(fd, old.st_mode & 07777) == 0 ? kOk : ErrnoToCode(errno);
}

}  // namespace

ReplacingFile::~ReplacingFile() { ReplaceAbandon(*this); }

int ReplaceBegin(ReplacingFile& f, std::string_view name, Reach reach) {
  ReplaceAbandon(f);
  if (name.empty()) return kBadFileName;
  // A link inside the card directory stays a link: its target is what is replaced.
  std::string path;
  if (const int rc = PathOf(name, reach, path); rc != kOk) return rc;
  f.folder = OpenFolderOf(path, reach, f.target);
  if (f.folder < 0) return ErrnoToCode(errno);
  f.temp = f.target + std::string(kTemporaryMark) + std::to_string(getpid());
  struct stat st;
  // Of the card directory's files the resolved name is no link; one that stands there now
  // was put there since, and is not followed.
  const int follow = reach == Reach::CardDirectory ? AT_SYMLINK_NOFOLLOW : 0;
  const bool existed = FileOs().fstatat(f.folder, f.target.c_str(), &st, follow) == 0;
  // Only a regular file is replaced, as only one is opened: a FIFO, a device or a folder
  // under the name stays what it is for every other program. A file the user may not write
  // is as closed to a replacement as to a write in place.
  if (existed && (!S_ISREG(st.st_mode) || FileOs().faccessat(f.folder, f.target.c_str(), W_OK, AT_EACCESS) != 0)) {
    ReplaceAbandon(f);
    return kAccessError;
  }
  const mode_t mode = existed ? (st.st_mode & 07777) : 0666;
  // Linking an unnamed file goes through /proc; without it the file is named from the start.
  int fd = -1;
  if (FileOs().faccessat(AT_FDCWD, "/proc/self/fd", X_OK, 0) == 0)
    fd = OpenAtRetrying(f.folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
  if (fd < 0) {
    // The name carries this process's number, so whatever stands under it is a leftover of
    // an earlier process of that number; a fresh file, never opened through a FIFO or a link.
    FileOs().unlinkat(f.folder, f.temp.c_str(), 0);
    fd = OpenAtRetrying(f.folder, f.temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) {
      const int rc = ErrnoToCode(errno);
      ReplaceAbandon(f);
      return rc;
    }
    f.named = true;
  }
  f.file.fd = fd;
  // Exactly the owner, group and rights the old file had, whatever the umask.
  if (existed) {
    if (const int rc = KeepOwnership(fd, st); rc != kOk) {
      ReplaceAbandon(f);
      return rc;
    }
  }
  return kOk;
}

int ReplaceLike(ReplacingFile& f, std::string_view model) {
  std::string path;
  struct stat st;
  if (ResolveInside(model, path) != kOk || StatPath(path, st) != 0 || !S_ISREG(st.st_mode)) return kOk;
  const int rc = KeepOwnership(f.file.fd, st);
  if (rc != kOk) ReplaceAbandon(f);
  return rc;
}

int ReplaceWrite(ReplacingFile& f, std::string_view bytes) {
  const int rc = FileWriteAt(f.file, f.length, bytes.data(), bytes.size());
  if (rc != kOk) return rc;
  // The disk starts on each piece while the next is put together, so that the wait for the
  // whole file at the commit is short.
  FileOs().syncFileRange(f.file.fd, f.length, static_cast<off_t>(bytes.size()), SYNC_FILE_RANGE_WRITE);
  f.length += static_cast<int64_t>(bytes.size());
  return kOk;
}

namespace {

// The rest of a copy the kernel refused, through the program.
int CopyThrough(File& from, int64_t offset, File& to, int64_t at, int64_t n) {
  std::vector<char> buffer(static_cast<size_t>(std::min<int64_t>(n, 1 << 20)));
  for (int64_t done = 0; done < n;) {
    size_t got = 0;
    const size_t want = static_cast<size_t>(std::min<int64_t>(n - done, static_cast<int64_t>(buffer.size())));
    int rc = FileReadAt(from, offset + done, buffer.data(), want, got);
    if (rc != kOk) return rc;
    if (got == 0) return kReadPastEnd;  // the source ended before the bytes to copy
    rc = FileWriteAt(to, at + done, buffer.data(), got);
    if (rc != kOk) return rc;
    done += static_cast<int64_t>(got);
  }
  return kOk;
}

}  // namespace

bool FileSystemSharesBlocks(const File& f) {
  struct statfs st;
  if (!FileIsOpen(f) || FileOs().fstatfs(f.fd, &st) != 0) return false;
  // btrfs, XFS, bcachefs, ZFS and OCFS2 share blocks; NFS and SMB copy on the server.
  constexpr unsigned long kSharing[] = {0x9123683E, 0x58465342, 0xCA451A4E, 0x2FC12FC1, 0x7461636F,
                                        0x6969,     0xFE534D42, 0xFF534D42};
  const auto type = static_cast<unsigned long>(st.f_type);
  return std::find(std::begin(kSharing), std::end(kSharing), type) != std::end(kSharing);
}

int ReplaceCopy(ReplacingFile& f, File& from, int64_t offset, int64_t n) {
  if (!FileIsOpen(f.file) || !FileIsOpen(from)) return kBadFileNumber;
  int64_t done = 0;
  while (done < n) {
    off_t in = static_cast<off_t>(offset + done), out = static_cast<off_t>(f.length + done);
    const ssize_t c = FileOs().copyFileRange(from.fd, &in, f.file.fd, &out, static_cast<size_t>(n - done), 0);
    if (c < 0 && errno == EINTR) continue;
    if (c < 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP)) {
      const int rc = CopyThrough(from, offset + done, f.file, f.length + done, n - done);
      if (rc != kOk) return rc;
      break;
    }
    if (c < 0) return ErrnoToCode(errno);
    if (c == 0) return kReadPastEnd;  // the source ended before the bytes to copy
    done += c;
  }
  FileOs().syncFileRange(f.file.fd, f.length, static_cast<off_t>(n), SYNC_FILE_RANGE_WRITE);
  f.length += n;
  return kOk;
}

int ReplaceCommit(ReplacingFile& f) {
  if (!FileIsOpen(f.file)) return kBadFileNumber;
  int rc = FileSync(f.file);
  if (rc == kOk && !f.named) {
    FileOs().unlinkat(f.folder, f.temp.c_str(), 0);
    const std::string self = "/proc/self/fd/" + std::to_string(f.file.fd);
    if (FileOs().linkat(AT_FDCWD, self.c_str(), f.folder, f.temp.c_str(), AT_SYMLINK_FOLLOW) != 0) rc = ErrnoToCode(errno);
    else f.named = true;
  }
  // A close that fails (a full disk seen only now) is a failed write too; one interrupted by
  // a signal has still closed the file, whose bytes are on disk already.
  if (FileOs().close(f.file.fd) != 0 && errno != EINTR && rc == kOk) rc = ErrnoToCode(errno);
  f.file.fd = -1;
  if (rc == kOk && FileOs().renameat(f.folder, f.temp.c_str(), f.folder, f.target.c_str()) != 0)
    rc = ErrnoToCode(errno);
  if (rc != kOk) {
    ReplaceAbandon(f);
    return rc;
  }
  f.named = false;  // the temporary name is the target's now
  f.length = 0;
  // Only the folder's sync makes the rename last through a power cut. When it fails, the
  // new file is in place all the same, but the failure is told.
  rc = SyncFolder(f.folder);
  ReplaceAbandon(f);
  return rc;
}

void ReplaceAbandon(ReplacingFile& f) {
  FileClose(f.file);
  if (f.named) FileOs().unlinkat(f.folder, f.temp.c_str(), 0);
  if (f.folder >= 0) FileOs().close(f.folder);
  f.folder = -1;
  f.named = false;
  f.length = 0;
}

int FileReplaceWhole(std::string_view name, std::string_view bytes, Reach reach) {
  ReplacingFile f;
  int rc = ReplaceBegin(f, name, reach);
  if (rc == kOk) rc = ReplaceWrite(f, bytes);
  if (rc == kOk) return ReplaceCommit(f);
  ReplaceAbandon(f);
  return rc;
}

int SyncDirectoryOf(std::string_view name) {
  std::string path;
  if (const int rc = ResolveInside(name, path); rc != kOk) return rc;
  const HeldFolder folder(path, Reach::CardDirectory);
  return folder.fd < 0 ? ErrnoToCode(errno) : SyncFolder(folder.fd);
}

int FileRename(std::string_view from, std::string_view to) {
  std::string a, b;
  if (const int rc = ResolveInside(from, a); rc != kOk) return rc;
  if (const int rc = ResolveInside(to, b); rc != kOk) return rc;
  const HeldFolder fa(a, Reach::CardDirectory);
  if (fa.fd < 0) return ErrnoToCode(errno);
  const HeldFolder fb(b, Reach::CardDirectory);
  if (fb.fd < 0) return ErrnoToCode(errno);
  if (FileOs().renameat(fa.fd, fa.name.c_str(), fb.fd, fb.name.c_str()) != 0) return ErrnoToCode(errno);
  int rc = SyncFolder(fb.fd);
  if (DirectoryOf(a) != DirectoryOf(b) && rc == kOk) rc = SyncFolder(fa.fd);
  return rc;
}

namespace {

// Whether an entry is a temporary file of a ReplacingFile ("NAME.tomosu.tmp-PID") whose process
// is gone. At start no write of this process is under way, so its own number counts too (a
// process of an earlier run may have had it).
bool IsDeadTemporary(std::string_view entry) {
  size_t mark = entry.rfind(kTemporaryMark);
  if (mark == std::string_view::npos || mark == 0) return false;
  std::string_view digits = entry.substr(mark + kTemporaryMark.size());
  if (digits.empty() || digits.size() > 9) return false;
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  const pid_t pid = static_cast<pid_t>(std::stol(std::string(digits)));
  if (pid == getpid()) return true;
  return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace

void RemoveDeadTemporaries(std::string_view directory) {
  std::string dir = ".";
  if (!directory.empty() && ResolveInside(directory, dir) != kOk) return;
  // Listed and cleared through one descriptor of the folder, opened beneath the directory.
  const int fd = OpenInside(dir, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
  if (fd < 0) return;
  DIR* d = fdopendir(fd);
  if (!d) {
    FileOs().close(fd);
    return;
  }
  std::vector<std::string> dead;
  while (dirent* e = readdir(d))
    if (IsDeadTemporary(e->d_name)) dead.emplace_back(e->d_name);
  for (const std::string& name : dead) {
    struct stat st;
    if (FileOs().fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      FileOs().unlinkat(fd, name.c_str(), 0);
  }
  closedir(d);
}

std::vector<std::string> DirectoryNames(std::string_view directory) {
  std::vector<std::string> names;
  const std::string dir = directory.empty() ? std::string(".") : OsName(directory);
  DIR* d = OpenFolderEntries(dir);
  if (!d) return names;
  while (dirent* e = readdir(d)) {
    const std::string_view n = e->d_name;
    if (n != "." && n != "..") names.emplace_back(n);
  }
  closedir(d);
  return names;
}

bool NameStaysInside(std::string_view name) {
  // Components as the operating system sees them: the old separator 0x5C counts too, but
  // not as the trail byte of a double-byte character.
  std::string component;
  bool first = true;
  for (size_t i = 0; i <= name.size();) {
    const size_t len = i < name.size() ? CharLength(name, i) : 1;
    const bool separator = i == name.size() || (len == 1 && (name[i] == '/' || name[i] == '\\'));
    if (separator) {
      if (component == "..") return false;
      if (first && component.empty() && i < name.size()) return false;  // an absolute name
      component.clear();
      first = false;
    } else {
      component.append(name.substr(i, len));
    }
    i += len;
  }
  return true;
}

bool NameLeadsInside(std::string_view name) {
  std::string path;
  return NameStaysInside(name) && ResolveInside(name, path) != kAccessError;
}

MissingDescriptors OpenMissingStandardDescriptors() {
  MissingDescriptors missing;
  bool* const flags[] = {&missing.input, &missing.output, &missing.error};
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    *flags[fd] = true;
    // The lowest free number is this one, as the lower ones are open.
    const int opened = open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) close(opened);
  }
  return missing;
}

std::string ScratchFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

int ScratchFileOpen(int& fd) {
  const std::string folder = ScratchFolder();
  fd = OpenAtRetrying(AT_FDCWD, folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return kOk;
  // A file system without unnamed files: named for a moment only.
  std::string name = folder + "/tomosu-scratch-XXXXXX";
  fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return ErrnoToCode(errno);
  FileOs().unlinkat(AT_FDCWD, name.c_str(), 0);
  return kOk;
}

int ScratchFileBeside(File& f, std::string_view name) {
  FileClose(f);
  if (name.empty()) return kBadFileName;
  std::string path;
  if (const int rc = PathOf(name, Reach::CardDirectory, path); rc != kOk) return rc;
  const HeldFolder folder(path, Reach::CardDirectory);
  if (folder.fd < 0) return ErrnoToCode(errno);
  int fd = OpenAtRetrying(folder.fd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    // Named for a moment only, with the mark the sweep at start knows, and a word of its own
    // so that it never meets a ReplacingFile of the same file.
    const std::string temp = folder.name + ".sort" + std::string(kTemporaryMark) + std::to_string(getpid());
    fd = OpenAtRetrying(folder.fd, temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) return ErrnoToCode(errno);
    FileOs().unlinkat(folder.fd, temp.c_str(), 0);
  }
  f.fd = fd;
  f.windowFill = 0;
  return kOk;
}

void GiveBackRead(File& f, int64_t& from, int64_t to) {
  // A multiple of every block size in use, so no block is cut: a hole punched through part
  // of a block would zero the rest of it.
  constexpr int64_t kGiveBackPiece = 1 << 20;
  const int64_t start = (from + kGiveBackPiece - 1) / kGiveBackPiece * kGiveBackPiece;
  const int64_t end = to / kGiveBackPiece * kGiveBackPiece;
  if (f.fd < 0 || end <= start) return;
  f.windowFill = 0;
  if (FileOs().fallocate(f.fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, start, end - start) == 0) from = end;
}

void HoldFileAlone(const File& f) {
  while (f.fd >= 0 && FileOs().flock(f.fd, LOCK_EX) != 0 && errno == EINTR) {
  }
}

int GatherPipe(int fd) {
  struct stat st;
  if (FileOs().fstat(fd, &st) != 0) return ErrnoToCode(errno);
  if (!S_ISFIFO(st.st_mode) && !S_ISSOCK(st.st_mode)) return kOk;
  int scratch = -1;
  int rc = ScratchFileOpen(scratch);
  if (rc != kOk) return rc;
  std::vector<char> chunk(1 << 20);
  for (off_t at = 0; rc == kOk;) {
    const ssize_t n = read(fd, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) rc = ErrnoToCode(errno);
    if (n <= 0) break;
    for (ssize_t done = 0; done < n && rc == kOk;) {
      const ssize_t w = FileOs().pwrite(scratch, chunk.data() + done, static_cast<size_t>(n - done), at);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) rc = w < 0 ? ErrnoToCode(errno) : kDeviceIo;
      else {
        done += w;
        at += w;
      }
    }
  }
  // The scratch file takes the pipe's place: a descriptor of the same number, not closed
  // on exec when the pipe's was not.
  const int flags = fcntl(fd, F_GETFD);
  if (rc == kOk && dup3(scratch, fd, flags & FD_CLOEXEC ? O_CLOEXEC : 0) < 0) rc = ErrnoToCode(errno);
  FileOs().close(scratch);
  return rc;
}
