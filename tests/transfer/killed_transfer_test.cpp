// A projection or join killed at some moment of its copy. A projection's target holds its
// old records and a beginning of the new ones; a join's target is wholly the old file or
// wholly the joined one. The job runs in a child process that is killed after a part of the
// time an uncut run takes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <set>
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
constexpr int kUnmatched = 1000;

struct KilledTransferTest : ::testing::Test, TransferFixture {
  CardDef source = MakeCard("S.DAT", {{"番号", 0, 8}, {"値", 0, 24}, {"数", 1, 6}});
  CardDef target = MakeCard("T.DAT", {{"番号", 0, 8}, {"数", 1, 6}, {"秘", 9, 10}, {"値", 0, 20}});
  std::string old, oldKept;

  void SetUp() override {
    std::vector<std::string> s, t;
    for (int i = 0; i < kRecords; ++i) {
      s.push_back(MakeRecord(source, {"K" + std::to_string(i), "new value " + std::to_string(i), std::to_string(i)}));
      // The last target records match nothing: they stay, and as many sources are appended.
      const std::string key = i < kRecords - kUnmatched ? "K" + std::to_string(kRecords - 1 - i) : "T" + std::to_string(i);
      t.push_back(MakeRecord(target, {key, "1", "hidden", "old value"}));
    }
    // Target records 1 and 2 deleted; the join makes the first one live again.
    t[0][0] = '\xff';
    t[1][0] = '\xff';
    t[1][1] = 'X';
    AddCard(kSource, source, "元", s);
    AddCard(kTarget, target, "先", t);
    // The byte under each mark, 'K', and byte 2 of the record as it was then.
    WriteBytes("T.DAT.DEL", Header() + "1 75 51\n2 75 88\n");
    old = ReadBytes("T.DAT");
    oldKept = ReadBytes("T.DAT.DEL");
  }

  std::string Header() const { return "TOMOSU-DEL " + std::to_string(target.recordLength) + "\n"; }

  enum Job { kJoin, kProjection, kSortedProjection, kErasingProjection };
  // The job in a child, killed after `ns` (never when negative); the target afterwards.
  std::string RunKilled(Job job, int64_t ns) {
    WriteBytes("T.DAT", old);
    WriteBytes("T.DAT.DEL", oldKept);
    const pid_t pid = fork();
    if (pid == 0) {
      Start("");
      if (!CatalogueRead(t->ui, t->catalogue, kSource, t->current) ||
          !CatalogueReadOther(t->ui, t->catalogue, kTarget, t->other) || !OpenDataFile(t->ui, t->data, t->current))
        _exit(1);
      const FieldMapping mapping = BuildFieldMapping(t->current, t->other);
      if (job == kJoin)
        TransferByKey(t->ui, t->catalogue, t->current, t->other, t->data, kTarget, 1, 1, true);
      else if (job == kProjection || job == kErasingProjection)
        CopyRecords(t->ui, t->catalogue, t->current, t->other, t->data, t->constraint, 0, kTarget, mapping,
                    job == kErasingProjection);
      else
        CopySortedRecords(t->ui, t->catalogue, t->current, t->other, t->data, t->constraint, 0, kTarget, mapping, 3,
                          1);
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

  static std::set<std::string> Names() {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(".")) names.insert(e.path().filename().string());
    return names;
  }

  static int64_t Now() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
  }
};

TEST_F(KilledTransferTest, AKilledJoinLeavesTheOldFileOrTheJoinedOne) {
  const int64_t start = Now();
  const std::string whole = RunKilled(kJoin, -1);
  const int64_t took = Now() - start;
  const size_t length = static_cast<size_t>(target.recordLength);
  // The sources of the target's unmatched keys and that of deleted record 2 (its key changed).
  ASSERT_EQ(whole.size(), old.size() + (kUnmatched + 1) * length);
  ASSERT_NE(whole.substr(0, old.size()), old);
  EXPECT_EQ(whole[0], 'K');                      // live again, from its source
  EXPECT_EQ(whole[length], '\xff');              // still deleted, its kept byte still there
  EXPECT_EQ(ReadBytes("T.DAT.DEL"), Header() + "2 75 88\n");
  int sawOld = 0;
  for (int part = 1; part <= 6; ++part) {
    SCOPED_TRACE(part);
    const std::string got = RunKilled(kJoin, took * part / 7);
    // Not a record torn between the two, nor a beginning of the appended ones. The side
    // file may still name the record made live (its next deletion writes over the line),
    // never lose the one that stays deleted.
    const std::string kept = ReadBytes("T.DAT.DEL");
    if (got == old) {
      ++sawOld;
      EXPECT_EQ(kept, oldKept);
    } else {
      // Compared whole, not printed whole: megabytes of records say nothing.
      ASSERT_TRUE(got == whole) << got.size() << " bytes, neither the old file nor the joined one";
      EXPECT_TRUE(kept == oldKept || kept == Header() + "2 75 88\n") << kept;
    }
  }
  // The kills fall before the rename and after it.
  EXPECT_GT(sawOld, 0);
}

TEST_F(KilledTransferTest, AKilledProjectionLeavesTheOldRecordsAndABeginningOfTheCopies) {
  for (Job job : {kProjection, kSortedProjection}) {
    SCOPED_TRACE(job);
    const int64_t start = Now();
    const std::string whole = RunKilled(job, -1);
    const int64_t took = Now() - start;
    ASSERT_EQ(whole.size(), 2 * old.size());
    for (int part = 1; part <= 6; ++part) {
      SCOPED_TRACE(part);
      const std::string got = RunKilled(job, took * part / 7);
      // The target's own records as they were, then the copies in order, the last one
      // perhaps cut short; of the sort's runs nothing is left in the folder.
      ASSERT_GE(got.size(), old.size());
      ASSERT_LE(got.size(), whole.size());
      EXPECT_EQ(got, whole.substr(0, got.size()));
      EXPECT_EQ(Names(), (std::set<std::string>{"S.DAT", "T.DAT", "T.DAT.DEL", "TOMOSU.FMR"}));
    }
  }
}

// Erasing the target first, the copies take the place of its records whole at the end: a
// kill leaves the old records (and their kept first bytes) or the copies alone.
TEST_F(KilledTransferTest, AKilledProjectionThatErasesItsTargetLeavesTheOldRecordsOrTheCopies) {
  const int64_t start = Now();
  const std::string whole = RunKilled(kErasingProjection, -1);
  const int64_t took = Now() - start;
  ASSERT_EQ(whole.size(), old.size());
  ASSERT_NE(whole, old);
  EXPECT_FALSE(std::filesystem::exists("T.DAT.DEL"));
  int sawOld = 0;
  for (int part = 1; part <= 6; ++part) {
    SCOPED_TRACE(part);
    const std::string got = RunKilled(kErasingProjection, took * part / 7);
    if (got == old) {
      ++sawOld;
      EXPECT_EQ(ReadBytes("T.DAT.DEL"), oldKept);
    } else {
      ASSERT_TRUE(got == whole) << got.size() << " bytes, neither the old records nor the copies";
    }
    RemoveDeadTemporaries("");
    const std::set<std::string> names = Names();
    EXPECT_EQ(names.count("T.DAT"), 1u);
    for (const std::string& name : names) EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
  }
  EXPECT_GT(sawOld, 0);
}

}  // namespace
