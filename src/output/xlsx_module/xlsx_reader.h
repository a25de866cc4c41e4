// The reading half of the workbook module: a workbook's zip parts through minizip, their
// XML through expat, a sheet's rows one by one as they are inflated and parsed, so memory
// stays flat whatever the sheet's size. The functions are those of WorkbookModule.
#pragma once
#include "platform/workbook_module.h"

WorkbookBook* ReaderOpenBook(const char* path, int stringsFd, int offsetsFd, uint32_t cellMost, uint32_t cellsMost,
                             WorkbookReadStatus* status);
uint32_t ReaderSheetCount(const WorkbookBook* book);
const char* ReaderSheetName(const WorkbookBook* book, uint32_t i);
WorkbookReadStatus ReaderOpenSheet(WorkbookBook* book, uint32_t i);
int ReaderNextRow(WorkbookBook* book, const WorkbookCell** cells, uint32_t* count, int* moreCells,
                  WorkbookReadStatus* status);
void ReaderCloseBook(WorkbookBook* book);
