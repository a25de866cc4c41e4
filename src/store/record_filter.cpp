/*
 * Decides which records a job works on. RecordFilter drops empty records, then deleted ones unless
 * they are shown, and leaves the rest to ConstraintTest. That test takes one field's value and
 * either searches it for a text (type 1) or holds it against two bounds (type 2), comparing bytes
 * rather than numeric values.
 */
#include "store/record_filter.h"

#include <algorithm>
#include <string_view>

namespace {

// Compares `pad` blanks followed by v with a bound, byte by byte (a prefix sorts first),
// without building the padded text: the test runs once per record.
int ComparePadded(size_t pad, std::string_view v, std::string_view bound) {
  const size_t n = pad + v.size();
  const size_t common = std::min(n, bound.size());
  for (size_t k = 0; k < common; ++k) {
    const unsigned char a = k < pad ? ' ' : static_cast<unsigned char>(v[k - pad]);
    const unsigned char b = static_cast<unsigned char>(bound[k]);
    if (a != b) return a < b ? -1 : 1;
  }
  return n < bound.size() ? -1 : (n > bound.size() ? 1 : 0);
}

std::string_view TrimView(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

bool ConstraintTest(const Constraint& c, const CardDef& card, const std::string& record) {
  // Another type or a field number out of range constrains nothing, so the record passes.
  if (c.type != 1 && c.type != 2) return true;
  if (c.field < 1 || c.field > kMaxFields) return true;
  std::string_view value = FieldValue(card, record, c.field, 1);
  if (c.type == 1) return value.find(c.first) != std::string_view::npos;
  std::string_view v = TrimView(value);
  const int length = card.field[c.field].length;
  // Numbers compare as if right-aligned in their field: with length 5, "42" gets pad 3 and sorts
  // below the bound "  100", although "42" alone sorts above "100".
  const size_t pad = card.field[c.field].type == kNumber && length > static_cast<int>(v.size())
                         ? static_cast<size_t>(length) - v.size()
                         : 0;
  // Both bounds are inclusive: a value above `first` or below `second` fails, and an empty bound
  // leaves its side open.
  if (!c.first.empty() && ComparePadded(pad, v, c.first) > 0) return false;
  if (!c.second.empty() && ComparePadded(pad, v, c.second) < 0) return false;
  return true;
}

bool RecordFilter(const CardData& data, const CardDef& card, const Constraint& c, int showDeleted) {
  if (IsEmpty(data)) return false;
  if (IsDeleted(data) && showDeleted == 0) return false;
  return ConstraintTest(c, card, data.record);
}
