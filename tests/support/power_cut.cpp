/*
 * Stands between the program and the disk: its openat, openat2 and fsync make the real call, then
 * tell the recorder in gRecorder. The constructor takes in the tree before it swaps the table, new
 * files get their own generation of the inode number, and each sync adds names or bytes to a list.
 * Replay starts from that first tree, applies the first k syncs and lays the result out.
 */
#include "support/power_cut.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// The table holds plain functions, so they reach the recorder here; it is set before the table
// goes in and cleared after it comes out.
PowerCutRecorder* gRecorder = nullptr;

const FileCalls& Disk() { return SystemFileCalls(); }

bool Exists(int dir, const char* path) {
  struct stat st;
  return Disk().fstatat(dir, path, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// O_TMPFILE includes the O_DIRECTORY bit, so all its bits must be there: a test for nonzero would
// take opening a folder for making a file.
bool MakesTemporary(int flags) { return (flags & O_TMPFILE) == O_TMPFILE; }

int OpenAt(int dir, const char* path, int flags, mode_t mode) {
  // Asked before the open, since afterwards a file just made and one already there look the same.
  const bool existed = !MakesTemporary(flags) && (flags & O_CREAT) && Exists(dir, path);
  const int fd = Disk().openat(dir, path, flags, mode);
  if (fd >= 0 && (MakesTemporary(flags) || ((flags & O_CREAT) && !existed))) gRecorder->Created(fd);
  return fd;
}

int OpenAt2(int dir, const char* path, open_how* how, size_t size) {
  // The flags are the first member of open_how, 64 bits wide; the bits tested here fit in an int.
  const auto flags = static_cast<int>(*reinterpret_cast<const unsigned long long*>(how));
  const bool existed = !MakesTemporary(flags) && (flags & O_CREAT) && Exists(dir, path);
  const int fd = Disk().openat2(dir, path, how, size);
  if (fd >= 0 && (MakesTemporary(flags) || ((flags & O_CREAT) && !existed))) gRecorder->Created(fd);
  return fd;
}

int Fsync(int fd) {
  const int rc = Disk().fsync(fd);
  if (rc == 0) gRecorder->Synced(fd);
  return rc;
}

FileCalls Recording() {
  FileCalls calls = SystemFileCalls();
  calls.openat = OpenAt;
  calls.openat2 = OpenAt2;
  calls.fsync = Fsync;
  return calls;
}

const FileCalls kRecording = Recording();

std::string PathOf(int fd) {
  char buf[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = readlink(link.c_str(), buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// The path below root ("" for root itself), or false when it lies elsewhere.
bool Below(const std::string& root, const std::string& path, std::string& relative) {
  if (path == root) {
    relative.clear();
    return true;
  }
  // The character after the root must be a slash: below "/t/a", "/t/a/x" gives "x" and "/t/ab" is
  // refused.
  if (path.size() <= root.size() || path.compare(0, root.size(), root) != 0 || path[root.size()] != '/')
    return false;
  relative = path.substr(root.size() + 1);
  return true;
}

std::string Join(const std::string& a, const std::string& b) { return a.empty() ? b : a + "/" + b; }

std::string ReadAll(int fd) {
  std::string bytes;
  char buf[65536];
  for (off_t at = 0;;) {
    // Reading at an offset leaves the position of the descriptor, which the program goes on using,
    // where it was.
    const ssize_t n = Disk().pread(fd, buf, sizeof buf, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(buf, static_cast<size_t>(n));
    at += n;
  }
  return bytes;
}

}  // namespace

PowerCutRecorder::PowerCutRecorder(const std::string& root) : root_(root) {
  if (gRecorder) std::abort();  // one at a time
  SnapshotTree("");
  gRecorder = this;
  before_ = SwapFileCalls(&kRecording);
}

PowerCutRecorder::~PowerCutRecorder() { Stop(); }

void PowerCutRecorder::Stop() {
  if (gRecorder != this) return;
  SwapFileCalls(before_);
  gRecorder = nullptr;
}

PowerCutRecorder::Inode PowerCutRecorder::InodeOf(const struct stat& st) const {
  const auto it = generations_.find({st.st_dev, st.st_ino});
  return {st.st_dev, st.st_ino, it == generations_.end() ? 0 : it->second};
}

PowerCutRecorder::Folder PowerCutRecorder::ReadFolder(const std::string& path) {
  Folder folder;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(path, ec)) {
    const std::string name = e.path().filename().string();
    struct stat st;
    if (lstat(e.path().c_str(), &st) != 0) continue;
    Entry entry;
    if (S_ISDIR(st.st_mode)) {
      entry.kind = Entry::Kind::Folder;
    } else if (S_ISLNK(st.st_mode)) {
      entry.kind = Entry::Kind::Link;
      entry.link = std::filesystem::read_symlink(e.path(), ec).string();
    } else if (S_ISREG(st.st_mode)) {
      entry.inode = InodeOf(st);
    } else {
      continue;
    }
    folder[name] = entry;
  }
  return folder;
}

void PowerCutRecorder::SnapshotTree(const std::string& relative) {
  const std::string path = Join(root_, relative);
  Folder folder = ReadFolder(path);
  for (const auto& [name, entry] : folder) {
    const std::string child = Join(path, name);
    if (entry.kind == Entry::Kind::Folder) {
      SnapshotTree(Join(relative, name));
    } else if (entry.kind == Entry::Kind::File) {
      struct stat st;
      const int fd = open(child.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0 || fstat(fd, &st) != 0) std::abort();
      initialContents_[entry.inode] = {ReadAll(fd), st.st_mode & 07777, st.st_mtim};
      close(fd);
    }
  }
  initialFolders_[relative] = std::move(folder);
}

// Counts one more file under this inode number. If number 7 was there at the start (0) and is
// given to a new file, that one becomes 1, so it does not inherit the old bytes, while a folder
// entry not synced since still finds them under 0.
void PowerCutRecorder::Created(int fd) {
  struct stat st;
  if (Disk().fstat(fd, &st) == 0) ++generations_[{st.st_dev, st.st_ino}];
}

void PowerCutRecorder::Synced(int fd) {
  struct stat st;
  if (Disk().fstat(fd, &st) != 0) return;
  const std::string path = PathOf(fd);
  std::string relative;
  Sync s;
  if (S_ISDIR(st.st_mode)) {
    if (!Below(root_, path, relative)) return;
    s.folder = true;
    s.path = relative;
    s.entries = ReadFolder(path);
    s.what = "fsync folder " + (relative.empty() ? std::string(".") : relative);
  } else if (S_ISREG(st.st_mode)) {
    // Kept wherever the file lies, even without a name: a later folder sync may show this inode
    // under a name below root.
    s.inode = InodeOf(st);
    s.content = {ReadAll(fd), st.st_mode & 07777, st.st_mtim};
    // A file without a name yet shows as "/folder/#inode (deleted)".
    s.what = "fsync " + (Below(root_, path, relative) ? relative : path);
  } else {
    return;
  }
  syncs_.push_back(std::move(s));
}

std::string PowerCutRecorder::Describe(int k) const {
  if (k < 1 || k > SyncPoints()) return "before the first sync";
  return syncs_[static_cast<size_t>(k - 1)].what;
}

// Names and bytes are replayed apart. Say sync 1 is a new file and sync 2 its folder after a
// rename over the old one: k = 1 leaves the name on the old inode with the old bytes, k = 2 moves
// it to the new inode with the synced ones.
void PowerCutRecorder::Replay(int k, const std::string& into) const {
  std::map<std::string, Folder> folders = initialFolders_;
  std::map<Inode, Content> contents = initialContents_;
  for (int i = 0; i < k && i < SyncPoints(); ++i) {
    const Sync& s = syncs_[static_cast<size_t>(i)];
    if (s.folder) folders[s.path] = s.entries;
    else contents[s.inode] = s.content;
  }
  LayOut(folders, contents, "", into);
}

void PowerCutRecorder::LayOut(const std::map<std::string, Folder>& folders, const std::map<Inode, Content>& contents,
                              const std::string& relative, const std::string& into) const {
  const auto folder = folders.find(relative);
  // A folder made since the start and never synced itself has no entries here and stays empty.
  if (folder == folders.end()) return;
  for (const auto& [name, entry] : folder->second) {
    const std::string target = Join(Join(into, relative), name);
    switch (entry.kind) {
      case Entry::Kind::Folder:
        std::filesystem::create_directory(target);
        LayOut(folders, contents, Join(relative, name), into);
        break;
      case Entry::Kind::Link:
        std::filesystem::create_symlink(entry.link, target);
        break;
      case Entry::Kind::File: {
        // A file whose bytes were never synced comes back empty.
        const auto c = contents.find(entry.inode);
        const Content content = c != contents.end() ? c->second : Content{};
        std::ofstream(target, std::ios::binary).write(content.bytes.data(),
                                                       static_cast<std::streamsize>(content.bytes.size()));
        // Rights come after the bytes, so that a read-only file can still be filled, and the time
        // last, since writing would change it.
        chmod(target.c_str(), content.mode);
        if (c != contents.end()) {
          const timespec times[2] = {content.mtime, content.mtime};
          utimensat(AT_FDCWD, target.c_str(), times, 0);
        }
        break;
      }
    }
  }
}
