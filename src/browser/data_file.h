// A card's data file: fixed-length records without header, with the record buffer and the
// previous-record buffer. Positions are 1-based byte offsets, 64-bit.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "catalogue/card_definition.h"
#include "platform/files.h"

struct Ui;

struct CardData {
  File file;
  std::string name;       // the data file name as the card definition gives it
  int recordLength = 0;   // L
  int64_t length = 0;     // file length in bytes, kept current by every write
  std::string record = std::string(kMaxRecordLength, ' ');    // record buffer
  std::string previous = std::string(kMaxRecordLength, ' ');  // previous-record buffer
};

// Opens (creating when absent) the card's data file for reading and writing by position.
bool OpenDataFile(Ui& ui, CardData& data, const CardDef& card);
void CloseDataFile(CardData& data);

bool ReadRecord(Ui& ui, CardData& data, int64_t position);
bool WriteRecord(Ui& ui, CardData& data, int64_t position);
int64_t AppendPosition(const CardData& data);
int64_t RecordNumber(const CardData& data, int64_t position);
bool IsEmpty(const CardData& data);
bool IsDeleted(const CardData& data);
bool DeleteRecord(Ui& ui, CardData& data, int64_t position);
bool RestoreRecord(Ui& ui, CardData& data, int64_t position);

// Value j of field i in a record image: length(i) bytes at position(i) + (j-1)*length(i),
// cut to what the record holds (never past it).
std::string_view FieldValue(const CardDef& card, std::string_view record, int i, int j);
void SetFieldValue(const CardDef& card, std::string& record, int i, int j, std::string_view text);
