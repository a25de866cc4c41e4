#include "entry/csv_rows.h"

#include <cstring>

#include "platform/error_codes.h"
#include "platform/text_encoding.h"

namespace {

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// The encoding is settled by the first line that is not plain ASCII, judged together with
// the bytes read after it.
void SettleEncoding(CsvRows& r) {
  if (r.encoding != CsvEncoding::Unknown) return;
  const std::string& b = r.in.buffer;
  size_t i = r.in.at;
  while (i < r.in.ready && static_cast<unsigned char>(b[i]) < 0x80) ++i;
  if (i == r.in.ready) return;
  const size_t lineEnd = b.find_last_of("\r\n", i);
  const size_t from = lineEnd == std::string::npos ? 0 : lineEnd + 1;
  const std::string_view start(b.data() + from, r.in.ready - from);
  r.encoding = ReadsAsUtf8(start, !r.in.atEnd) ? CsvEncoding::Utf8 : CsvEncoding::Sjis;
}

ImportCell& NewCell(CsvRows& r, ImportRow& row) {
  if (row.count < kImportCellsMost) return row.Add();
  r.overflow.text.clear();
  r.overflow.more = false;
  return r.overflow;
}

void EndCell(CsvRows& r, ImportRow& row, const ImportCell* cell) {
  if (cell == &r.overflow && (!r.overflow.text.empty() || r.overflow.more)) row.moreCells = true;
}

}  // namespace

char SeparatorOf(std::string_view start) {
  size_t commas = 0, tabs = 0;
  bool quoted = false, started = false;
  for (char c : start) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (IsLineEnd(c)) {
      if (started) break;
      continue;
    }
    started = true;
    commas += c == ',';
    tabs += c == '\t';
  }
  return tabs > commas ? '\t' : ',';
}

CsvRows::CsvRows(ImportInput& input, char separator) : in(input), separator(separator) {
  if (in.utf8 || in.utf16) encoding = CsvEncoding::Utf8;
  SettleEncoding(*this);
}

namespace {

enum class State { LineStart, CellStart, Bare, Quoted, QuoteInQuoted };

// Where the reading of one line stands, across the reads of the file it spans.
struct LineScan {
  CsvRows& r;
  ImportRow& row;
  State state = State::LineStart;
  ImportCell* cell = nullptr;
};

// Takes the line end at b[at]: CR, LF or CR LF, also when the LF comes with the next read.
void TakeLineEnd(CsvRows& r, const char* b, size_t end, size_t& at) {
  r.afterCr = b[at] == '\r';
  ++at;
  if (r.afterCr && at < end && b[at] == '\n') {
    r.afterCr = false;
    ++at;
  }
}

void StartCell(LineScan& s) {
  s.cell = &NewCell(s.r, s.row);
  s.state = State::CellStart;
}

// One step over the bytes b[at, end); true when the line (the row) is done.
bool Step(LineScan& s, const char* b, size_t end, size_t& at) {
  switch (s.state) {
    case State::LineStart:
      if (b[at] == ' ') ++at;
      else if (IsLineEnd(b[at])) TakeLineEnd(s.r, b, end, at);  // a blank line gives no row
      else StartCell(s);
      return false;
    case State::CellStart:
      s.state = b[at] == '"' ? State::Quoted : State::Bare;
      if (s.state == State::Quoted) ++at;
      return false;
    case State::Bare: {
      size_t i = at;
      while (i < end && b[i] != s.r.separator && !IsLineEnd(b[i])) ++i;
      AppendToCell(*s.cell, std::string_view(b + at, i - at));
      at = i;
      if (at == end) return false;
      EndCell(s.r, s.row, s.cell);
      if (b[at] == s.r.separator) {
        ++at;
        StartCell(s);
        return false;
      }
      TakeLineEnd(s.r, b, end, at);
      return true;
    }
    case State::Quoted: {
      const void* quote = std::memchr(b + at, '"', end - at);
      const size_t q = quote ? static_cast<size_t>(static_cast<const char*>(quote) - b) : end;
      AppendToCell(*s.cell, std::string_view(b + at, q - at));
      at = q;
      if (quote) {
        ++at;
        s.state = State::QuoteInQuoted;
      }
      return false;
    }
    case State::QuoteInQuoted:
      if (b[at] == '"') {
        // A doubled quote stands for one.
        AppendToCell(*s.cell, "\"");
        ++at;
        s.state = State::Quoted;
      } else {
        // The closing quote; anything up to the next separator still belongs to the value,
        // as spreadsheets read such a line.
        s.state = State::Bare;
      }
      return false;
  }
  return false;
}

}  // namespace

RowStatus CsvRows::Next(ImportRow& row, int& code) {
  row.Clear();
  LineScan s{*this, row};
  for (;;) {
    if (in.at == in.ready) {
      if (in.atEnd) {
        if (s.state == State::LineStart) return RowStatus::End;
        EndCell(*this, row, s.cell);
        break;
      }
      code = MoreImportInput(in);
      if (code != kOk) return RowStatus::Failed;
      SettleEncoding(*this);
      continue;
    }
    const char* b = in.buffer.data();
    if (afterCr) {
      afterCr = false;
      if (b[in.at] == '\n') {
        ++in.at;
        continue;
      }
    }
    bool rowDone = false;
    while (in.at < in.ready && !rowDone) rowDone = Step(s, b, in.ready, in.at);
    if (rowDone) break;
  }
  row.utf8 = encoding == CsvEncoding::Utf8;
  return RowStatus::Row;
}
