#include "platform/pace.h"

#include <string>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/key_table.h"

namespace {

// Reading the clock is cheap, but not free: a job looks once per record.
constexpr uint32_t kLooksPerClock = 64;
// A few milliseconds between reads of the keyboard still answer ESC at once to the eye.
constexpr int64_t kKeysEveryNs = 4'000'000;
// About 30 frames a second: the screen is presented and the progress drawn once a frame.
constexpr int64_t kFrameNs = 33'000'000;

}  // namespace

void SetPace(Pace& p, bool everyLook) {
  p.looksPerClock = everyLook ? 1 : kLooksPerClock;
  p.keysEveryNs = everyLook ? 0 : kKeysEveryNs;
  p.untilClock = 1;
}

void StartLongWork(Console& c) {
  c.pace.untilClock = 1;
  c.pace.drawDue = true;
}

uint64_t LooksBeforeClock(const Console& c) { return c.pace.untilClock - 1; }

void CountLooks(Console& c, uint64_t n) {
  Pace& p = c.pace;
  if (n < p.untilClock) {
    p.untilClock -= static_cast<uint32_t>(n);
    return;
  }
  // The clock points passed keep their places: the next one is where it would have been.
  p.untilClock = p.looksPerClock - static_cast<uint32_t>((n - p.untilClock) % p.looksPerClock);
}

LookResult LookNow(Console& c) {
  Pace& p = c.pace;
  p.untilClock = p.looksPerClock;
  const int64_t now = MonotonicNs();
  if (now - c.lastFlushNs >= kFrameNs) {
    // What the job drew since the last frame is shown, and it draws anew for the next.
    ConsoleFlush(c);
    p.drawDue = true;
  }
  if (now - p.keysNs < p.keysEveryNs) return LookResult::None;
  p.keysNs = now;
  std::string raw;
  if (!TakeWaitingKey(c, raw)) return LookResult::None;
  // The way out works during long work as at any wait for a key.
  if (IsKey(raw, Key::CtrlC) || IsKey(raw, Key::CtrlE)) EndProgram(c, 0);
  return IsKey(raw, Key::Esc) ? LookResult::Esc : LookResult::Key;
}

bool EscPressed(Console& c) {
  if (c.pace.untilClock > 1) {
    --c.pace.untilClock;
    return false;
  }
  return LookNow(c) == LookResult::Esc;
}

bool ProgressDue(Console& c) {
  if (!c.pace.drawDue) return false;
  c.pace.drawDue = false;
  return true;
}
