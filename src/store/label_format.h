// Label formats: how one record fills one label, and their storage. Each card has ten
// formats (0-9) in TOMOSU.SFM; one format can also go to and come from a reference file
// (default SYOSHIKI.SAV). Both hold the same 558-byte record.
#pragma once
#include <array>
#include <string>
#include <string_view>

struct Ui;

constexpr int kLabelRecord = 558;
constexpr int kLabelItems = 10;
constexpr int kFormatsPerCard = 10;
constexpr const char* kLabelFormatFile = "TOMOSU.SFM";

// The eight layout values, numbered as the editor shows them.
enum LabelLayout : int {
  kTopBlank = 1,    // empty lines before the first label row of a page
  kLeftBlank,       // columns left empty before the first label of a row
  kLabelHeight,     // lines
  kLabelWidth,      // columns (bytes)
  kLabelsDown,      // label rows per page
  kLabelsAcross,    // labels side by side
  kVerticalGap,     // empty lines after each label row
  kHorizontalGap,   // columns between two labels of a row
};

struct LabelItem {
  int field = 0;      // field number of the card; 0 ends the item list
  int indent = 0;     // blanks before the item's text
  int lineFeed = 0;   // lines to advance after the item
  int split = 0;      // lines the text is wrapped over (0 and 1: no wrapping)
  int brackets = 0;   // 0 none, 1 before the first "(", 2 inside the first pair, 3 the second
  int blankLine = 0;  // 1: wrapping stops when the text runs out
  int mask = 0;       // above 0: the text is cut or padded to exactly this many bytes
  std::string unit;   // up to 6 bytes, added after the text with one blank between
};

// The seven number columns of an item, in the order of the record and of the editor.
constexpr int LabelItem::*kItemNumbers[] = {&LabelItem::field,    &LabelItem::indent, &LabelItem::lineFeed,
                                            &LabelItem::split,    &LabelItem::brackets,
                                            &LabelItem::blankLine, &LabelItem::mask};

struct LabelFormat {
  std::string name;                           // up to 20 bytes
  std::array<int, 9> layout{};                // [1..8], see LabelLayout
  std::array<LabelItem, kLabelItems + 1> item{};  // [1..10]
  std::string header;                         // up to 70 bytes, above each page's first row
};

// The format in memory with what belongs to it.
struct LabelFormatState {
  LabelFormat format;
  // The bytes of the record last read or written. A record is encoded over it, so the bytes
  // the format does not interpret (308-557) travel with it; zero before the first read.
  std::string record = std::string(kLabelRecord, '\0');
  int number = 0;        // the current format number: the one last chosen in the editor
  // The TOMOSU.SFM record the format in memory equals, 0 when it may differ (edited, read
  // from a reference file). Label printing reads the format only when this does not match,
  // instead of once per record.
  int loadedRecord = 0;
};

// Record number in TOMOSU.SFM of a card's format (1-based), 0 for a card or format number
// out of range.
int LabelRecordNumber(int card, int number);

// The record bytes <-> the format. Decoding takes any bytes (a short or damaged record
// reads what is there, the rest as blanks); encoding writes the fields over the record.
LabelFormat DecodeLabelFormat(std::string_view record);
void EncodeLabelFormat(const LabelFormat& format, std::string& record);
// Whether a record carries the in-use mark; records without it are empty formats.
bool LabelRecordInUse(std::string_view record);

// Reads the card's format into memory; an absent, short or unused record is an empty
// format. False (error flag set) when TOMOSU.SFM cannot be read: the format is then empty.
bool LoadLabelFormat(Ui& ui, LabelFormatState& s, int card, int number);
// Writes the format in memory as the card's format. False (error flag set) when it could
// not be written.
bool SaveLabelFormat(Ui& ui, LabelFormatState& s, int card, int number);
