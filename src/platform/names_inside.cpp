/*
 * Turns a system file name into a link-free path relative to the current directory, then opens
 * that path without trusting that the folders are still as they were. ResolveInside converts the
 * name with OsText and walks it part by part, putting each link's target in place of the link.
 * OpenInside takes the result and has the kernel enforce the same limits again, or OpenEachFolder
 * where openat2 is missing. Resolving reports codes; opening reports through errno, which the
 * cleanup on the way must therefore preserve.
 */
#include "platform/names_inside.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>
#include <vector>

#include "platform/error_codes.h"
#include "platform/file_calls.h"
#include "platform/files.h"
#include "platform/sjis.h"

namespace {

// As the kernel counts them: more links than this on the way is a loop.
constexpr int kMaxLinks = 40;

// The parts of a path between its slashes, "." and empty ones left out.
std::vector<std::string> Parts(std::string_view path) {
  // ".." is kept for the callers to judge: "a//./../b" gives "a", "..", "b".
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") parts.emplace_back(part);
    start = end + 1;
  }
  return parts;
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string path;
  for (const std::string& part : parts) path += (path.empty() ? "" : "/") + part;
  return path;
}

// Without the empty case, a part in the current directory would become the absolute "/part".
std::string Beside(const std::string& folder, const std::string& part) {
  return folder.empty() ? part : folder + "/" + part;
}

// The file a link stands for, relative to the link's folder; kAccessError when it leads out
// by an absolute name.
int ReadLink(const std::string& at, std::string& target) {
  target.assign(PATH_MAX, '\0');
  const ssize_t n = FileOs().readlinkat(AT_FDCWD, at.c_str(), target.data(), target.size());
  if (n < 0) return ErrnoToCode(errno);
  // readlinkat cuts a long target silently, so a full buffer counts as too long.
  if (static_cast<size_t>(n) >= target.size()) return kBadFileName;
  target.resize(static_cast<size_t>(n));
  return target.empty() || target[0] == '/' ? kAccessError : kOk;
}

// The fallback of OpenInside for kernels without openat2: each folder opened beneath the
// one before it without following a link, then the file the same way.
int OpenEachFolder(const std::string& path, int flags, mode_t mode) {
  const std::vector<std::string> parts = Parts(path);
  // "." has no parts left, so the current directory itself is opened.
  if (parts.empty()) return OpenAtRetrying(AT_FDCWD, ".", flags | O_NOFOLLOW, mode);
  int dir = AT_FDCWD;
  // Closing may change errno, which must still tell the caller why the open failed.
  auto let_go = [&dir] {
    const int err = errno;
    if (dir != AT_FDCWD) FileOs().close(dir);
    errno = err;
  };
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    if (parts[i] == "..") {
      let_go();
      errno = EXDEV;
      return -1;
    }
    // With O_PATH, O_NOFOLLOW alone would open the link itself; O_DIRECTORY makes that fail.
    const int next = OpenAtRetrying(dir, parts[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
    let_go();
    if (next < 0) return -1;
    dir = next;
  }
  const int fd = parts.back() == ".." ? (errno = EXDEV, -1)
                                      : OpenAtRetrying(dir, parts.back().c_str(), flags | O_NOFOLLOW, mode);
  let_go();
  return fd;
}

}  // namespace

std::string OsText(std::string_view name) {
  std::string sj;
  sj.reserve(name.size());
  for (size_t i = 0; i < name.size();) {
    // Steps by whole characters: in the bytes 95 5C the second is a trail byte, not a separator.
    const size_t len = CharLength(name, i);
    if (len == 1 && name[i] == '\\') sj.push_back('/');
    else sj.append(name.substr(i, len));
    i += len;
  }
  return SjisToUtf8(sj);
}

DIR* OpenFolderEntries(const std::string& folder) {
  const int fd = OpenAtRetrying(AT_FDCWD, folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  // On success the stream owns the descriptor; only on failure is it closed here.
  DIR* d = fdopendir(fd);
  if (!d) FileOs().close(fd);
  return d;
}

std::string FindCaseInsensitive(const std::string& folder, const std::string& base) {
  DIR* d = OpenFolderEntries(folder);
  if (!d) return {};
  std::string found;
  while (dirent* e = readdir(d)) {
    // The first match in the folder's own order wins when several names differ only in case.
    if (strcasecmp(e->d_name, base.c_str()) == 0) {
      found = e->d_name;
      break;
    }
  }
  closedir(d);
  return found;
}

int ResolveInside(std::string_view name, std::string& path) {
  path.clear();
  const std::string text = OsText(name);
  if (text.empty()) return kBadFileName;
  if (text[0] == '/') return kAccessError;
  const std::vector<std::string> first = Parts(text);
  std::deque<std::string> todo(first.begin(), first.end());
  std::vector<std::string> done;
  int links = 0;
  while (!todo.empty()) {
    std::string part = std::move(todo.front());
    todo.pop_front();
    if (part == "..") {
      if (done.empty()) return kAccessError;
      // Links never enter `done`, so dropping its last part gives the real parent folder.
      done.pop_back();
      continue;
    }
    const std::string folder = Joined(done);
    std::string at = Beside(folder, part);
    struct stat st;
    if (FileOs().fstatat(AT_FDCWD, at.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return ErrnoToCode(errno);
      const std::string match = FindCaseInsensitive(folder, part);
      if (match.empty() || FileOs().fstatat(AT_FDCWD, Beside(folder, match).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        // Only the last part may be missing; this also lets a link to a file not yet made resolve
        // to its target.
        if (!todo.empty()) return kFileNotFound;
        done.push_back(part);  // a file still to be made
        break;
      }
      part = match;
      at = Beside(folder, part);
    }
    if (S_ISLNK(st.st_mode)) {
      if (++links > kMaxLinks) return kAccessError;
      std::string target;
      if (const int rc = ReadLink(at, target); rc != kOk) return rc;
      const std::vector<std::string> more = Parts(target);
      // The link's own name is not in `done`, so its target is read from the link's folder.
      todo.insert(todo.begin(), more.begin(), more.end());
      continue;
    }
    if (!todo.empty() && !S_ISDIR(st.st_mode)) return kPathNotFound;
    done.push_back(part);
  }
  path = done.empty() ? "." : Joined(done);
  return kOk;
}

int OpenInside(const std::string& path, int flags, mode_t mode) {
  open_how how{};
  // Going through unsigned avoids sign extension into high bits, which openat2 would reject as
  // unknown flags.
  how.flags = static_cast<uint64_t>(static_cast<unsigned>(flags));
  // openat2 refuses a nonzero mode when nothing is created. O_TMPFILE shares a bit with
  // O_DIRECTORY, hence the comparison with the whole mask.
  how.mode = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? mode : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
  // EAGAIN: a rename elsewhere raced the lookup, which the kernel then asks to try again.
  for (int tries = 0;; ++tries) {
    const int fd = FileOs().openat2(AT_FDCWD, path.c_str(), &how, sizeof how);
    if (fd >= 0) return fd;
    if (errno == EINTR || (errno == EAGAIN && tries < 8)) continue;
    // Only a missing system call leads to the fallback; any other refusal is final.
    if (errno != ENOSYS) return -1;
    break;
  }
  return OpenEachFolder(path, flags, mode);
}
