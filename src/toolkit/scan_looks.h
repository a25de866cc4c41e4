// The looks for a waiting key during long work, taken many at a time: a scan that passes
// over thousands of records at once takes their looks together. Only ESC counts; other
// waiting keys are taken and dropped, as one look at a time does.
#pragma once
#include <cstdint>

#include "platform/console.h"
#include "toolkit/keys.h"

// PollKey looks at the real input only on every 256th call (and then only every few
// milliseconds), so a batch of looks stands for that many calls: it calls PollKey once when
// the batch crosses such a call, and else only counts. `beforeLook` runs just before a real
// look, which may present the screen: whatever the eye should see then is drawn there.
// The test keyboard holds its keys for exact looks: the batch takes them one by one.
// True when ESC came; `at` is then the index of its look (0-based).
template <class BeforeLook>
bool EscAmongLooks(Console& c, uint64_t looks, uint64_t& at, BeforeLook&& beforeLook) {
  at = looks;
  if (looks == 0) return false;
  if (c.keys.kind == KeySourceKind::Test) {
    for (uint64_t k = 0; k < looks && !c.keys.waiting.empty(); ++k) {
      if (PollKey(c) == rawkey::kEsc) {
        at = k;
        return true;
      }
    }
    return false;
  }
  const uint64_t before = c.pollCount;
  const uint64_t after = before + looks;
  if ((after >> 8) == (before >> 8)) {
    c.pollCount = static_cast<unsigned>(after);
    return false;
  }
  c.pollCount = static_cast<unsigned>(after - 1) | 255u;  // PollKey's own count then calls for a look
  beforeLook();
  if (PollKey(c) != rawkey::kEsc) return false;
  at = looks - 1;
  return true;
}

inline bool EscAmongLooks(Console& c, uint64_t looks, uint64_t& at) {
  return EscAmongLooks(c, looks, at, [] {});
}
