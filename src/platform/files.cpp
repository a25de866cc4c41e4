#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

// Finds an entry of dir whose name equals base but for letter case.
std::string FindCaseInsensitive(const std::string& dir, const std::string& base) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return {};
  std::string found;
  while (dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, base.c_str()) == 0) {
      found = e->d_name;
      break;
    }
  }
  closedir(d);
  return found;
}

}  // namespace

std::string OsName(std::string_view name) {
  // The old machines separated directories with the byte 0x5C; inside a double-byte
  // character it is a trail byte and stays.
  std::string sj;
  sj.reserve(name.size());
  for (size_t i = 0; i < name.size();) {
    size_t len = CharLength(name, i);
    if (len == 1 && name[i] == '\\') sj.push_back('/');
    else sj.append(name.substr(i, len));
    i += len;
  }
  std::string path = SjisToUtf8(sj);
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) == 0) return path;
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "" : path.substr(0, slash);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (!dir.empty() && stat(dir.c_str(), &st) != 0) {
    std::string fixedDir = OsName(dir);
    if (fixedDir != dir) dir = fixedDir;
  }
  std::string match = FindCaseInsensitive(dir, base);
  if (match.empty()) return dir.empty() ? base : dir + "/" + base;
  return dir.empty() ? match : dir + "/" + match;
}

int FileOpen(File& f, std::string_view name, OpenMode mode) {
  FileClose(f);
  if (name.empty()) return kBadFileName;
  std::string path = OsName(name);
  int flags = O_CLOEXEC;
  switch (mode) {
    case OpenMode::Read: flags |= O_RDONLY; break;
    case OpenMode::ReadWrite: flags |= O_RDWR | O_CREAT; break;
    case OpenMode::Create: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
    case OpenMode::Append: flags |= O_WRONLY | O_CREAT | O_APPEND; break;
  }
  int fd = open(path.c_str(), flags, 0666);
  if (fd < 0) return ErrnoToCode(errno);
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    return kAccessError;
  }
  f.fd = fd;
  f.windowFill = 0;
  return kOk;
}

bool FileIsOpen(const File& f) { return f.fd >= 0; }

void FileClose(File& f) {
  if (f.fd >= 0) close(f.fd);
  f.fd = -1;
  f.windowFill = 0;
}

void FileSetReadAhead(File& f, size_t bytes) {
  f.windowSize = bytes;
  f.window.assign(bytes, 0);
  f.windowFill = 0;
}

namespace {

int ReadFully(int fd, int64_t offset, char* buf, size_t n, size_t& got) {
  got = 0;
  while (got < n) {
    ssize_t r = pread(fd, buf + got, n - got, offset + static_cast<int64_t>(got));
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

int FileWriteAt(File& f, int64_t offset, const void* buf, size_t n) {
  if (f.fd < 0) return kBadFileNumber;
  f.windowFill = 0;
  const char* in = static_cast<const char*>(buf);
  size_t done = 0;
  while (done < n) {
    ssize_t w = pwrite(f.fd, in + done, n - done, offset + static_cast<int64_t>(done));
    if (w < 0) {
      if (errno == EINTR) continue;
      return ErrnoToCode(errno);
    }
    done += static_cast<size_t>(w);
  }
  return kOk;
}

int FileAppend(File& f, std::string_view bytes) {
  if (f.fd < 0) return kBadFileNumber;
  f.windowFill = 0;
  // Reads and writes go by position, so the descriptor's own offset is not at the end of a
  // file opened for reading and writing.
  if (lseek(f.fd, 0, SEEK_END) < 0) return ErrnoToCode(errno);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t w = write(f.fd, bytes.data() + done, bytes.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      return ErrnoToCode(errno);
    }
    done += static_cast<size_t>(w);
  }
  return kOk;
}

int FileLength(const File& f, int64_t& length) {
  length = 0;
  if (f.fd < 0) return kBadFileNumber;
  struct stat st;
  if (fstat(f.fd, &st) != 0) return ErrnoToCode(errno);
  length = st.st_size;
  return kOk;
}

int FileTruncate(File& f, int64_t length) {
  if (f.fd < 0) return kBadFileNumber;
  f.windowFill = 0;
  if (ftruncate(f.fd, length) != 0) return ErrnoToCode(errno);
  return kOk;
}

int FileSync(File& f) {
  if (f.fd < 0) return kBadFileNumber;
  if (fsync(f.fd) != 0) return ErrnoToCode(errno);
  return kOk;
}

int FileDelete(std::string_view name) {
  if (name.empty()) return kBadFileName;
  std::string path = OsName(name);
  if (unlink(path.c_str()) != 0) return ErrnoToCode(errno);
  return kOk;
}

bool FileExists(std::string_view name) {
  if (name.empty()) return false;
  struct stat st;
  return stat(OsName(name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool SameFile(std::string_view a, std::string_view b) {
  if (a.empty() || b.empty()) return false;
  struct stat sa, sb;
  if (stat(OsName(a).c_str(), &sa) != 0 || stat(OsName(b).c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int FileReadWhole(std::string_view name, std::string& out) {
  out.clear();
  File f;
  int rc = FileOpen(f, name, OpenMode::Read);
  if (rc != kOk) return rc;
  char buf[65536];
  int64_t offset = 0;
  for (;;) {
    size_t got = 0;
    rc = ReadFully(f.fd, offset, buf, sizeof buf, got);
    if (rc != kOk) return rc;
    out.append(buf, got);
    offset += static_cast<int64_t>(got);
    if (got < sizeof buf) break;
  }
  return kOk;
}

int FileReplaceWhole(std::string_view name, std::string_view bytes) {
  if (name.empty()) return kBadFileName;
  std::string path = OsName(name);
  std::string temp = path + ".tmp-" + std::to_string(getpid());
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return ErrnoToCode(errno);
  size_t done = 0;
  int rc = kOk;
  while (done < bytes.size()) {
    ssize_t w = write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      rc = ErrnoToCode(errno);
      break;
    }
    done += static_cast<size_t>(w);
  }
  if (rc == kOk && fsync(fd) != 0) rc = ErrnoToCode(errno);
  if (close(fd) != 0 && rc == kOk) rc = ErrnoToCode(errno);
  if (rc == kOk && rename(temp.c_str(), path.c_str()) != 0) rc = ErrnoToCode(errno);
  if (rc != kOk) unlink(temp.c_str());
  return rc;
}
