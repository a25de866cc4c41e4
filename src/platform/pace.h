// The pace of long work (a scan, a sort, an index build, an export, an import, a purge, a
// bulk output, a projection, a join, a conversion): one object, kept by the console, that
// counts the job's looks for a waiting key and decides when a look really looks and when
// the job's progress is drawn.
//
// A job looks once per record. Most looks only count: the clock is read every so many
// looks, the keyboard is read at most every few milliseconds, and the screen is presented
// and the progress drawn about 30 times a second, so nothing per record costs more than a
// counter. A look that reads the keyboard takes one waiting key: ESC stops the job, Ctrl+C
// and Ctrl+E end the program at once (as at a wait for a key), other keys are dropped.
// The test keyboard goes the same way with every look a real one, so that a test can
// place ESC at an exact record; a key file holds nothing for these looks.
#pragma once
#include <cstdint>

struct Console;

struct Pace {
  // How many looks pass between two readings of the clock, and how long at least between
  // two reads of the keyboard; the console sets them for its key source.
  uint32_t looksPerClock = 1;
  int64_t keysEveryNs = 0;
  uint32_t untilClock = 1;  // looks left until the next reading of the clock
  int64_t keysNs = 0;       // when the keyboard was read last
  bool drawDue = true;      // the job's progress is to be drawn at its next record
};

// The pace of a console: a test keyboard looks at every look (everyLook), the terminal and
// key files now and then.
void SetPace(Pace& p, bool everyLook);

// A long job begins: its first look is a real one and its first record is drawn.
void StartLongWork(Console& c);
// One look of long work: true when ESC was waiting.
bool EscPressed(Console& c);
// Whether the job's progress is to be drawn now: at its first record, then once a frame.
// Asking takes the turn.
bool ProgressDue(Console& c);

// What a real look found.
enum class LookResult {
  None,  // nothing to read (the keyboard was read a moment ago, or there is no key)
  Key,   // a key other than ESC was taken and dropped
  Esc,
};
// Looks that only count before the next real one.
uint64_t LooksBeforeClock(const Console& c);
// Counts n looks that do not look, also past clock points (which then pass unlooked).
void CountLooks(Console& c, uint64_t n);
// The real look at the clock point.
LookResult LookNow(Console& c);

// A batch of looks taken at once (a scan passing over thousands of records in one go):
// the looks that only count are counted together, and each real look among them is taken
// in its place. `beforeLook(k)` runs just before the real look at look k (0-based), which
// may present the screen: whatever the eye should see then is drawn there. True when ESC
// came; `at` is then the index of its look.
template <class BeforeLook>
bool EscAmongLooks(Console& c, uint64_t looks, uint64_t& at, BeforeLook&& beforeLook) {
  at = looks;
  for (uint64_t done = 0;;) {
    const uint64_t counted = LooksBeforeClock(c);
    if (looks - done <= counted) {
      CountLooks(c, looks - done);
      return false;
    }
    CountLooks(c, counted);
    done += counted;
    beforeLook(done);
    const LookResult r = LookNow(c);
    if (r == LookResult::Esc) {
      at = done;
      return true;
    }
    ++done;
    // The batch passes in an instant: once a look finds nothing to read, the others in it
    // would find nothing either, and only count.
    if (r == LookResult::None) {
      CountLooks(c, looks - done);
      return false;
    }
  }
}

inline bool EscAmongLooks(Console& c, uint64_t looks, uint64_t& at) {
  return EscAmongLooks(c, looks, at, [](uint64_t) {});
}
