// The export as an Excel workbook, for today's spreadsheets: a file name ending in ".xlsx"
// gets one sheet named after the card, a header row of the column titles, text fields as
// text and number fields as numbers. Rows go out one by one (the library's constant-memory
// mode), so memory stays flat however many records the card holds.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/workbook_module.h"
#include "platform/files.h"
#include "platform/module.h"
#include "types/card_definition.h"

// A sheet holds at most this many rows, the header row included.
constexpr uint32_t kSheetRows = 1048576;

struct WorkbookFile {
  // The writer is a module of its own, loaded when the first workbook is begun.
  Module module;
  const WorkbookModule* writer = nullptr;
  lxw_workbook* book = nullptr;
  lxw_worksheet* sheet = nullptr;
  lxw_format* heading = nullptr;
  // The library writes the finished workbook into a scratch file of its own; it takes the
  // target's place through a ReplacingFile, as every file replaced whole does.
  ReplacingFile out;
  std::string scratch;  // the name the library writes to: the unnamed file's descriptor
  int scratchFd = -1;
  std::string sheetName;  // UTF-8: the card's name, after which the sheets are called
  int sheets = 0;
  uint32_t row = 0;       // the next row of the sheet
  uint32_t rowsPerSheet = kSheetRows;
  std::string cell;       // work space: one value in UTF-8
};

// Whether the export writes a workbook to this name (it ends in ".xlsx", any letter case).
bool IsWorkbookName(std::string_view name);

// Starts the workbook of a card; `cardName` (Shift-JIS) names its sheet. Returns 0 or a
// code of the error table (a workbook writer that cannot be loaded is a feature this
// installation lacks); the target is not touched before WorkbookFinish.
int WorkbookCreate(WorkbookFile& w, std::string_view name, const CardDef& card, std::string_view cardName);
// One row of the record's values. A card with more records than a sheet has rows goes on
// in further sheets ("蔵書 (2)" ...), each with its header row.
int WorkbookAddRecord(WorkbookFile& w, const CardDef& card, std::string_view record);
// Writes the workbook and puts it in the target's place; on failure the target stays as
// it was.
int WorkbookFinish(WorkbookFile& w);
// Gives up a workbook: nothing is written, the target stays as it was.
void WorkbookDrop(WorkbookFile& w);
