// Blanks (byte 32) around the texts of fixed-width places: trimmed off without copying (for
// the values that long jobs read once per record), or added to fill a place.
#pragma once
#include <string>
#include <string_view>

#include "platform/sjis.h"

inline std::string_view TrimTrailingBlanks(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

inline std::string_view TrimBlanks(std::string_view s) {
  s = TrimTrailingBlanks(s);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

// Exactly `bytes` bytes: cut at a whole character, then padded with blanks.
inline std::string PadToBytes(std::string_view s, size_t bytes) {
  std::string out = CutToBytes(s, bytes);
  out.resize(bytes, ' ');
  return out;
}
