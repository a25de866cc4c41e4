#include "store/new_data_file.h"

#include "errors/errors.h"

namespace {

// Records go to the new file in pieces of this size: a copy of a large card costs one
// system call per megabyte, not one per record.
constexpr size_t kWriteChunk = 1 << 20;

// Gives up the new file and hands the failure to the error handler, which may end the
// program: nothing of the new file may be left when it does.
bool Fail(Ui& ui, NewDataFile& f, int code) {
  AbandonNewDataFile(f);
  HandleFileError(ui, code, f.name);
  return false;
}

bool Flush(Ui& ui, NewDataFile& f) {
  if (f.pending.empty()) return true;
  const int rc = ReplaceWrite(f.file, f.pending);
  if (rc != kOk) return Fail(ui, f, rc);
  f.pending.clear();
  return true;
}

}  // namespace

bool BeginNewDataFile(Ui& ui, NewDataFile& f, const CardData& data) {
  AbandonNewDataFile(f);
  f.name = data.name;
  const int rc = ReplaceBegin(f.file, data.name);
  if (rc != kOk) return Fail(ui, f, rc);
  f.pending.reserve(kWriteChunk + kMaxRecordLength);
  return true;
}

bool AddRecord(Ui& ui, NewDataFile& f, std::string_view record) {
  // Many records at once go straight to the file, without a copy into the buffer.
  if (record.size() >= kWriteChunk / 4) {
    if (!Flush(ui, f)) return false;
    const int rc = ReplaceWrite(f.file, record);
    return rc == kOk || Fail(ui, f, rc);
  }
  f.pending.append(record);
  return f.pending.size() < kWriteChunk || Flush(ui, f);
}

bool AddStoredRecords(Ui& ui, NewDataFile& f, CardData& data, int64_t offset, int64_t bytes) {
  if (!Flush(ui, f)) return false;
  const int rc = ReplaceCopy(f.file, data.file, offset, bytes);
  return rc == kOk || Fail(ui, f, rc);
}

bool CommitRewrittenDataFile(Ui& ui, NewDataFile& f, CardData& data, const CardDef& card) {
  if (!Flush(ui, f)) return false;
  const int rc = ReplaceCommit(f.file);
  if (rc != kOk) return Fail(ui, f, rc);
  CloseDataFile(data);
  return OpenDataFile(ui, data, card);
}

bool CommitNewDataFile(Ui& ui, NewDataFile& f, CardData& data, const CardDef& card) {
  if (!CommitRewrittenDataFile(ui, f, data, card)) return false;
  return DropDeletedBytes(ui, data);
}

void AbandonNewDataFile(NewDataFile& f) {
  ReplaceAbandon(f.file);
  f.pending.clear();
}
