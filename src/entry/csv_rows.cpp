#include "entry/csv_rows.h"

#include <cstring>

#include "platform/error_codes.h"
#include "platform/text_encoding.h"

namespace {

enum class State { LineStart, CellStart, Bare, Quoted, QuoteInQuoted };

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

}  // namespace

namespace {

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
  return tabs > 0 && commas == 0 ? '\t' : ',';
}

CsvRows::CsvRows(ImportInput& input, char separator) : in(input), separator(separator) {
  if (in.utf8 || in.utf16) encoding = CsvEncoding::Utf8;
  SettleEncoding(*this);
}

RowStatus CsvRows::Next(ImportRow& row, int& code) {
  row.Clear();
  State state = State::LineStart;
  ImportCell* cell = nullptr;
  for (;;) {
    if (in.at == in.ready) {
      if (in.atEnd) {
        if (state == State::LineStart) return RowStatus::End;
        EndCell(*this, row, cell);
        break;
      }
      code = MoreImportInput(in);
      if (code != kOk) return RowStatus::Failed;
      SettleEncoding(*this);
      continue;
    }
    const char* b = in.buffer.data();
    const size_t end = in.ready;
    size_t& at = in.at;
    if (afterCr) {
      afterCr = false;
      if (b[at] == '\n') {
        ++at;
        continue;
      }
    }
    bool rowDone = false;
    while (at < end && !rowDone) {
      switch (state) {
        case State::LineStart:
          if (b[at] == ' ') {
            ++at;
          } else if (IsLineEnd(b[at])) {
            // A blank line gives no row.
            afterCr = b[at] == '\r';
            ++at;
            if (afterCr && at < end && b[at] == '\n') {
              afterCr = false;
              ++at;
            }
          } else {
            cell = &NewCell(*this, row);
            state = State::CellStart;
          }
          break;
        case State::CellStart:
          if (b[at] == '"') {
            ++at;
            state = State::Quoted;
          } else {
            state = State::Bare;
          }
          break;
        case State::Bare: {
          size_t i = at;
          while (i < end && b[i] != separator && !IsLineEnd(b[i])) ++i;
          AppendToCell(*cell, std::string_view(b + at, i - at));
          at = i;
          if (at == end) break;
          EndCell(*this, row, cell);
          if (b[at] == separator) {
            ++at;
            cell = &NewCell(*this, row);
            state = State::CellStart;
            break;
          }
          afterCr = b[at] == '\r';
          ++at;
          if (afterCr && at < end && b[at] == '\n') {
            afterCr = false;
            ++at;
          }
          rowDone = true;
          break;
        }
        case State::Quoted: {
          const void* quote = std::memchr(b + at, '"', end - at);
          const size_t q = quote ? static_cast<size_t>(static_cast<const char*>(quote) - b) : end;
          AppendToCell(*cell, std::string_view(b + at, q - at));
          at = q;
          if (quote) {
            ++at;
            state = State::QuoteInQuoted;
          }
          break;
        }
        case State::QuoteInQuoted:
          if (b[at] == '"') {
            // A doubled quote stands for one.
            AppendToCell(*cell, "\"");
            ++at;
            state = State::Quoted;
          } else {
            // The closing quote; anything up to the next separator still belongs to the value,
            // as spreadsheets read such a line.
            state = State::Bare;
          }
          break;
      }
    }
    if (rowDone) break;
  }
  row.utf8 = encoding == CsvEncoding::Utf8;
  return RowStatus::Row;
}
