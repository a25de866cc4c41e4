// The functions of the workbook module: a thin layer over the calls the export makes of
// the xlsx writing library, so that only the module links it.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdio>

constexpr int kWorkbookModuleVersion = 1;
constexpr const char* kWorkbookModuleFile = "tomosu-xlsx.so";
constexpr const char* kWorkbookModuleWhat = "workbook module";
constexpr const char* kWorkbookModuleEntry = "tomosu_xlsx_module";

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

// What closing a workbook reports.
enum WorkbookStatus : int { kBookWritten = 0, kBookNoMemory = 1, kBookFailed = 2 };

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

};

extern "C" const WorkbookModule* tomosu_xlsx_module();

// The text of a number cell as the import reads it back: a whole number in full, another
// with the 15 significant digits spreadsheets show. The export writes as a number only a
// value that reads back so, to the same bytes.
inline int NumberCellText(double value, char* out, size_t size) {
  if (value == std::floor(value) && std::fabs(value) < 1e15) return std::snprintf(out, size, "%.0f", value);
  return std::snprintf(out, size, "%.15g", value);
}
