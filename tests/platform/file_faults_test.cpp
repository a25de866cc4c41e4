// The file layer under a fault at each of its calls: a file replaced whole is the old one or
// the new one, whatever call fails, and a failure is told; an interrupted call or a short
// write is no failure at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/file_calls.h"
#include "platform/files.h"
#include "support/file_faults.h"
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
  EXPECT_EQ(faults.FiredCall(), "pread");
}

}  // namespace
