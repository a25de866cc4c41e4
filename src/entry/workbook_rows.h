// The rows of a workbook's sheet, read through the workbook module: the sheet named after
// the card (as the export names it), else the first, and after it the further sheets the
// export writes for a card with more records than a sheet has rows ("蔵書 (2)" ...). Cells
// come as the sheet shows them: texts, numbers (whole numbers exactly), TRUE or FALSE, a
// formula's last value (one saved without it is marked so); an empty cell is an empty value.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "entry/import_input.h"
#include "entry/import_records.h"
#include "entry/import_rows.h"
#include "platform/module.h"
#include "platform/workbook_module.h"

struct WorkbookRows final : RowReader {
  WorkbookRows() { shortRowsLose = false; }
  ~WorkbookRows() override;
  RowStatus Next(ImportRow& row, int& code) override;

  Module module;
  const WorkbookModule* reader = nullptr;
  WorkbookBook* book = nullptr;
  int copy = -1;  // the workbook copied out of a pipe
  int strings = -1, offsets = -1;  // the scratch files of its shared strings
  std::vector<uint32_t> sheets;    // the sheets to read, in order
  size_t sheet = 0;                // the one being read
  bool sheetStart = true;          // no row of it has been read yet
};

// Opens the workbook of the input for a card named `cardName` (Shift-JIS). 0, or a code of
// the error table; `refusal` when the input is no workbook after all, or a damaged one.
int OpenWorkbookRows(WorkbookRows& rows, ImportInput& in, std::string_view cardName, Refusal& refusal);
