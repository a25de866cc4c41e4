// How one record moves to a card's new design. Each field of the new design takes its
// values from the stored field it came from in the field table (renamed, moved, pasted: the
// same field), never from a field of the same name or number:
// - value j stays value j; a field with fewer values drops only the last ones, one with more
//   gets blank ones after them;
// - a number keeps its digits right-aligned in its new length; when they do not fit even
//   without leading zeros, the value is filled with "*" (never a shorter, wrong number) and
//   counted, so the user hears of it before the records are replaced;
// - a text keeps its bytes from the left, cut shorter at a whole character;
// - a new field is blank, a field dropped loses its values (counted when not blank);
// - the co-process area goes along when both designs have one.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "types/card_definition.h"

using FieldOrigins = std::array<int, kMaxFields + 1>;  // new field -> stored field (0: none)

struct ConversionPlan {
  CardDef before;          // the stored design the records were written with
  CardDef after;           // the design being saved
  FieldOrigins origin{};   // checked: each is 0 or a field of `before`
  bool coProcess = false;  // the co-process area goes along
};

// What a conversion does to values that do not go along whole, counted over live records.
struct ConversionCounts {
  int64_t records = 0;                          // live records converted
  std::array<int64_t, kMaxFields + 1> tooLong{};  // by new field: numbers marked "*"
  std::array<int64_t, kMaxFields + 1> cut{};      // by new field: texts cut shorter
  std::array<int64_t, kMaxFields + 1> dropped{};  // by stored field: values that go nowhere
};

ConversionPlan PlanConversion(const CardDef& before, const CardDef& after, const FieldOrigins& origin);

// Builds the new record (after.recordLength bytes) from an old one (before.recordLength
// bytes; a shorter one reads as blanks past its end). `counts` may be null (a deleted record
// is converted but not counted).
void ConvertRecord(const ConversionPlan& plan, std::string_view old, std::string& built, ConversionCounts* counts);

// Whether the records of `before` must be converted to be read by `after`: the same data
// file, and a different record length, a field whose bytes lie elsewhere than those of the
// field it came from, or a new field that would read bytes of the old records.
bool LayoutChanged(const CardDef& before, const CardDef& after, const FieldOrigins& origin);

// The index fields of a design edited from the stored one (`after` still holds the stored
// numbers) follow their fields: an index on a field that moved stays on it, one on a
// deleted field goes. A design taken from elsewhere keeps the index fields it brought.
void FollowIndexFields(const CardDef& before, CardDef& after, const FieldOrigins& origin);
