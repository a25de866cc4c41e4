// What the import reads, whatever the file: rows of cells. A reader of rows (the lines of a
// CSV file, the rows of a workbook's sheet) hands them on one by one; the import then puts
// each row's cells into a record of the card (import_records.h). A reader of another kind
// of file plugs in here and gets the same titles, counts and refusals.
#pragma once
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A cell keeps at most this many bytes: more than any field or the co-process area can
// take, whatever the encoding, so a value is never judged on less than it stores.
constexpr size_t kImportCellMost = 1024;
// A row keeps at most this many cells: more than a card has columns (and than a sheet has).
constexpr size_t kImportCellsMost = 16384;

struct ImportCell {
  std::string text;
  bool more = false;        // bytes other than blanks beyond kImportCellMost were left off
  bool uncomputed = false;  // a workbook's formula saved without its value: no text to store
};

struct ImportRow {
  std::vector<ImportCell> cells;  // the first `count` are the row's (the rest keep their room)
  size_t count = 0;
  bool moreCells = false;  // cells beyond kImportCellsMost held something
  bool utf8 = false;       // the texts are UTF-8; otherwise Shift-JIS, stored as read
  bool titles = false;     // the reader knows that this row holds the column titles
  bool newSheet = false;   // the first row of a further sheet of the same card

  ImportCell& Add() {
    if (count == cells.size()) cells.emplace_back();
    ImportCell& c = cells[count++];
    c.text.clear();
    c.more = c.uncomputed = false;
    return c;
  }
  void Clear() {
    count = 0;
    moreCells = titles = newSheet = false;
  }
};

// Appends bytes to a cell, keeping at most kImportCellMost of them.
inline void AppendToCell(ImportCell& cell, std::string_view bytes) {
  const size_t room = kImportCellMost - std::min(kImportCellMost, cell.text.size());
  if (bytes.size() > room) {
    if (bytes.substr(room).find_first_not_of(' ') != std::string_view::npos) cell.more = true;
    bytes = bytes.substr(0, room);
  }
  cell.text.append(bytes);
}

enum class RowStatus { Row, End, Failed };

struct RowReader {
  virtual ~RowReader() = default;
  // The next row into `row` (cleared first). Failed: `code` is a code of the error table,
  // or 0 when the file is damaged: not what it started out as.
  virtual RowStatus Next(ImportRow& row, int& code) = 0;
  // Whether a row with fewer cells than the columns lost some on the way: a CSV line ends
  // where its last column ends, a sheet leaves out the empty cells at the end of a row.
  bool shortRowsLose = true;
  // After Next failed with code 0 (the file is damaged): where, when the reader can say
  // ("line 12 is no JSON object").
  std::string damage;
};
