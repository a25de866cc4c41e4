/*
 * Tests number syntax and lays numbers out in fixed-length fields, filling exactly `length` bytes
 * without a terminating null; PutNumber does not check the syntax itself.
 */
#include "store/number_value.h"

#include <cstring>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool IsNumberText(std::string_view t) {
  size_t i = !t.empty() && (t[0] == '-' || t[0] == '+') ? 1 : 0;
  size_t digits = 0;
  bool point = false;
  for (; i < t.size(); ++i) {
    if (IsDigit(t[i])) ++digits;
    else if (t[i] == '.' && !point) point = true;
    else return false;
  }
  // Empty text, a lone sign or a lone point gets this far without a digit.
  return digits > 0;
}

bool PutNumber(char* place, size_t length, std::string_view t) {
  if (t.size() > length) {
    // "-007" is "-7": the zeros in front go before the number is called too long.
    const size_t sign = !t.empty() && (t[0] == '-' || t[0] == '+') ? 1 : 0;
    // A zero goes only if a digit follows, so "000" keeps one "0"; "-007" moves k from 1 to 3,
    // leaving 4 - 2 = 2 bytes.
    size_t k = sign;
    while (k + 1 < t.size() && t[k] == '0' && IsDigit(t[k + 1])) ++k;
    if (t.size() - (k - sign) > length) {
      MarkNumber(place, length);
      return false;
    }
    std::memset(place, ' ', length - (t.size() - (k - sign)));
    char* at = place + length - (t.size() - (k - sign));
    if (sign) *at++ = t[0];
    std::memcpy(at, t.data() + k, t.size() - k);
    return true;
  }
  // Text that fits keeps its zeros: "007" in five bytes gets two blanks in front.
  std::memset(place, ' ', length - t.size());
  std::memcpy(place + length - t.size(), t.data(), t.size());
  return true;
}

void MarkNumber(char* place, size_t length) { std::memset(place, '*', length); }
