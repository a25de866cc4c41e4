// The rows of an import become records of the card: which column goes to which field (by
// the titles of a first row that names the card's columns, else by position, as the
// export writes them), and each value stored as the field takes it, with a count of
// everything that did not go in whole. Nothing is lost without being counted:
// - a text longer than its field is cut at a whole character (counted when what was cut
//   was not blank);
// - a number that does not fit its field even without the zeros in front, and a value of
//   a number field that is no number, fill the field with "*" as the design conversion
//   marks a number it cannot keep: never a shorter or another number, and the record with
//   its other values stays;
// - a line break inside a value becomes a blank (CR LF is one);
// - a character that Shift-JIS cannot hold becomes "〓", and so does a NUL;
// - a formula a workbook holds without its computed value leaves its field blank;
// - a value in a column the card has no place for is dropped, and a line with fewer columns
//   than the card leaves the rest blank.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "entry/import_rows.h"
#include "types/card_definition.h"

enum LossKind : int {
  kLossCut,
  kLossTooLong,
  kLossNotNumber,
  kLossLineBreak,
  kLossReplaced,
  kLossFormula,
  kLossKinds
};

struct ImportCounts {
  int64_t records = 0;  // records stored (or, with nothing written, that would be)
  // By kind and field: [kind][i] for field i, [kind][0] for the co-process area.
  std::array<std::array<int64_t, kMaxFields + 1>, kLossKinds> byField{};
  int64_t extra = 0;      // values of columns the card has no place for, dropped
  int64_t shortRows = 0;  // lines with fewer columns than there are titles or card columns
};

int64_t LossesOf(const ImportCounts& counts, LossKind kind);
// Everything counted as lost, of every kind.
int64_t Losses(const ImportCounts& counts);

// Why an import refuses a file before it changes anything.
// NoRecords: replacing, from a job, an input that holds no record would leave the card
// empty (a producer in a pipeline that failed and wrote nothing).
enum class Refusal { None, NotCsvOrWorkbook, UnknownTitles, RepeatedTitle, Damaged, NoRecords };

// Where the value of a column goes: `length` bytes at `offset` of the record (0 bytes: the
// field lies outside the record and takes nothing), and which field it is (0 for the
// co-process area).
struct ImportPlace {
  int field = 0;
  int offset = 0;
  int length = 0;
  bool number = false;
};

struct ImportColumns {
  const CardDef* card = nullptr;
  std::vector<ImportPlace> places;   // in the order of the export's columns
  std::vector<std::string> titles;   // their titles (CsvColumnNames)
  bool dropExtra = false;            // columns whose title names no field are dropped
  bool titled = false;               // the columns go by the titles of a first row
  std::vector<int> toPlace;          // by titles: column -> place, -1 when dropped
  std::vector<std::string> header;   // the titles as read, to know them again on a further sheet
  bool first = true;                 // no row has been seen yet
  std::string names;                 // a refusal's titles, Shift-JIS, ", " between them
  std::string work;                  // one value in Shift-JIS
};

void StartImportColumns(ImportColumns& c, const CardDef& card, bool dropExtra);

enum class RowUse { Record, None, Refused };

// Takes a row: the titles (None), a record put into `record` (blank over the record length
// first) with what it lost counted, or None for a row that gives only an empty record.
// Refused: `refusal` says why, c.names which titles.
RowUse UseRow(ImportColumns& c, const ImportRow& row, bool shortRowsLose, std::string& record,
              ImportCounts& counts, Refusal& refusal);
