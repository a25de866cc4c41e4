// A card's data file rebuilt beside the old one: whatever rewrites all records of a card
// (purge, import over the old records) writes them into a new file in the data file's
// directory and renames it over the data file only when it is complete. ESC, a write error,
// a full disk or a killed process therefore leave the old file or the new one, never a
// mixture. The new file has no name while it is written (where the file system allows it),
// so nothing is left behind when the program dies; elsewhere it is HOMURA.TMP, removed on
// every way out the program controls.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "store/data_file.h"
#include "platform/files.h"
#include "types/ui.h"

struct NewDataFile {
  File file;
  std::string target;     // the data file (operating-system name)
  std::string temp;       // HOMURA.TMP beside it
  bool named = false;     // the new file is HOMURA.TMP itself (no unnamed files here)
  int64_t length = 0;     // bytes written so far
  std::string pending;    // records not yet written
};

// Starts the new file. False (error flag set through the error handler) when it cannot be
// created; nothing is then left behind.
bool BeginNewDataFile(Ui& ui, NewDataFile& f, const CardData& data);
// Adds one record (the first recordLength bytes of the buffer). False after a write error,
// which has already gone through the error handler, the new file removed first.
bool AddRecord(Ui& ui, NewDataFile& f, std::string_view record);
// Makes the new file the card's data file and opens it in place of the old one. The kept
// first bytes of deleted records belong to the old record numbers and go.
bool CommitNewDataFile(Ui& ui, NewDataFile& f, CardData& data, const CardDef& card);
// Drops the new file; the data file stays as it was.
void AbandonNewDataFile(NewDataFile& f);
