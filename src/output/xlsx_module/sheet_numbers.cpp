/*
 * Recognises formats made of zeros and hyphens, and fills a whole number's digits into them from
 * the right.
 */
#include "output/xlsx_module/sheet_numbers.h"

#include <algorithm>

bool IsZerosFormat(std::string_view code) {
  size_t zeros = 0;
  for (size_t i = 0; i < code.size(); ++i) {
    if (code[i] == '0') ++zeros;
    else if (code[i] == '\\' && i + 1 < code.size() && code[i + 1] == '-') ++i;
    else if (code[i] != '-') return false;
  }
  // Two zeros also mean that the code is not empty, which front and back need.
  return zeros >= 2 && code.front() == '0' && code.back() == '0';
}

std::string ShowThroughZeros(std::string_view digits, std::string_view code) {
  const bool minus = !digits.empty() && digits[0] == '-';
  if (minus) digits.remove_prefix(1);
  std::string shown;  // from the right
  size_t left = digits.size();
  // 600001 through 000-0000 gathers 1000-060, reversed to 060-0001.
  for (size_t i = code.size(); i-- > 0;) {
    if (code[i] == '\\') continue;
    if (code[i] == '0') shown += left > 0 ? digits[--left] : '0';
    else shown += code[i];
  }
  while (left > 0) shown += digits[--left];
  if (minus) shown += '-';
  std::reverse(shown.begin(), shown.end());
  return shown;
}
