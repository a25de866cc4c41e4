// The file layer under a fault at each of its calls: a file replaced whole is the old one or
// the new one, whatever call fails, and a failure is told; an interrupted call or a short
// write is no failure at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "platform/file_calls.h"
#include "platform/files.h"
#include "support/file_faults.h"
#include "support/power_cut.h"
#include "support/test_ui.h"

namespace {

std::vector<std::string> Entries() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(".")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(FileFaults, AReplacedFileIsOldOrNewWhicheverCallFails) {
  TempDir dir;
  const std::string before(100000, 'o'), after(300000, 'n');
  for (FileFault fault : {FileFault::Io, FileFault::NoSpace, FileFault::Interrupt, FileFault::ShortWrite}) {
    int points = 0;
    for (int at = 1;; ++at) {
      WriteBytes("TOMOSU.TBL", before);
      int rc;
      bool fired;
      {
        FaultyFiles faults(fault, at);
        rc = FileReplaceWhole("TOMOSU.TBL", after);
        fired = faults.Fired();
      }
      SCOPED_TRACE(std::string(FileFaultName(fault)) + " at call " + std::to_string(at));
      const std::string now = ReadBytes("TOMOSU.TBL");
      EXPECT_TRUE(now == before || now == after) << now.size() << " bytes";
      EXPECT_EQ(Entries(), std::vector<std::string>{"TOMOSU.TBL"});
      const bool failure = fault == FileFault::Io || fault == FileFault::NoSpace;
      if (!failure || !fired) {
        EXPECT_EQ(rc, kOk);
        EXPECT_EQ(now, after);
      }
      if (!fired) break;
      ++points;
      // A failure that was not told would be a lost file.
      if (failure && rc == kOk) {
        EXPECT_EQ(now, after);
      }
    }
    EXPECT_GT(points, 0) << FileFaultName(fault);
  }
}

TEST(FileFaults, TheSystemsCallsAreBackWhenTheTestEnds) {
  {
    FaultyFiles faults(FileFault::Io, 1);
    EXPECT_NE(&FileOs(), &SystemFileCalls());
  }
  EXPECT_EQ(&FileOs(), &SystemFileCalls());
}

TEST(FileFaults, AFailedReadIsTold) {
  TempDir dir;
  WriteBytes("CTBL1.DAT", "records");
  File f;
  ASSERT_EQ(FileOpen(f, "CTBL1.DAT", OpenMode::Read), kOk);
  char buf[8];
  size_t got = 0;
  FaultyFiles faults(FileFault::Io, 1);
  EXPECT_EQ(FileReadAt(f, 0, buf, sizeof buf, got), kDeviceIo);
  EXPECT_EQ(faults.FiredCall(), "pread CTBL1.DAT");
}

// A copy by the kernel into a replacing file: whole, or a failure told; a signal or a part
// copied is no failure, the rest is copied after it.
TEST(FileFaults, ACopyByTheKernelIsWholeOrTold) {
  TempDir dir;
  std::string old(300000, 'o');
  for (size_t k = 0; k < old.size(); k += 97) old[k] = static_cast<char>('a' + k % 26);
  WriteBytes("CTBL1.DAT", old);
  for (FileFault fault : {FileFault::Io, FileFault::NoSpace, FileFault::Interrupt, FileFault::ShortWrite}) {
    for (int at = 1;; ++at) {
      SCOPED_TRACE(std::string(FileFaultName(fault)) + " at call " + std::to_string(at));
      File from;
      ASSERT_EQ(FileOpen(from, "CTBL1.DAT", OpenMode::Read), kOk);
      ReplacingFile copy;
      ASSERT_EQ(ReplaceBegin(copy, "COPY.DAT"), kOk);
      ASSERT_EQ(ReplaceWrite(copy, "head"), kOk);
      int rc;
      bool fired;
      {
        FaultyFiles faults(fault, at);
        rc = ReplaceCopy(copy, from, 1000, 250000);
        fired = faults.Fired();
      }
      if (rc == kOk) {
        ASSERT_EQ(ReplaceCommit(copy), kOk);
        EXPECT_EQ(ReadBytes("COPY.DAT"), "head" + old.substr(1000, 250000));
      } else {
        EXPECT_TRUE(fault == FileFault::Io || fault == FileFault::NoSpace) << rc;
      }
      ReplaceAbandon(copy);
      std::filesystem::remove("COPY.DAT");
      if (!fired) break;
    }
  }
}

}  // namespace

namespace {

// The files of a folder laid out by a replay, by name.
std::map<std::string, std::string> FilesIn(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    files[e.path().filename().string()] = ReadBytes(e.path().string());
  return files;
}

TEST(PowerCuts, AReplacedFileIsOldOrNewAtEverySyncPoint) {
  TempDir dir;
  WriteBytes("TOMOSU.TBL", "old");
  PowerCutRecorder cuts(dir.path.string());
  ASSERT_EQ(FileReplaceWhole("TOMOSU.TBL", "new table"), kOk);
  cuts.Stop();
  ASSERT_GE(cuts.SyncPoints(), 2);  // the file, then its folder
  for (int k = 0; k <= cuts.SyncPoints(); ++k) {
    const std::filesystem::path replay = dir.path / ("replay-" + std::to_string(k));
    std::filesystem::create_directory(replay);
    cuts.Replay(k, replay.string());
    const auto files = FilesIn(replay);
    SCOPED_TRACE(cuts.Describe(k));
    ASSERT_EQ(files.size(), 1u);
    const std::string table = files.at("TOMOSU.TBL");
    EXPECT_TRUE(table == "old" || table == "new table") << table;
    if (k == cuts.SyncPoints()) {
      EXPECT_EQ(table, "new table");
    }
  }
}

// What the replay is for: a rename made before the file's bytes were synced is a file that
// comes back empty after a power cut, though a kill at the same moment loses nothing.
TEST(PowerCuts, ARenameBeforeTheFilesSyncComesBackEmpty) {
  TempDir dir;
  WriteBytes("TOMOSU.TBL", "old");
  PowerCutRecorder cuts(dir.path.string());
  File f;
  ASSERT_EQ(FileOpen(f, "TOMOSU.TBL.new", OpenMode::Create), kOk);
  ASSERT_EQ(FileWriteAt(f, 0, "new", 3), kOk);
  FileClose(f);
  ASSERT_EQ(FileRename("TOMOSU.TBL.new", "TOMOSU.TBL"), kOk);  // syncs the folder, not the file
  cuts.Stop();
  ASSERT_EQ(cuts.SyncPoints(), 1);
  std::filesystem::create_directory("replay");
  cuts.Replay(1, (dir.path / "replay").string());
  EXPECT_EQ(FilesIn(dir.path / "replay"), (std::map<std::string, std::string>{{"TOMOSU.TBL", ""}}));
}

}  // namespace
