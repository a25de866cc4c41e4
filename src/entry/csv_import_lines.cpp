#include "entry/csv_import_lines.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/file_calls.h"
#include "platform/sjis.h"
#include "platform/text_encoding.h"
#include "store/csv_line.h"
#include "toolkit/blanks.h"

namespace {

constexpr size_t kReadChunk = 1 << 20;
constexpr int kCoProcessLength = 50;
const std::string kGeta = "\x81\xac";  // 〓

int Refill(CsvLines& in) {
  if (in.at > 0) {
    std::memmove(in.buffer.data(), in.buffer.data() + in.at, in.end - in.at);
    in.end -= in.at;
    in.at = 0;
  }
  const int64_t left = in.limit - in.offset;
  size_t want = std::min(in.buffer.size() - in.end, static_cast<size_t>(std::max<int64_t>(left, 0)));
  if (want == 0) return kOk;
  size_t got = 0;
  int rc = FileReadAt(in.file, in.offset, in.buffer.data() + in.end, want, got);
  if (rc != kOk) return rc;
  in.end += got;
  in.offset += static_cast<int64_t>(got);
  // A file that became shorter while it was read ends where it ends now.
  if (got < want) in.limit = in.offset;
  return kOk;
}

bool AllAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// The encoding is settled by the first line that is not plain ASCII, judged together with
// the bytes read after it.
void SettleEncoding(CsvLines& in) {
  if (in.encoding != CsvEncoding::Unknown || AllAscii(in.raw)) return;
  const bool more = in.offset < in.limit;
  if (!ValidUtf8(in.raw, false)) {
    in.encoding = CsvEncoding::Sjis;
    return;
  }
  std::string start = in.raw;
  start += '\n';
  start.append(in.buffer.data() + in.at, in.end - in.at);
  in.encoding = ReadsAsUtf8(start, more) ? CsvEncoding::Utf8 : CsvEncoding::Sjis;
}

void ToSjis(CsvLines& in, std::string_view text) {
  in.line.clear();
  if (in.encoding != CsvEncoding::Utf8) {
    in.line.append(text);
    return;
  }
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      in.line.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    if (!CodePointToSjis(NextCodePoint(text, i), in.line)) {
      in.line += kGeta;
      ++in.replaced;
    }
  }
}

// Copies a text into a place of the record, cut at a whole character, the rest blank.
void Put(char* place, size_t room, std::string_view text) {
  size_t n = 0;
  while (n < text.size()) {
    size_t len = CharLength(text, n);
    if (n + len > room) break;
    n += len;
  }
  std::memcpy(place, text.data(), n);
  std::memset(place + n, ' ', room - n);
}

// The columns of one line, as the export writes them: a column that starts with a quote
// runs to the next single quote (a doubled one inside stands for one quote) and the byte
// after it; any other to the next comma. Positions are 1-based as in the export's format.
struct Columns {
  std::string_view line;
  size_t p = 1;
  size_t q = 1;  // the last separator; 0 once the line has no further separator

  bool More() const { return q != 0 && q <= line.size(); }

  void Next(std::string& column) {
    column.clear();
    const size_t n = line.size();
    if (p > n) return;
    if (line[p - 1] == '"') {
      ++p;
      for (;;) {
        size_t quote = p <= n ? line.find('"', p - 1) : std::string_view::npos;
        if (quote == std::string_view::npos) {
          // No closing quote: the column is the rest of the line.
          column.append(line.substr(std::min(p - 1, n)));
          p = n + 1;
          q = 0;
          return;
        }
        column.append(line.substr(p - 1, quote - (p - 1)));
        if (quote + 1 < n && line[quote + 1] == '"') {
          column += '"';
          p = quote + 3;
          continue;
        }
        q = quote + 1;
        p = q + 2;
        return;
      }
    }
    size_t comma = line.find(',', p - 1);
    if (comma == std::string_view::npos) {
      column.append(line.substr(p - 1));
      p = n + 1;
      q = 0;
      return;
    }
    column.append(line.substr(p - 1, comma - (p - 1)));
    q = comma + 1;
    p = q + 1;
  }
};

}  // namespace

int OpenCsvLines(CsvLines& in, std::string_view name) {
  if (name.empty()) return kBadFileName;
  struct stat st;
  if (FileOs().fstatat(AT_FDCWD, OsName(name).c_str(), &st, 0) != 0) return ErrnoToCode(errno);
  if (!S_ISREG(st.st_mode)) return kAccessError;
  int rc = FileOpen(in.file, name, OpenMode::Read, Reach::AsTyped);
  if (rc != kOk) return rc;
  rc = FileLength(in.file, in.limit);
  if (rc != kOk) return rc;
  in.buffer.resize(kReadChunk);
  in.at = in.end = 0;
  in.offset = 0;
  in.afterCr = false;
  in.encoding = CsvEncoding::Unknown;
  in.replaced = 0;
  rc = Refill(in);
  if (rc != kOk) return rc;
  if (std::string_view(in.buffer.data(), in.end).substr(0, kUtf8Mark.size()) == kUtf8Mark) {
    in.encoding = CsvEncoding::Utf8;
    in.at = kUtf8Mark.size();
  }
  return kOk;
}

bool NextCsvLine(CsvLines& in, int& rc) {
  rc = kOk;
  in.raw.clear();
  bool any = false;
  for (;;) {
    if (in.at == in.end) {
      rc = Refill(in);
      if (rc != kOk) return false;
      if (in.at == in.end) {
        if (!any) return false;  // the end of the file
        break;
      }
    }
    const char* b = in.buffer.data();
    if (in.afterCr) {
      in.afterCr = false;
      if (b[in.at] == '\n') {
        ++in.at;
        continue;
      }
    }
    any = true;
    size_t i = in.at;
    while (i < in.end && b[i] != '\n' && b[i] != '\r') ++i;
    const size_t room = kMaxCsvLine - std::min(kMaxCsvLine, in.raw.size());
    in.raw.append(b + in.at, std::min(room, i - in.at));
    if (i == in.end) {
      in.at = i;
      continue;
    }
    in.afterCr = b[i] == '\r';
    in.at = i + 1;
    break;
  }
  SettleEncoding(in);
  ToSjis(in, TrimBlanks(in.raw));
  return true;
}

void CsvLineToRecord(const CardDef& card, std::string_view line, std::string& record, std::string& column) {
  Columns cols{line};
  const int64_t size = std::min<int64_t>(card.recordLength, static_cast<int64_t>(record.size()));
  for (int i = 1; i <= card.fieldCount && i <= kMaxFields; ++i) {
    const FieldDef& f = card.field[i];
    if (f.type == kHidden) continue;
    for (int j = 1; j <= Repeats(f); ++j) {
      if (!cols.More()) return;
      cols.Next(column);
      const int64_t start = static_cast<int64_t>(f.position) - 1 + static_cast<int64_t>(j - 1) * f.length;
      if (f.position < 1 || f.length <= 0 || start >= size) continue;
      const size_t room = static_cast<size_t>(std::min<int64_t>(f.length, size - start));
      char* place = record.data() + start;
      if (f.type == kNumber) {
        // As record entry stores numbers: right-aligned, so that they sort, search by
        // range and join like typed ones, whatever blanks the file put around them.
        std::string_view digits = TrimBlanks(column);
        if (digits.size() < room) {
          std::memset(place, ' ', room - digits.size());
          std::memcpy(place + room - digits.size(), digits.data(), digits.size());
          continue;
        }
        Put(place, room, digits);
      } else {
        Put(place, room, column);
      }
    }
  }
  if (card.coProcess == 1 && card.recordLength >= kCoProcessLength && size == card.recordLength && cols.More()) {
    cols.Next(column);
    Put(record.data() + size - kCoProcessLength, kCoProcessLength, column);
  }
}

bool IsCsvHeader(const CardDef& card, std::string_view line, std::string& column) {
  Columns cols{line};
  for (const std::string& title : CsvColumnNames(card)) {
    if (!cols.More()) return false;
    cols.Next(column);
    if (TrimBlanks(column) != title) return false;
  }
  return cols.p > line.size();  // no column after the titles
}
