/*
 * Redraws by its position a record left undrawn and then restores `last`, since that read replaces
 * data.record.
 */
#include "entry/long_job.h"

#include "entry/record_display.h"
#include "store/data_file.h"
#include "store/record_scan.h"

void EndRecordJob(Ui& ui, const CardDef& current, CardData& data, int64_t notShown, std::string_view last) {
  if (notShown != 0) {
    ReadRecord(ui, data, notShown);
    ShowRecord(ui, current, data.record, 1);
  }
  if (!last.empty()) TakeRecord(data, last);
}
