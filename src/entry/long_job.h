// How the long jobs over a whole card end (export, import, purge, bulk output): they draw
// their progress only now and then (platform/pace.h), so the last record they handled is
// shown when they stop.
#pragma once
#include <cstdint>
#include <string_view>

#include "store/data_file.h"
#include "types/card_definition.h"
#include "types/ui.h"

// A job that draws only now and then ends with the screen it would have shown drawing every
// record: the last record it handled (notShown: its position when it was not drawn, else
// 0). The record buffer then holds `last`, the record read last.
void EndRecordJob(Ui& ui, const CardDef& current, CardData& data, int64_t notShown,
                  std::string_view last);
