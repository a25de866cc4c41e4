// The pace of long work: which looks really look, and what they do with the keys they find.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/key_table.h"
#include "platform/pace.h"

namespace {

TEST(Pace, TheTestKeyboardIsReadAtEveryLookAndOnlyEscStops) {
  Console c;
  ConsoleOpenTest(c, {});
  c.keys.waiting = {"", "a", RawKey(Key::F1), RawKey(Key::Esc), ""};
  StartLongWork(c);
  std::vector<bool> stops;
  for (int k = 0; k < 6; ++k) stops.push_back(EscPressed(c));
  EXPECT_EQ(stops, (std::vector<bool>{false, false, false, true, false, false}));
  EXPECT_TRUE(c.keys.waiting.empty());
}

TEST(Pace, ABatchOfLooksFindsEscAtItsOwnLook) {
  Console c;
  ConsoleOpenTest(c, {});
  c.keys.waiting.assign(99, "");
  c.keys.waiting.push_back(RawKey(Key::Esc));
  uint64_t at = 0, drawnAt = 0;
  EXPECT_TRUE(EscAmongLooks(c, 3000, at, [&](uint64_t k) { drawnAt = k; }));
  EXPECT_EQ(at, 99u);
  EXPECT_EQ(drawnAt, 99u);  // what the eye sees at that look is the record of that look
  // Nothing waiting: the batch passes whole.
  EXPECT_FALSE(EscAmongLooks(c, 3000, at));
  EXPECT_EQ(at, 3000u);
}

TEST(Pace, LooksCountedTogetherKeepTheClockPointsInPlace) {
  // The terminal's pace: the clock is read once every so many looks, and a batch counted
  // at once leaves the next reading where one look at a time would have found it.
  Console c;
  ConsoleOpenTest(c, {});
  SetPace(c.pace, false);
  StartLongWork(c);
  const uint64_t every = c.pace.looksPerClock;
  ASSERT_GT(every, 1u);
  EXPECT_EQ(LooksBeforeClock(c), 0u);  // a job's first look reads the clock
  EscPressed(c);
  EXPECT_EQ(LooksBeforeClock(c), every - 1);
  CountLooks(c, every + 10);  // past one reading without taking it
  EXPECT_EQ(LooksBeforeClock(c), every - 11);
  for (uint64_t k = 0; k < every - 11; ++k) EscPressed(c);
  EXPECT_EQ(LooksBeforeClock(c), 0u);
}

TEST(Pace, ProgressIsDrawnAtTheFirstRecordOfAJob) {
  Console c;
  ConsoleOpenTest(c, {});
  StartLongWork(c);
  EXPECT_TRUE(ProgressDue(c));
  EXPECT_FALSE(ProgressDue(c));  // taken
  StartLongWork(c);
  EXPECT_TRUE(ProgressDue(c));
}

// A job looks until the key ends the program; it never gets past it.
void LookUntilTheEnd(Key k) {
  Console c;
  ConsoleOpenTest(c, {});
  c.keys.waiting = {"", RawKey(k)};
  StartLongWork(c);
  for (int look = 0; look < 10; ++look) EscPressed(c);
  std::exit(9);
}

TEST(PaceDeathTest, CtrlCAndCtrlEEndTheProgramDuringLongWork) {
  for (Key k : {Key::CtrlC, Key::CtrlE}) EXPECT_EXIT(LookUntilTheEnd(k), ::testing::ExitedWithCode(0), "");
}

}  // namespace
