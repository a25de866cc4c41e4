// Every operation that writes, with each of its file calls failing in turn (EIO, ENOSPC,
// EINTR, a short write): after the next start every file of the directory is whole old or
// whole new, an index search finds what a fresh index finds, nothing temporary is left, and
// a failure was told to the user. An interrupted call or a short write is no failure at all:
// the operation completes as if nothing had happened.
//
// ./test.sh runs a quick pass (a sample of the fault points of each operation);
// TOMOSU_FAULTS=full takes every point (tests/crash/faults.sh).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "faults/card_operations.h"
#include "faults/directory_state.h"
#include "support/test_ui.h"

namespace {

bool FullDepth() {
  const char* depth = std::getenv("TOMOSU_FAULTS");
  return depth && std::string(depth) == "full";
}

// The fault points a pass tries out of 1 ... calls: all of them at full depth, else the
// first few, the last few and an even spread between.
std::vector<int> PointsToTry(int calls) {
  std::vector<int> points;
  const int stride = FullDepth() || calls <= 16 ? 1 : calls / 8;
  for (int at = 1; at <= calls; ++at)
    if (at <= 4 || at > calls - 4 || at % stride == 0) points.push_back(at);
  return points;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += "  " + l + "\n";
  return out;
}

// A failure that need not be told: a file opened, read or closed only to look at it (the
// folder listed for a name in another letter case, a file that turns out not to be there,
// an unnamed file the file layer makes a named one in place of) that left everything as the
// operation without a fault leaves it. A failed write, sync,
// rename or removal is always told: the disk may not hold what the user was shown.
bool Harmless(const OperationRun& run, const DirectoryState& now, const DirectoryState& after) {
  for (const char* call : {"openat ", "openat2 ", "pread ", "close ", "unlinkat "})
    if (run.firedCall.rfind(call, 0) == 0) return now == after;
  return false;
}

class FaultInjection : public ::testing::TestWithParam<WritingOperation> {};

TEST_P(FaultInjection, EveryFailedCallIsToldAndLeavesEachFileOldOrNew) {
  const WritingOperation& op = GetParam();
  TempDir tmp;
  const std::string dir = (tmp.path / "cards").string();

  PrepareDirectory(op, dir);
  StartAndEnd(dir);
  const DirectoryState before = ReadDirectoryState(dir);

  std::string summary;
  int total = 0;
  for (FileFault fault : {FileFault::Io, FileFault::NoSpace, FileFault::Interrupt, FileFault::ShortWrite}) {
    PrepareDirectory(op, dir);
    const OperationRun clean = RunWithFault(op, dir, fault, 0);
    ASSERT_FALSE(clean.Told()) << op.name << " fails without a fault:\n" << clean.screen;
    StartAndEnd(dir);
    const DirectoryState after = ReadDirectoryState(dir);
    ASSERT_NE(before, after) << op.name << " changed nothing";
    ASSERT_EQ(StaleIndexes(dir), std::vector<std::string>{}) << op.name << " without a fault";

    const bool failure = fault == FileFault::Io || fault == FileFault::NoSpace;
    int tried = 0;
    for (int at : PointsToTry(clean.calls)) {
      PrepareDirectory(op, dir);
      const OperationRun run = RunWithFault(op, dir, fault, at);
      if (!run.fired) continue;
      ++tried;
      StartAndEnd(dir);
      const DirectoryState now = ReadDirectoryState(dir);
      SCOPED_TRACE(std::string(op.name) + ": " + FileFaultName(fault) + " at call " + std::to_string(at) + " (" +
                   run.firedCall + ")");
      if (failure) {
        EXPECT_TRUE(run.Told() || Harmless(run, now, after))
            << "the failure was not told; the program ended on\n" << run.screen;
        EXPECT_EQ(Lines(OldOrNew(before, now, after, op.growth)), "");
      } else {
        EXPECT_FALSE(run.Told()) << run.screen;
        EXPECT_EQ(Lines(OldOrNew(after, now, after, Growth::Whole)), "");
      }
      EXPECT_EQ(Lines(StaleIndexes(dir)), "");
      if (::testing::Test::HasFailure()) return;
    }
    total += tried;
    summary += std::string(" ") + FileFaultName(fault) + " " + std::to_string(tried) + "/" + std::to_string(clean.calls);
  }
  std::printf("%s: %d fault points (tried/calls:%s), every one told and old or new\n", op.name, total,
              summary.c_str());
}

INSTANTIATE_TEST_SUITE_P(, FaultInjection, ::testing::ValuesIn(WritingOperations()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
