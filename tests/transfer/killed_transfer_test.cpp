// A projection or join killed at some moment of its copy: the target holds its old records
// and a beginning of the new ones, nothing else. The job runs in a child process that is
// killed after a part of the time an uncut run takes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "store/data_file.h"
#include "transfer/field_mapping.h"
#include "transfer/join.h"
#include "transfer/projection.h"
#include "transfer_support.h"

namespace {

constexpr int kSource = 1;
constexpr int kTarget = 2;
constexpr int kRecords = 40000;

struct KilledTransferTest : ::testing::Test, TransferFixture {
  CardDef source = MakeCard("S.DAT", {{"番号", 0, 8}, {"値", 0, 24}, {"数", 1, 6}});
  CardDef target = MakeCard("T.DAT", {{"番号", 0, 8}, {"数", 1, 6}, {"秘", 9, 10}, {"値", 0, 20}});
  std::string old;

  void SetUp() override {
    std::vector<std::string> s, t;
    for (int i = 0; i < kRecords; ++i) {
      s.push_back(MakeRecord(source, {"K" + std::to_string(i), "new value " + std::to_string(i), std::to_string(i)}));
      t.push_back(MakeRecord(target, {"K" + std::to_string(kRecords - 1 - i), "1", "hidden", "old value"}));
    }
    AddCard(kSource, source, "元", s);
    AddCard(kTarget, target, "先", t);
    old = ReadBytes("T.DAT");
  }

  // The job in a child, killed after `ns` (never when negative); the target afterwards.
  std::string RunKilled(bool join, int64_t ns) {
    WriteBytes("T.DAT", old);
    const pid_t pid = fork();
    if (pid == 0) {
      Start("");
      if (!CatalogueRead(t->ui, t->catalogue, kSource, t->current) ||
          !CatalogueReadOther(t->ui, t->catalogue, kTarget, t->other) || !OpenDataFile(t->ui, t->data, t->current))
        _exit(1);
      if (join) {
        TransferByKey(t->ui, t->catalogue, t->current, t->other, t->data, kTarget, 1, 1, false);
      } else {
        const FieldMapping mapping = BuildFieldMapping(t->current, t->other);
        CopyRecords(t->ui, t->catalogue, t->current, t->other, t->data, t->constraint, 0, kTarget, mapping, {}, false);
      }
      _exit(0);
    }
    if (ns >= 0) {
      timespec wait{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
      nanosleep(&wait, nullptr);
      kill(pid, SIGKILL);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (ns < 0) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    return ReadBytes("T.DAT");
  }

  static int64_t Now() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
  }
};

// A write cut by a kill stops at a page of the file: between two pages a record may hold
// its old bytes on one side and its new ones on the other, never anything else.
bool OldOrNewByPage(std::string_view got, std::string_view before, std::string_view after) {
  for (size_t at = 0; at < got.size();) {
    const size_t end = std::min(got.size(), (at / 4096 + 1) * 4096);
    const std::string_view piece = got.substr(at, end - at);
    if (piece != before.substr(at, end - at) && piece != after.substr(at, end - at)) return false;
    at = end;
  }
  return true;
}

TEST_F(KilledTransferTest, AKilledJoinLeavesEachRecordOldOrNew) {
  const int64_t start = Now();
  const std::string whole = RunKilled(true, -1);
  const int64_t took = Now() - start;
  ASSERT_EQ(whole.size(), old.size());
  ASSERT_NE(whole, old);
  const size_t length = static_cast<size_t>(target.recordLength);
  for (int part = 1; part <= 6; ++part) {
    SCOPED_TRACE(part);
    const std::string got = RunKilled(true, took * part / 7);
    // Records are replaced in place: none is added, none is lost, and each is the one it was
    // or the one the join makes of it (the hidden field blank now).
    ASSERT_EQ(got.size(), old.size());
    for (size_t at = 0; at < got.size(); at += length) {
      const std::string_view r(got.data() + at, length);
      ASSERT_TRUE(OldOrNewByPage(r, std::string_view(old).substr(at, length), std::string_view(whole).substr(at, length)))
          << "record " << at / length + 1;
    }
  }
}

TEST_F(KilledTransferTest, AKilledProjectionLeavesTheOldRecordsAndABeginningOfTheCopies) {
  const int64_t start = Now();
  const std::string whole = RunKilled(false, -1);
  const int64_t took = Now() - start;
  ASSERT_EQ(whole.size(), 2 * old.size());
  for (int part = 1; part <= 6; ++part) {
    SCOPED_TRACE(part);
    const std::string got = RunKilled(false, took * part / 7);
    // The target's own records as they were, then the copies in order, the last one perhaps
    // cut short.
    ASSERT_GE(got.size(), old.size());
    ASSERT_LE(got.size(), whole.size());
    EXPECT_EQ(got, whole.substr(0, got.size()));
  }
}

}  // namespace
