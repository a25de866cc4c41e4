// The functions of the workbook module: a thin layer over the calls the export makes of
// the xlsx writing library, and the reading of a workbook for the import (the zip and XML
// libraries), so that only the module links them.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdio>

constexpr int kWorkbookModuleVersion = 3;
constexpr const char* kWorkbookModuleFile = "tomosu-xlsx.so";
constexpr const char* kWorkbookModuleWhat = "workbook module";
constexpr const char* kWorkbookModuleEntry = "tomosu_xlsx_module";

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

// What closing a workbook reports.
enum WorkbookStatus : int { kBookWritten = 0, kBookNoMemory = 1, kBookFailed = 2 };

// A workbook opened for reading.
struct WorkbookBook;

// What reading a workbook reports.
enum WorkbookReadStatus : int {
  kBookReadOk = 0,
  kBookNotWorkbook = 1,  // not a zip file, or a zip file without the parts of a workbook
  kBookDamaged = 2,      // a workbook whose parts cannot be read to their end
  kBookReadNoMemory = 3,
  kBookScratchFailed = 4,  // the scratch files could not be written (errno says why)
};

// One cell of a row: its column (0 for A) and its text in UTF-8 as the spreadsheet shows it
// (a number's digits, TRUE or FALSE, a formula's last value), at most the `cellMost` bytes
// the book was opened with; `more` when bytes other than blanks were left off after them.
// `uncomputed`: a formula saved without its value (as programs that write formulas without
// computing them leave it until a spreadsheet does), its text empty.
struct WorkbookCell {
  uint32_t column;
  const char* text;
  uint32_t size;
  int more;
  int uncomputed;
};

struct WorkbookModule {
  int version;  // kWorkbookModuleVersion
  // A workbook written to `path` when closed, in constant-memory mode (rows go out as they
  // come) and with 64-bit zip records (workbooks over 4 GB); null when out of memory.
  lxw_workbook* (*open)(const char* path);
  // A bold format for the header row.
  lxw_format* (*addBold)(lxw_workbook* book);
  lxw_worksheet* (*addSheet)(lxw_workbook* book, const char* utf8Name);
  void (*writeString)(lxw_worksheet* sheet, uint32_t row, uint16_t col, const char* utf8, lxw_format* format);
  void (*writeNumber)(lxw_worksheet* sheet, uint32_t row, uint16_t col, double value);
  // The rows above `row` stay in view while scrolling.
  void (*freezeRows)(lxw_worksheet* sheet, uint32_t row);
  // Writes the workbook and frees it; errno says why when it failed.
  WorkbookStatus (*close)(lxw_workbook* book);
  // Frees a workbook without writing it.
  void (*free)(lxw_workbook* book);

  // Opens the workbook at `path` for reading and reads its list of sheets and its shared
  // strings. The shared strings go into the two scratch files (open for reading and
  // writing, the caller's), so that memory stays flat however many there are. Cells keep
  // at most `cellMost` bytes, rows at most `cellsMost` cells. Null with the status when it
  // cannot be read; otherwise close it with closeBook.
  WorkbookBook* (*openBook)(const char* path, int stringsFd, int offsetsFd, uint32_t cellMost, uint32_t cellsMost,
                            WorkbookReadStatus* status);
  uint32_t (*sheetCount)(const WorkbookBook* book);
  // The name of sheet i (0 for the first, in the workbook's order), UTF-8.
  const char* (*sheetName)(const WorkbookBook* book, uint32_t i);
  // Starts reading sheet i from its first row.
  WorkbookReadStatus (*openSheet)(WorkbookBook* book, uint32_t i);
  // The next row of the open sheet that holds a cell: 1 and its cells (valid until the next
  // call), 0 at the end of the sheet, -1 when it cannot be read (status). `moreCells` when
  // cells beyond `cellsMost` held anything. Rows without cells are passed over.
  int (*nextRow)(WorkbookBook* book, const WorkbookCell** cells, uint32_t* count, int* moreCells,
                 WorkbookReadStatus* status);
  void (*closeBook)(WorkbookBook* book);
};

// The module's entry: its WorkbookModule, as the untyped pointer LoadModule calls it for.
extern "C" const void* tomosu_xlsx_module();

// The text of a number cell as the import reads it back: a whole number in full, another
// with the 15 significant digits spreadsheets show. The export writes as a number only a
// value that reads back so, to the same bytes.
inline int NumberCellText(double value, char* out, size_t size) {
  if (value == std::floor(value) && std::fabs(value) < 1e15) return std::snprintf(out, size, "%.0f", value);
  return std::snprintf(out, size, "%.15g", value);
}
