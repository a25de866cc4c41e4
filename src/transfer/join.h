// Join (結合): every target record whose key equals the key of a source record is replaced
// by a record built from the first source record of that key; on request the source records
// that matched nothing are appended. Started by F4 in the main menu; afterwards the target is
// the current card.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "store/catalogue.h"
#include "store/data_file.h"
#include "transfer/sort.h"
#include "transfer/transfer_common.h"
#include "types/card_definition.h"
#include "types/ui.h"

void Join(Ui& ui, Catalogue& catalogue, CardDef& current, CardDef& other, CardData& data,
          DrawMenuFrame frame);

// A key value: the key field's first value without leading and trailing blanks.
std::string_view JoinKey(const CardDef& card, std::string_view record, int field);
// The transfer itself from the open source data into target card n (other), after the
// dialogue. Returns the number of target records replaced and of records appended.
struct JoinCounts {
  int64_t replaced = 0;
  int64_t appended = 0;
};
JoinCounts TransferByKey(Ui& ui, Catalogue& catalogue, CardDef& current, CardDef& other, CardData& data,
                         int n, int sourceKey, int targetKey, bool unmatchedToo);
