#include "store/new_data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "errors/errors.h"

namespace {

// Records go to the new file in pieces of this size: a copy of a large card costs one
// system call per megabyte, not one per record.
constexpr size_t kWriteChunk = 1 << 20;

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Gives up the new file and hands the failure to the error handler, which may end the
// program: nothing of the new file may be left when it does.
bool Fail(Ui& ui, NewDataFile& f, int code) {
  AbandonNewDataFile(f);
  HandleError(ui, code);
  return false;
}

bool Flush(Ui& ui, NewDataFile& f) {
  if (f.pending.empty()) return true;
  int rc = FileWriteAt(f.file, f.length, f.pending.data(), f.pending.size());
  if (rc != kOk) return Fail(ui, f, rc);
  // The disk starts on each piece while the next is put together, so that the wait for
  // the whole file at the end is short.
  sync_file_range(f.file.fd, f.length, static_cast<off_t>(f.pending.size()), SYNC_FILE_RANGE_WRITE);
  f.length += static_cast<int64_t>(f.pending.size());
  f.pending.clear();
  return true;
}

// The rename is only lasting once the directory is on disk too.
void SyncDirectory(const std::string& dir) {
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

bool BeginNewDataFile(Ui& ui, NewDataFile& f, const CardData& data) {
  AbandonNewDataFile(f);
  f.target = OsName(data.name);
  const std::string dir = DirectoryOf(f.target);
  f.temp = dir == "." ? "HOMURA.TMP" : dir + "/HOMURA.TMP";
  f.length = 0;
  mode_t mode = 0666;
  struct stat st;
  const bool existed = stat(f.target.c_str(), &st) == 0;
  if (existed) mode = st.st_mode & 07777;
  // An unnamed file in the same directory (and so on the same file system, for the
  // rename) vanishes by itself when the program dies before it is complete. Giving it a
  // name at the end goes through /proc.
  int fd = -1;
  if (access("/proc/self/fd", X_OK) == 0) fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
  f.named = fd < 0;
  if (f.named) {
    // A HOMURA.TMP left by an earlier run is no one's data.
    unlink(f.temp.c_str());
    fd = open(f.temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      int code = ErrnoToCode(errno);
      HandleError(ui, code);
      return false;
    }
  }
  f.file.fd = fd;
  // The card keeps the access rights its data file had.
  if (existed) fchmod(fd, mode);
  f.pending.reserve(kWriteChunk + kMaxRecordLength);
  return true;
}

bool AddRecord(Ui& ui, NewDataFile& f, std::string_view record) {
  f.pending.append(record);
  return f.pending.size() < kWriteChunk || Flush(ui, f);
}

bool CommitNewDataFile(Ui& ui, NewDataFile& f, CardData& data, const CardDef& card) {
  if (!Flush(ui, f)) return false;
  int rc = FileSync(f.file);
  if (rc != kOk) return Fail(ui, f, rc);
  if (!f.named) {
    unlink(f.temp.c_str());
    const std::string self = "/proc/self/fd/" + std::to_string(f.file.fd);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, f.temp.c_str(), AT_SYMLINK_FOLLOW) != 0)
      return Fail(ui, f, ErrnoToCode(errno));
    f.named = true;
  }
  if (rename(f.temp.c_str(), f.target.c_str()) != 0) return Fail(ui, f, ErrnoToCode(errno));
  f.named = false;  // HOMURA.TMP is the data file now
  SyncDirectory(DirectoryOf(f.target));
  FileClose(f.file);
  CloseDataFile(data);
  if (!OpenDataFile(ui, data, card)) return false;
  DropDeletedBytes(data);
  return true;
}

void AbandonNewDataFile(NewDataFile& f) {
  FileClose(f.file);
  if (f.named) unlink(f.temp.c_str());
  f.named = false;
  f.pending.clear();
  f.length = 0;
}
