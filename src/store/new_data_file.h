// A card's data file rebuilt beside the old one: whatever rewrites all records of a card
// (purge, import over the old records) writes them into a ReplacingFile of the data file and
// puts it in place only when it is complete, so ESC, a write error, a full disk or a killed
// process leave the old file or the new one, never a mixture.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "store/data_file.h"
#include "types/ui.h"

struct NewDataFile {
  ReplacingFile file;
  std::string pending;    // records not yet written
  std::string name;       // the card's data file, as the card definition gives it
};

// Starts the new file. False (error flag set through the error handler) when it cannot be
// created; nothing is then left behind.
bool BeginNewDataFile(Ui& ui, NewDataFile& f, const CardData& data);
// Adds whole records, one after the other, at the end of the new file. False after a write
// error, which has already gone through the error handler, the new file removed first.
bool AddRecord(Ui& ui, NewDataFile& f, std::string_view record);
// The bytes of records added so far.
inline int64_t NewDataFileLength(const NewDataFile& f) {
  return f.file.length + static_cast<int64_t>(f.pending.size());
}
// Adds `bytes` bytes of whole records of the card's data file, from byte `offset` (0-based),
// copied by the kernel without passing through the program. False after an error, as above.
bool AddStoredRecords(Ui& ui, NewDataFile& f, CardData& data, int64_t offset, int64_t bytes);
// Makes the new file the card's data file and opens it in place of the old one. The kept
// first bytes of deleted records belong to the old record numbers and go.
bool CommitNewDataFile(Ui& ui, NewDataFile& f, CardData& data, const CardDef& card);
// The same for a new file in which every old record kept its number (records rewritten where
// they stand, others added at the end): the kept first bytes stay with their records.
bool CommitRewrittenDataFile(Ui& ui, NewDataFile& f, CardData& data, const CardDef& card);
// Drops the new file; the data file stays as it was.
void AbandonNewDataFile(NewDataFile& f);
