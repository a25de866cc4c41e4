#include "designer/record_conversion_rules.h"

#include <algorithm>
#include <cstring>

#include "platform/sjis.h"
#include "store/data_file.h"
#include "store/number_value.h"
#include "toolkit/blanks.h"

namespace {

constexpr int kCoProcessLength = 50;
constexpr size_t kMaxValue = 80;  // the longest value the field table accepts

struct FieldBytes {
  int position = 0, length = 0, values = 0;
  bool operator==(const FieldBytes&) const = default;
};

FieldBytes BytesOf(const CardDef& card, int i) {
  if (i < 1 || i > card.fieldCount || i > kMaxFields) return {};
  const FieldDef& f = card.field[i];
  return {f.position, f.length, Repeats(f)};
}

// Puts a value into value j of new field i by the new field's type; false when a number's
// digits do not fit (marked) or a text lost bytes that were not blank.
bool PutValue(const CardDef& after, int i, int j, bool fromNumber, std::string_view value, std::string& built) {
  const FieldDef& f = after.field[i];
  const size_t length = static_cast<size_t>(std::clamp(f.length, 0, static_cast<int>(kMaxValue)));
  if (f.type == kNumber) {
    char aligned[kMaxValue + 1];
    const bool fits = PutNumber(aligned, length, TrimBlanks(value));
    SetFieldValue(after, built, i, j, {aligned, length});
    return fits;
  }
  // A number stood right-aligned; as a text its digits begin the value.
  const std::string_view t = fromNumber ? TrimBlanks(value) : TrimTrailingBlanks(value);
  SetFieldValue(after, built, i, j, t);
  return t.size() <= length;
}

// A field that keeps its length and its kind (number or text) keeps its bytes: they are
// copied as they stand, without looking at each value. False when the rules must be applied
// value by value.
bool CopiedWhole(const FieldDef& from, const FieldDef& to, int values, std::string_view old, std::string& built) {
  if (from.length != to.length || (from.type == kNumber) != (to.type == kNumber)) return false;
  if (from.position < 1 || to.position < 1 || from.length < 1) return false;
  const size_t bytes = static_cast<size_t>(values) * static_cast<size_t>(from.length);
  const size_t source = static_cast<size_t>(from.position - 1), target = static_cast<size_t>(to.position - 1);
  if (target + bytes > built.size()) return false;
  // A partial last record holds what it has; the rest stays blank.
  if (source < old.size()) std::memcpy(built.data() + target, old.data() + source, std::min(bytes, old.size() - source));
  return true;
}

}  // namespace

ConversionPlan PlanConversion(const CardDef& before, const CardDef& after, const FieldOrigins& origin) {
  ConversionPlan plan;
  plan.before = before;
  plan.after = after;
  const int oldFields = std::clamp(before.fieldCount, 0, kMaxFields);
  const int newFields = std::clamp(after.fieldCount, 0, kMaxFields);
  for (int i = 1; i <= newFields; ++i)
    plan.origin[i] = origin[i] >= 1 && origin[i] <= oldFields ? origin[i] : 0;
  plan.coProcess = before.coProcess == 1 && after.coProcess == 1 && before.recordLength >= kCoProcessLength &&
                   after.recordLength >= kCoProcessLength;
  return plan;
}

void ConvertRecord(const ConversionPlan& plan, std::string_view old, std::string& built, ConversionCounts* counts) {
  const CardDef& before = plan.before;
  const CardDef& after = plan.after;
  built.assign(static_cast<size_t>(after.recordLength), ' ');
  if (static_cast<int64_t>(old.size()) > before.recordLength) old = old.substr(0, static_cast<size_t>(before.recordLength));
  std::array<int, kMaxFields + 1> taken{};  // values of each stored field that went along
  const int newFields = std::clamp(after.fieldCount, 0, kMaxFields);
  for (int i = 1; i <= newFields; ++i) {
    const int from = plan.origin[i];
    if (from == 0) continue;
    const int values = std::min(Repeats(after.field[i]), Repeats(before.field[from]));
    taken[static_cast<size_t>(from)] = std::max(taken[static_cast<size_t>(from)], values);
    const bool fromNumber = before.field[from].type == kNumber;
    if (CopiedWhole(before.field[from], after.field[i], values, old, built)) continue;
    for (int j = 1; j <= values; ++j) {
      const std::string_view value = FieldValue(before, old, from, j);
      if (PutValue(after, i, j, fromNumber, value, built) || !counts) continue;
      if (after.field[i].type == kNumber) ++counts->tooLong[static_cast<size_t>(i)];
      else ++counts->cut[static_cast<size_t>(i)];
    }
  }
  if (plan.coProcess) {
    // A partial last record holds what it has of its area; the rest stays blank.
    const size_t from = static_cast<size_t>(before.recordLength - kCoProcessLength);
    if (old.size() > from)
      std::memcpy(built.data() + after.recordLength - kCoProcessLength, old.data() + from,
                  std::min<size_t>(kCoProcessLength, old.size() - from));
  }
  if (!counts) return;
  ++counts->records;
  const int oldFields = std::clamp(before.fieldCount, 0, kMaxFields);
  for (int k = 1; k <= oldFields; ++k)
    for (int j = taken[static_cast<size_t>(k)] + 1; j <= Repeats(before.field[k]); ++j)
      if (!TrimBlanks(FieldValue(before, old, k, j)).empty()) ++counts->dropped[static_cast<size_t>(k)];
}

bool LayoutChanged(const CardDef& before, const CardDef& after, const FieldOrigins& origin) {
  if (Trim(before.dataFile) != Trim(after.dataFile)) return false;
  if (before.recordLength != after.recordLength) return true;
  const int fields = std::clamp(after.fieldCount, 0, kMaxFields);
  for (int i = 1; i <= fields; ++i) {
    const int from = origin[i];
    // A new field lies on bytes the old records hold: converted, it starts blank.
    if (from < 1 || from > before.fieldCount) return true;
    if (!(BytesOf(before, from) == BytesOf(after, i))) return true;
  }
  return false;
}

void FollowIndexFields(const CardDef& before, CardDef& after, const FieldOrigins& origin) {
  if (after.indexField != before.indexField) return;
  const int fields = std::clamp(after.fieldCount, 0, kMaxFields);
  for (int k = 1; k <= 3; ++k) {
    const int stored = before.indexField[static_cast<size_t>(k)];
    if (stored == 0) continue;
    int now = 0;
    for (int i = 1; i <= fields && now == 0; ++i)
      if (origin[static_cast<size_t>(i)] == stored) now = i;
    after.indexField[static_cast<size_t>(k)] = now;
  }
}
