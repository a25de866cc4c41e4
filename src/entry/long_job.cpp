#include "entry/long_job.h"

#include "store/data_file.h"
#include "state/tomosu_state.h"
#include "entry/record_display.h"
#include "store/record_scan.h"

void EndRecordJob(Tomosu& t, int64_t notShown, std::string_view last) {
  if (notShown != 0) {
    ReadRecord(t.ui, t.data, notShown);
    ShowRecord(t.ui, t.current, t.data.record, 1);
  }
  if (!last.empty()) TakeRecord(t.data, last);
}
