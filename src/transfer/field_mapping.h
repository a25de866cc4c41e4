// Fields of one card copied into another by name: the field mapping and the building of a
// target record from a source record. Used by the projection, the join and the conversion
// of a card's records when its design changes.
#pragma once
#include <array>
#include <string>
#include <string_view>

#include "types/card_definition.h"

// Per source field 1-40 the target field that receives its values, 0 for none.
struct FieldMapping {
  std::array<int, kMaxFields + 1> target{};  // [1..40]
};

// Names compared without leading and trailing blanks; the second of two fields named alike
// in one card pairs with the second of that name in the other, and so on. Hidden source
// fields (type 9) are not copied.
FieldMapping BuildFieldMapping(const CardDef& source, const CardDef& target);

// Builds the target record (its first target.recordLength bytes, blanks elsewhere) from a
// source record. Fields of the same number of values are copied value by value; otherwise
// the values are joined and re-flowed over the target's values, cut at blanks near the
// wrap-search position. A repeat count of 0 means one value, as 1 does.
void BuildTargetRecord(const FieldMapping& mapping, const CardDef& source, std::string_view sourceRecord,
                       const CardDef& target, std::string& targetRecord, int wrapPosition);
