#include "output/xlsx_export.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/file_calls.h"
#include "platform/files.h"
#include "store/csv_line.h"
#include "store/data_file.h"
#include "store/number_value.h"
#include "store/workbook_sheets.h"
#include "toolkit/blanks.h"

namespace {

// A number field's value that goes into the sheet as a number: one that the import reads
// back to the same bytes. More than 15 digits would lose the last ones in a spreadsheet's
// number; zeros in front, a plus sign or zeros after the decimal point would not come back.
// Such a value stays text, as does anything else a number field may have been given.
bool SheetNumber(std::string_view s, double& value) {
  if (!IsNumberText(s)) return false;
  size_t digits = 0;
  for (char c : s) digits += c >= '0' && c <= '9';
  if (digits > 15) return false;
  value = std::strtod(std::string(s).c_str(), nullptr);
  char back[32];
  const int n = NumberCellText(value, back, sizeof back);
  return n > 0 && std::string_view(back, static_cast<size_t>(n)) == s;
}

int CodeOf(WorkbookStatus status) {
  if (status == kBookWritten) return kOk;
  if (status == kBookNoMemory) return kOutOfMemory;
  return errno != 0 ? ErrnoToCode(errno) : kDeviceIo;
}

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// A text of the card as a cell's text (UTF-8, in the work space). Spreadsheets read _xHHHH_
// as the character HHHH, which is how the library stores control characters; an underscore
// that starts such a sequence in the text itself is stored as one (_x005F_), so that the
// text reads back as it was typed.
const char* CellText(WorkbookFile& w, std::string_view sjis) {
  std::string& cell = w.cell;
  cell.clear();
  AppendExportText(sjis, true, cell);
  for (size_t i = cell.find("_x"); i != std::string::npos; i = cell.find("_x", i + 1)) {
    if (i + 6 < cell.size() && IsHex(cell[i + 2]) && IsHex(cell[i + 3]) && IsHex(cell[i + 4]) &&
        IsHex(cell[i + 5]) && cell[i + 6] == '_') {
      cell.insert(i + 1, "x005F_");
      i += 6;
    }
  }
  return cell.c_str();
}

// A sheet begun with its header row; the header stays in view while scrolling.
int AddSheet(WorkbookFile& w, const CardDef& card) {
  ++w.sheets;
  const std::string name = WorkbookSheetName(w.sheetName, w.sheets);
  w.sheet = w.writer->addSheet(w.book, name.c_str());
  if (!w.sheet) return kOutOfMemory;
  uint16_t col = 0;
  for (const std::string& title : CsvColumnNames(card))
    w.writer->writeString(w.sheet, 0, col++, CellText(w, title), w.heading);
  w.writer->freezeRows(w.sheet, 1);
  w.row = 1;
  return kOk;
}

void WriteValue(WorkbookFile& w, uint16_t col, std::string_view value, bool number) {
  if (value.empty()) return;
  double n;
  if (number && SheetNumber(value, n)) {
    w.writer->writeNumber(w.sheet, w.row, col, n);
    return;
  }
  w.writer->writeString(w.sheet, w.row, col, CellText(w, value), nullptr);
}

}  // namespace

bool IsWorkbookName(std::string_view name) {
  return name.size() > 5 && strncasecmp(name.data() + name.size() - 5, ".xlsx", 5) == 0;
}

int WorkbookCreate(WorkbookFile& w, std::string_view name, const CardDef& card, std::string_view cardName) {
  w.writer = static_cast<const WorkbookModule*>(
      LoadModule(w.module, kWorkbookModuleFile, kWorkbookModuleWhat, kWorkbookModuleEntry, kWorkbookModuleVersion));
  if (!w.writer) return kFeatureNotSupported;
  // Begun first, so that a folder that does not exist or cannot be written is told before
  // any record is read, as for the CSV file.
  int rc = ReplaceBegin(w.out, name, Reach::AsTyped);
  if (rc != kOk) return rc;
  // The scratch file has no name, so that a killed program leaves nothing; the library
  // reaches it through the descriptor's name in /proc.
  rc = ScratchFileOpen(w.scratchFd);
  if (rc != kOk) {
    ReplaceAbandon(w.out);
    return rc;
  }
  w.scratch = "/proc/self/fd/" + std::to_string(w.scratchFd);
  w.book = w.writer->open(w.scratch.c_str());
  if (!w.book) {
    WorkbookDrop(w);
    return kOutOfMemory;
  }
  w.heading = w.writer->addBold(w.book);
  w.sheetName.clear();
  AppendExportText(TrimBlanks(cardName), true, w.sheetName);
  w.sheets = 0;
  rc = AddSheet(w, card);
  if (rc != kOk) WorkbookDrop(w);
  return rc;
}

int WorkbookAddRecord(WorkbookFile& w, const CardDef& card, std::string_view record) {
  if (w.row >= w.rowsPerSheet) {
    const int rc = AddSheet(w, card);
    if (rc != kOk) return rc;
  }
  uint16_t col = 0;
  for (int i = 1; i <= card.fieldCount && i <= kMaxFields; ++i) {
    const FieldDef& f = card.field[i];
    if (f.type == kHidden) continue;
    for (int j = 1; j <= Repeats(f); ++j) {
      // Texts keep their leading blanks, as in the CSV file; a number is only its digits.
      const std::string_view value = FieldValue(card, record, i, j);
      if (f.type == kNumber) WriteValue(w, col++, TrimBlanks(value), true);
      else WriteValue(w, col++, TrimTrailingBlanks(value), false);
    }
  }
  if (card.coProcess == 1) WriteValue(w, col, TrimBlanks(CoProcessArea(card, record)), false);
  ++w.row;
  return kOk;
}

int WorkbookFinish(WorkbookFile& w) {
  errno = 0;
  int rc = CodeOf(w.writer->close(w.book));
  w.book = nullptr;
  // The scratch file's bytes, read through the descriptor kept open since it was made.
  std::string chunk(1 << 20, '\0');
  for (off_t at = 0; rc == kOk;) {
    const ssize_t n = FileOs().pread(w.scratchFd, chunk.data(), chunk.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) rc = ErrnoToCode(errno);
    if (n <= 0) break;
    rc = ReplaceWrite(w.out, std::string_view(chunk.data(), static_cast<size_t>(n)));
    at += n;
  }
  if (rc == kOk) rc = ReplaceCommit(w.out);
  WorkbookDrop(w);
  return rc;
}

void WorkbookDrop(WorkbookFile& w) {
  if (w.book) w.writer->free(w.book);
  w.book = nullptr;
  if (w.scratchFd >= 0) FileOs().close(w.scratchFd);
  w.scratchFd = -1;
  w.scratch.clear();
  ReplaceAbandon(w.out);
}
