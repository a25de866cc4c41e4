/*
 * Builds sheet names by copying the card name character by character, replacing forbidden
 * characters with "_" and counting characters rather than bytes, then adding a number from the
 * second sheet on.
 */
#include "store/workbook_sheets.h"

namespace {

std::string SheetName(std::string_view utf8, size_t most) {
  std::string name;
  size_t chars = 0;
  for (size_t i = 0; i < utf8.size() && chars < most; ++chars) {
    size_t len = 1;
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c >= 0xF0) len = 4;
    else if (c >= 0xE0) len = 3;
    else if (c >= 0xC0) len = 2;
    std::string_view ch = utf8.substr(i, len);
    name += ch.find_first_of("[]:*?/\\") == std::string_view::npos ? std::string(ch) : std::string("_");
    i += len;
  }
  while (!name.empty() && name.front() == '\'') name.erase(0, 1);
  while (!name.empty() && name.back() == '\'') name.pop_back();
  return name.empty() ? "Sheet1" : name;
}

}  // namespace

std::string WorkbookSheetName(std::string_view cardName, int k) {
  const std::string first = SheetName(cardName, kSheetNameMost);
  if (k <= 1) return first;
  const std::string tail = " (" + std::to_string(k) + ")";
  // For k = 2 the tail " (2)" takes 4 of the 31 places, leaving 27 for the name. The second pass
  // also strips an apostrophe that the shorter cut leaves at the end.
  return SheetName(first, kSheetNameMost - tail.size()) + tail;
}
