/*
 * Turns the sheets of a workbook into import rows. OpenWorkbookRows loads the module, gives it
 * scratch files, opens the book and lists the sheets to read, with the first one open. Next then
 * takes rows from the module and goes on to the following sheet when one runs out. It uses reader,
 * book and sheets unchecked, so it needs an opening that returned 0 without a refusal.
 */
#include "entry/workbook_rows.h"

#include <unistd.h>

#include <cerrno>

#include "platform/error_codes.h"
#include "platform/file_calls.h"
#include "platform/sjis.h"
#include "store/workbook_sheets.h"
#include "toolkit/blanks.h"

namespace {

int CodeOf(WorkbookReadStatus status) {
  switch (status) {
    case kBookReadOk: return kOk;
    case kBookReadNoMemory: return kOutOfMemory;
    // errno can be 0 although the scratch file failed; a device error then stands in, so that the
    // failure is not taken for kOk.
    case kBookScratchFailed: return errno != 0 ? ErrnoToCode(errno) : kDeviceIo;
    case kBookNotWorkbook:
    case kBookDamaged: break;
  }
  // Damage has no code of its own: callers learn of it from `refusal` or from RowStatus::Failed.
  return kOk;
}

int SheetNamed(const WorkbookModule& m, const WorkbookBook* book, const std::string& name) {
  for (uint32_t i = 0; i < m.sheetCount(book); ++i)
    if (name == m.sheetName(book, i)) return static_cast<int>(i);
  return -1;
}

}  // namespace

WorkbookRows::~WorkbookRows() {
  // The book is closed first, as it was opened with the strings and offsets descriptors.
  if (book) reader->closeBook(book);
  for (int fd : {copy, strings, offsets})
    if (fd >= 0) FileOs().close(fd);
}

int OpenWorkbookRows(WorkbookRows& rows, ImportInput& in, std::string_view cardName, Refusal& refusal) {
  refusal = Refusal::None;
  rows.reader = static_cast<const WorkbookModule*>(
      LoadModule(rows.module, kWorkbookModuleFile, kWorkbookModuleWhat, kWorkbookModuleEntry, kWorkbookModuleVersion));
  if (!rows.reader) return kFeatureNotSupported;
  int rc = ScratchFileOpen(rows.strings);
  if (rc == kOk) rc = ScratchFileOpen(rows.offsets);
  // A zip file is read from its end: what came through a pipe is copied out first.
  int fd = in.file.fd;
  if (rc == kOk && in.stream) {
    rc = ScratchFileOpen(rows.copy);
    if (rc == kOk) rc = CopyImportInput(in, rows.copy);
    fd = rows.copy;
  }
  if (rc != kOk) return rc;
  // The module wants a path where there is only a descriptor. Linux opens /proc/self/fd/7 as the
  // file behind descriptor 7.
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  WorkbookReadStatus status = kBookReadOk;
  // Cleared so that CodeOf does not report an errno left by an earlier call.
  errno = 0;
  rows.book = rows.reader->openBook(path.c_str(), rows.strings, rows.offsets, kImportCellMost, kImportCellsMost, &status);
  if (!rows.book) {
    if (status == kBookNotWorkbook) refusal = Refusal::NotCsvOrWorkbook;
    if (status == kBookDamaged) refusal = Refusal::Damaged;
    return CodeOf(status);
  }
  // The sheet named after the card, then its further sheets; else the first sheet.
  std::string base;
  AppendSjisAsUtf8(base, TrimBlanks(cardName));
  const WorkbookModule& m = *rows.reader;
  int first = SheetNamed(m, rows.book, WorkbookSheetName(base, 1));
  if (first < 0) first = 0;
  rows.sheets.push_back(static_cast<uint32_t>(first));
  // Further names are built from the sheet chosen, so they also work when the first sheet stood in
  // for the card's. The first number missing ends the search: with 2 and 4 present, 4 is not read.
  const std::string chosen = m.sheetName(rows.book, static_cast<uint32_t>(first));
  for (int k = 2;; ++k) {
    const int further = SheetNamed(m, rows.book, WorkbookSheetName(chosen, k));
    if (further < 0) break;
    rows.sheets.push_back(static_cast<uint32_t>(further));
  }
  // The return value is still 0 here, so the caller has to look at `refusal` too.
  if (m.openSheet(rows.book, rows.sheets[0]) != kBookReadOk) refusal = Refusal::Damaged;
  return kOk;
}

RowStatus WorkbookRows::Next(ImportRow& row, int& code) {
  row.Clear();
  row.utf8 = true;
  const WorkbookCell* cells = nullptr;
  uint32_t count = 0;
  int moreCells = 0;
  WorkbookReadStatus status = kBookReadOk;
  for (;;) {
    const int got = reader->nextRow(book, &cells, &count, &moreCells, &status);
    if (got < 0) {
      code = CodeOf(status);
      return RowStatus::Failed;
    }
    if (got > 0) break;
    if (++sheet >= sheets.size()) return RowStatus::End;
    if (reader->openSheet(book, sheets[sheet]) != kBookReadOk) {
      code = kOk;
      return RowStatus::Failed;
    }
    // The loop goes round again, so a sheet without rows is passed over.
    sheetStart = true;
  }
  row.newSheet = sheetStart && sheet > 0;
  sheetStart = false;
  row.moreCells = moreCells != 0;
  for (uint32_t k = 0; k < count; ++k) {
    const WorkbookCell& c = cells[k];
    if (c.column >= kImportCellsMost) {
      row.moreCells = true;
      continue;
    }
    // The cells a sheet leaves out are empty ones.
    while (row.count < c.column) row.Add();
    // Cells in columns 0 and 3 get two empty ones between them. A column that the row already has
    // is overwritten.
    ImportCell& cell = c.column < row.count ? row.cells[c.column] : row.Add();
    cell.text.assign(c.text, c.size);
    cell.more = c.more != 0;
    cell.uncomputed = c.uncomputed != 0;
  }
  return RowStatus::Row;
}
