// What the long jobs over a whole card share (export, import, purge, bulk output): the look
// for ESC between records, and the throttle that keeps their screen work (the record shown,
// the count on row 24, written by ShowRecordProgress) to a few times a second instead of
// once per record.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "store/data_file.h"
#include "types/card_definition.h"
#include "types/ui.h"

struct JobProgress {
  uint32_t tick = 0;
  int64_t lastDrawNs = 0;
};

// Whether ESC waits in the keyboard buffer; other waiting keys are taken and dropped. Cheap
// enough to ask at every record: PollKey itself looks at the real keyboard only now and then.
bool EscWaiting(Ui& ui);
// Whether this record is one to draw: the first one, then one every ~30 ms. Costs a counter
// per record and a look at the clock every few dozen.
bool ProgressDueNow(JobProgress& p);
inline bool ProgressDue(JobProgress& p) { return (p.tick++ & 31) == 0 && ProgressDueNow(p); }
// A job that draws only now and then ends with the screen it would have shown drawing every
// record: the last record it handled (notShown: its position when it was not drawn, else
// 0). The record buffer then holds `last`, the record read last.
void EndRecordJob(Ui& ui, const CardDef& current, CardData& data, int64_t notShown,
                  std::string_view last);
