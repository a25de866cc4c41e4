// The workbook module (tomosu-xlsx.so): the only code of the system that links the xlsx
// writing library and the zip and XML libraries that read workbooks, loaded by the first
// export to a workbook or import of one in a run.
#include <xlsxwriter.h>

#include "output/xlsx_module/xlsx_reader.h"
#include "platform/workbook_module.h"
#include "store/workbook_sheets.h"

static_assert(kSheetNameMost == LXW_SHEETNAME_MAX);

namespace {

lxw_workbook* Open(const char* path) {
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  options.use_zip64 = LXW_TRUE;
  return workbook_new_opt(path, &options);
}

lxw_format* AddBold(lxw_workbook* book) {
  lxw_format* format = workbook_add_format(book);
  if (format) format_set_bold(format);
  return format;
}

lxw_worksheet* AddSheet(lxw_workbook* book, const char* name) { return workbook_add_worksheet(book, name); }

void WriteString(lxw_worksheet* sheet, uint32_t row, uint16_t col, const char* utf8, lxw_format* format) {
  worksheet_write_string(sheet, row, col, utf8, format);
}

void WriteNumber(lxw_worksheet* sheet, uint32_t row, uint16_t col, double value) {
  worksheet_write_number(sheet, row, col, value, nullptr);
}

void FreezeRows(lxw_worksheet* sheet, uint32_t row) { worksheet_freeze_panes(sheet, row, 0); }

WorkbookStatus Close(lxw_workbook* book) {
  const lxw_error e = workbook_close(book);
  if (e == LXW_NO_ERROR) return kBookWritten;
  return e == LXW_ERROR_MEMORY_MALLOC_FAILED ? kBookNoMemory : kBookFailed;
}

void Free(lxw_workbook* book) { lxw_workbook_free(book); }

constexpr WorkbookModule kModule = {kWorkbookModuleVersion, Open, AddBold, AddSheet, WriteString, WriteNumber,
                                    FreezeRows, Close, Free, ReaderOpenBook, ReaderSheetCount, ReaderSheetName,
                                    ReaderOpenSheet, ReaderNextRow, ReaderCloseBook};

}  // namespace

extern "C" __attribute__((visibility("default"))) const void* tomosu_xlsx_module() { return &kModule; }
