// A card's data file: fixed-length records without header, with the record buffer and the
// previous-record buffer. Positions are 1-based byte offsets, 64-bit.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "types/card_definition.h"

struct Ui;

// Deleting a record puts 255 over its first byte, often the lead byte of a double-byte
// character. The replaced byte is kept in a small file beside the data file (data file name
// + ".DEL") so that restoring gives the character back; the data file's layout is untouched.
struct DeletedByte {
  int64_t record = 0;  // record number
  int byte = 0;        // the byte that 255 replaced
  int next = -1;       // byte 2 of the record when it was deleted (-1: record length 1),
                       // to tell a kept byte from one left over by a record rewritten since
  bool operator==(const DeletedByte&) const = default;
};

struct CardData {
  File file;
  std::string name;       // the data file name as the card definition gives it
  int recordLength = 0;   // L
  int64_t length = 0;     // file length in bytes, kept current by every write
  std::string record = std::string(kMaxRecordLength, ' ');    // record buffer
  std::string previous = std::string(kMaxRecordLength, ' ');  // previous-record buffer
  std::vector<DeletedByte> deletedBytes;  // from the ".DEL" file, sorted by record number
};

// Whether a card definition can be worked with at all: record length 1-4096, field count
// 1-40, every field of the count inside the record, a co-process area that fits. Cards that
// fail are refused before their data file is opened.
bool CardIsUsable(const CardDef& card);

// Opens (creating when absent) the card's data file for reading and writing by position.
// A card that is not usable is refused (error flag set, no file touched).
bool OpenDataFile(Ui& ui, CardData& data, const CardDef& card);
// For the jobs that only read, side by side with others: opens the data file for reading
// and writes nothing, not even a data file that is not there yet (the card then reads as
// empty). The kept bytes of deleted records are not read.
bool OpenDataFileToRead(Ui& ui, CardData& data, const CardDef& card);
void CloseDataFile(CardData& data);

bool ReadRecord(Ui& ui, CardData& data, int64_t position);
bool WriteRecord(Ui& ui, CardData& data, int64_t position);
int64_t AppendPosition(const CardData& data);
int64_t RecordNumber(const CardData& data, int64_t position);
bool IsEmpty(const CardData& data);
bool IsDeleted(const CardData& data);
bool DeleteRecord(Ui& ui, CardData& data, int64_t position);
bool RestoreRecord(Ui& ui, CardData& data, int64_t position);
// The kept bytes of deleted records describe records by number: whatever moves records or
// empties the file (purge, erase) drops them with this. False (through the error handler)
// when the side file could not be removed.
bool DropDeletedBytes(Ui& ui, CardData& data);
// The first byte a restore would give the deleted record in the record buffer (record
// number `record`): the byte kept when it was deleted, or a blank. Jobs that copy deleted
// records as live ones (projection, join, conversion) take their first byte from here.
char KeptFirstByte(const CardData& data, int64_t record);
// Writes data.deletedBytes to the side file (removes it when empty), for jobs that change
// many of them at once; the code of the failure, if any.
int SaveDeletedBytes(const CardData& data);
std::string DeletedBytesFileName(std::string_view dataFile);

// Value j of field i in a record image: length(i) bytes at position(i) + (j-1)*length(i),
// cut to what the record holds (never past it).
std::string_view FieldValue(const CardDef& card, std::string_view record, int i, int j);
// Cut at a whole character, padded with blanks; nothing is written outside the record.
void SetFieldValue(const CardDef& card, std::string& record, int i, int j, std::string_view text);
// The co-process area: the last 50 bytes of the record when the co-process flag is 1, else
// empty.
std::string_view CoProcessArea(const CardDef& card, std::string_view record);
