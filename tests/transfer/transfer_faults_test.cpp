// The sorted projection with one file call failing, at every call in turn: its runs go to
// disk, are read back and merged, and the copies are appended. Whatever fails, the target
// holds its old records and a beginning of the sorted copies, a failure the copy could not
// get over is told, and nothing of the sort is left in the folder.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "support/file_faults.h"
#include "transfer/projection.h"
#include "transfer_support.h"

namespace {

constexpr int kSource = 1;
constexpr int kTarget = 2;

std::set<std::string> Names() {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(".")) names.insert(e.path().filename().string());
  return names;
}

struct TransferFaultsTest : ::testing::Test, TransferFixture {
  CardDef source = MakeCard("S.DAT", {{"番号", 0, 8}, {"値", 0, 12}});
  CardDef target = MakeCard("T.DAT", {{"値", 0, 12}, {"番号", 0, 8}});
  std::string old;

  void SetUp() override {
    std::vector<std::string> s;
    for (int i = 0; i < 800; ++i)
      s.push_back(MakeRecord(source, {"K" + std::to_string(i * 7919 % 800), "value " + std::to_string(i)}));
    AddCard(kSource, source, "元", s);
    AddCard(kTarget, target, "先", {MakeRecord(target, {"old", "O1"})});
    old = ReadBytes("T.DAT");
    // Small runs, so that many of them are written and read back.
    setenv("TOMOSU_SORT_MEMORY", "4K", 1);
  }
  void TearDown() override { unsetenv("TOMOSU_SORT_MEMORY"); }

  // The projection sorted by 番号 in a child, the fault at call `at` (0: none); its exit
  // status (3: the error handler showed the error and waited for a key the test does not
  // give; 0: it came back, 2: back and a fault fired).
  int RunFaulty(FileFault fault, int at, bool erase = false) {
    WriteBytes("T.DAT", old);
    const pid_t pid = fork();
    if (pid == 0) {
      freopen("/dev/null", "w", stderr);  // the screen of the error, left for the status to tell
      Start("");
      if (!CatalogueRead(t->ui, t->catalogue, kSource, t->current) ||
          !CatalogueReadOther(t->ui, t->catalogue, kTarget, t->other) || !OpenDataFile(t->ui, t->data, t->current))
        _exit(9);
      bool fired = false;
      {
        FaultyFiles faults(fault, at);
        CopySortedRecords(t->ui, t->catalogue, t->current, t->other, t->data, t->constraint, 0, kTarget,
                          BuildFieldMapping(t->current, t->other), 1, 0, erase);
        fired = faults.Fired();
      }
      _exit(fired ? 2 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(TransferFaultsTest, ASortedProjectionKeepsTheTargetWholeWhicheverCallFails) {
  ASSERT_EQ(RunFaulty(FileFault::Io, 0), 0);
  const std::string whole = ReadBytes("T.DAT");
  ASSERT_EQ(whole.size(), old.size() + 800 * 20);
  const std::set<std::string> names = Names();
  for (FileFault fault : {FileFault::Io, FileFault::NoSpace, FileFault::Interrupt, FileFault::ShortWrite}) {
    int points = 0;
    for (int at = 1;; ++at) {
      SCOPED_TRACE(std::string(FileFaultName(fault)) + " at call " + std::to_string(at));
      const int status = RunFaulty(fault, at);
      ASSERT_TRUE(status == 0 || status == 2 || status == 3) << status;
      const std::string got = ReadBytes("T.DAT");
      // The old records, then a beginning of the copies in order, never a torn record.
      ASSERT_GE(got.size(), old.size());
      EXPECT_EQ(got, whole.substr(0, got.size()));
      EXPECT_EQ((got.size() - old.size()) % 20, 0u);
      // Back without a word only with every record copied.
      if (status == 2) {
        EXPECT_EQ(got, whole);
      }
      EXPECT_EQ(Names(), names);
      if (status == 0) break;
      ++points;
    }
    EXPECT_GT(points, 10) << FileFaultName(fault);
  }
}

TEST_F(TransferFaultsTest, WithTheTargetErasedFirstItIsTheOldRecordsOrTheNewOnes) {
  ASSERT_EQ(RunFaulty(FileFault::Io, 0, true), 0);
  const std::string whole = ReadBytes("T.DAT");
  ASSERT_EQ(whole.size(), 800u * 20);
  const std::set<std::string> names = Names();
  for (FileFault fault : {FileFault::Io, FileFault::NoSpace}) {
    for (int at = 1;; ++at) {
      SCOPED_TRACE(std::string(FileFaultName(fault)) + " at call " + std::to_string(at));
      const int status = RunFaulty(fault, at, true);
      const std::string got = ReadBytes("T.DAT");
      EXPECT_TRUE(got == old || got == whole) << got.size() << " bytes";
      if (status == 2) {
        EXPECT_EQ(got, whole);
      }
      EXPECT_EQ(Names(), names);
      if (status == 0) break;
    }
  }
}

}  // namespace
