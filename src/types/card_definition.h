// A card definition: the in-memory form of one 1024-byte record of the card catalogue.
// Numbers are held as int so that derived values (positions, record length) never
// overflow; the record keeps only as many digits as its fields hold.
#pragma once
#include <array>
#include <string>

constexpr int kMaxFields = 40;
constexpr int kMaxCards = 45;
constexpr int kMaxRecordLength = 4096;

enum FieldType : int { kText = 0, kNumber = 1, kHidden = 9 };

struct FieldDef {
  std::string name;  // field title; empty = free row
  int type = 0;
  int page = 0;      // 0 = shown on every page
  int position = 0;  // 1-based byte offset of the first value in the data record
  int length = 0;    // bytes per value
  int repeat = 0;    // 0 and 1 both mean one value
  int column = 0;    // 0 = not placed on the card screen
  int row = 0;
};

struct CardDef {
  std::string preserved;  // byte 0 of the record, read and written back unchanged
  std::string dataFile;   // up to 20 characters
  int recordLength = 0;
  int fieldCount = 0;
  int childCard = 0;
  int keyField = 0;
  int partnerKeyField = 0;
  int windowRight = 0;
  int windowBottom = 0;
  int coProcess = 0;
  int pageCount = 0;
  int searchMode = 0;
  std::array<int, 4> indexField{};          // [1..3]
  std::array<FieldDef, kMaxFields + 1> field{};  // [1..40]
};

// Number of values a field holds.
inline int Repeats(const FieldDef& f) { return f.repeat > 1 ? f.repeat : 1; }
