/*
 * Formats a counter line in a stack buffer and prints it with a single call, so that no string is
 * allocated here for each record.
 */
#include "toolkit/progress_line.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "toolkit/draw.h"

void ShowRecordProgress(Ui& ui, std::string_view word, int64_t n, bool lineEnd, int blanks) {
  constexpr size_t kMaxWord = 40, kMaxBlanks = 8;
  // The 24 bytes hold the sign, up to 22 places for digits and the one blank that always follows.
  char line[kMaxWord + 24 + kMaxBlanks];
  const size_t w = std::min(word.size(), kMaxWord);
  if (w > 0) std::memcpy(line, word.data(), w);
  size_t size = w;
  line[size++] = n < 0 ? '-' : ' ';
  auto [end, ec] = std::to_chars(line + size, line + size + 22, n < 0 ? -n : n);
  size = ec == std::errc() ? static_cast<size_t>(end - line) : size;
  const size_t after = 1 + std::min(static_cast<size_t>(std::max(blanks, 0)), kMaxBlanks);
  std::memset(line + size, ' ', after);
  size += after;
  PrintAt(ui, 24, 1, std::string_view(line, size), lineEnd);
}
