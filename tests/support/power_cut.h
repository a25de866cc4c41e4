// Power cuts replayed: a kill keeps what the program wrote (the page cache survives), a
// power cut keeps only what it synced. Put in front of the disk through the file layer's
// seam, the recorder notes at each sync point (an fsync of a file or of a folder) what that
// sync made durable: the bytes of the file, or the entries of the folder. A power cut just
// after sync point k then leaves
//   - every folder with the entries of its last sync up to k (before any: as it was at the
//     start), so a rename, a new name or a removal not synced after it is undone, and
//   - every file with the bytes, rights and time of its last sync up to k (before any: as it
//     was at the start, or empty for a file made since), so unsynced writes are lost.
// That is the worst a file system may do after a power cut, and what the programs must
// survive: every replay has to read back as the old state or the new one.
#pragma once
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "platform/file_calls.h"

class PowerCutRecorder {
 public:
  // Records the calls made on the files below `root` (an absolute path) from now on; the
  // files there now count as on disk.
  explicit PowerCutRecorder(const std::string& root);
  ~PowerCutRecorder();
  PowerCutRecorder(const PowerCutRecorder&) = delete;
  PowerCutRecorder& operator=(const PowerCutRecorder&) = delete;

  // Stops recording (the destructor does it too): what follows is no longer seen.
  void Stop();
  int SyncPoints() const { return static_cast<int>(syncs_.size()); }
  // What sync point k (1-based) synced, such as "fsync CTBL1.DAT" or "fsync folder .".
  std::string Describe(int k) const;
  // Lays out below `into` (an empty folder) the files below root as a power cut right after
  // sync point k leaves them (k = 0: before the first sync).
  void Replay(int k, const std::string& into) const;

  // For the table's functions only.
  void Created(int fd);
  void Synced(int fd);
  const std::string& root() const { return root_; }

  struct Inode {
    dev_t dev = 0;
    ino_t ino = 0;
    int generation = 0;  // a number the file system gave again to a new file counts anew
    bool operator<(const Inode& o) const {
      return dev != o.dev ? dev < o.dev : ino != o.ino ? ino < o.ino : generation < o.generation;
    }
  };
  struct Content {
    std::string bytes;
    mode_t mode = 0644;
    timespec mtime{};
  };
  struct Entry {
    enum class Kind { File, Folder, Link } kind = Kind::File;
    Inode inode;       // of a file
    std::string link;  // the text of a link
  };
  using Folder = std::map<std::string, Entry>;  // name -> entry

 private:
  struct Sync {
    std::string what;
    bool folder = false;
    std::string path;  // the folder's path below root ("" for root itself)
    Folder entries;    // a folder's entries
    Inode inode;       // a file's inode
    Content content;   // a file's bytes
  };
  Inode InodeOf(const struct stat& st) const;
  Folder ReadFolder(const std::string& path);
  void SnapshotTree(const std::string& relative);
  void LayOut(const std::map<std::string, Folder>& folders, const std::map<Inode, Content>& contents,
              const std::string& relative, const std::string& into) const;

  std::string root_;
  std::map<std::pair<dev_t, ino_t>, int> generations_;
  std::map<std::string, Folder> initialFolders_;
  std::map<Inode, Content> initialContents_;
  std::vector<Sync> syncs_;
  const FileCalls* before_ = nullptr;
};
