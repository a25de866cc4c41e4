#include "entry/long_job.h"

#include "store/data_file.h"
#include "entry/record_display.h"
#include "store/record_scan.h"
#include "platform/console.h"
#include "toolkit/keys.h"

namespace {

constexpr int64_t kDrawEveryNs = 30'000'000;

}  // namespace

bool EscWaiting(Ui& ui) { return PollKey(ui.console) == rawkey::kEsc; }

bool ProgressDueNow(JobProgress& p) {
  const int64_t now = MonotonicNs();
  if (p.lastDrawNs != 0 && now - p.lastDrawNs < kDrawEveryNs) return false;
  p.lastDrawNs = now;
  return true;
}

void EndRecordJob(Ui& ui, const CardDef& current, CardData& data, int64_t notShown, std::string_view last) {
  if (notShown != 0) {
    ReadRecord(ui, data, notShown);
    ShowRecord(ui, current, data.record, 1);
  }
  if (!last.empty()) TakeRecord(data, last);
}
