// Every operation that writes, cut by a power failure just after each of its sync points:
// what was not synced is lost (file bytes, and the names made, renamed or removed in a
// folder not synced since). After the next start every replay must read back as the old
// state or the new one, with indexes that find what fresh ones find.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "faults/card_operations.h"
#include "faults/directory_state.h"
#include "support/test_ui.h"

namespace {

namespace fs = std::filesystem;

std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += "  " + l + "\n";
  return out;
}

class PowerCut : public ::testing::TestWithParam<WritingOperation> {};

TEST_P(PowerCut, EverySyncPointReadsBackOldOrNew) {
  const WritingOperation& op = GetParam();
  TempDir tmp;
  const std::string dir = (tmp.path / "cards").string();
  PrepareDirectory(op, dir);
  StartAndEnd(dir);
  const DirectoryState before = ReadDirectoryState(dir);
  PrepareDirectory(op, dir);
  ASSERT_FALSE(RunWithFault(op, dir, FileFault::Io, 0).Told());
  StartAndEnd(dir);
  const DirectoryState after = ReadDirectoryState(dir);

  PrepareDirectory(op, dir);
  const std::string replays = (tmp.path / "replays").string();
  const OperationRun run = RunRecordingSyncs(op, dir, replays);
  ASSERT_FALSE(run.Told()) << run.screen;
  std::vector<std::string> points{"before the first sync"};
  std::istringstream described(ReadBytes(replays + "/sync-points.txt"));
  for (std::string line; std::getline(described, line);) points.push_back(line);
  ASSERT_EQ(points.size(), static_cast<size_t>(run.syncPoints) + 1);
  for (int k = 0; k <= run.syncPoints; ++k) {
    const std::string replay = replays + "/" + std::to_string(k);
    SCOPED_TRACE(std::string(op.name) + ": power cut after sync point " + std::to_string(k) + " of " +
                 std::to_string(run.syncPoints) + " (" + points[static_cast<size_t>(k)] + ")");
    ASSERT_TRUE(fs::is_directory(replay));
    StartAndEnd(replay);
    EXPECT_EQ(Lines(OldOrNew(before, ReadDirectoryState(replay), after, op.growth)), "");
    EXPECT_EQ(Lines(StaleIndexes(replay)), "");
    if (::testing::Test::HasFailure()) return;
  }
  std::printf("%s: %d sync points, every power cut read back old or new\n", op.name, run.syncPoints);
}

INSTANTIATE_TEST_SUITE_P(, PowerCut, ::testing::ValuesIn(WritingOperations()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
