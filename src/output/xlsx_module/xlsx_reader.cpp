#include "output/xlsx_module/xlsx_reader.h"

#include "output/xlsx_module/sheet_dates.h"
#include "output/xlsx_module/sheet_numbers.h"

#include <expat.h>
#include <unistd.h>
#include <unzip.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr size_t kChunk = 64 * 1024;
constexpr size_t kWriteChunk = 1 << 20;

// A name without its namespace prefix ("x:row" is "row", "r:id" is "id"): the parts of a
// workbook name their elements so whichever prefix the writer chose.
std::string_view Local(const char* name) {
  const char* colon = std::strchr(name, ':');
  return colon ? colon + 1 : name;
}

const char* Attribute(const char** attributes, std::string_view local) {
  for (size_t i = 0; attributes[i]; i += 2)
    if (Local(attributes[i]) == local) return attributes[i + 1];
  return nullptr;
}

bool EndsWith(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

// A text gathered from the pieces the parser hands over, kept up to `most` bytes.
struct Text {
  std::string bytes;
  bool more = false;
  void Clear() {
    bytes.clear();
    more = false;
  }
  void Add(const char* data, int n, size_t most) {
    std::string_view piece(data, static_cast<size_t>(n));
    const size_t room = most - std::min(most, bytes.size());
    if (piece.size() > room) {
      if (piece.substr(room).find_first_not_of(' ') != std::string_view::npos) more = true;
      piece = piece.substr(0, room);
    }
    bytes.append(piece);
  }
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

void AppendUtf8(std::string& out, unsigned cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// A spreadsheet writes a character XML cannot hold (a control character) as _xHHHH_, and an
// underscore that starts such a sequence in the text itself as _x005F_.
void DecodeEscapes(std::string& s) {
  if (s.find("_x") == std::string::npos) return;
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    if (s[i] == '_' && i + 6 < s.size() && s[i + 1] == 'x' && s[i + 6] == '_') {
      int v = 0;
      bool hex = true;
      for (size_t k = 2; k < 6 && hex; ++k) {
        const int h = HexValue(s[i + k]);
        hex = h >= 0;
        v = v * 16 + h;
      }
      if (hex) {
        AppendUtf8(out, static_cast<unsigned>(v));
        i += 7;
        continue;
      }
    }
    out += s[i++];
  }
  s = std::move(out);
}

int WriteAll(int fd, std::string_view bytes, int64_t at) {
  while (!bytes.empty()) {
    const ssize_t n = pwrite(fd, bytes.data(), bytes.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;
    bytes.remove_prefix(static_cast<size_t>(n));
    at += n;
  }
  return 0;
}

// Reads of a scratch file through blocks kept in memory, a few for each place of the file
// and the least recently used of them giving way: the shared strings a sheet names lie
// mostly near each other, and a column of a few repeated values keeps naming early ones.
struct BlockCache {
  static constexpr size_t kBlock = 4096;
  static constexpr size_t kSets = 64;
  static constexpr size_t kWays = 4;
  int fd = -1;
  std::vector<char> data = std::vector<char>(kBlock * kSets * kWays);
  int64_t tags[kSets * kWays];
  size_t filled[kSets * kWays] = {};
  uint64_t used[kSets * kWays] = {};
  uint64_t tick = 0;

  BlockCache() {
    for (int64_t& t : tags) t = -1;
  }
  // The slot that holds `block`, read in when it was not there; -1 when it cannot be read.
  ptrdiff_t Slot(int64_t block) {
    const size_t first = static_cast<size_t>(block) % kSets * kWays;
    size_t slot = first;
    for (size_t i = first; i < first + kWays; ++i) {
      if (tags[i] == block) {
        used[i] = ++tick;
        return static_cast<ptrdiff_t>(i);
      }
      if (used[i] < used[slot]) slot = i;
    }
    ssize_t got;
    do got = pread(fd, data.data() + slot * kBlock, kBlock, block * static_cast<int64_t>(kBlock));
    while (got < 0 && errno == EINTR);
    if (got < 0) return -1;
    tags[slot] = block;
    filled[slot] = static_cast<size_t>(got);
    used[slot] = ++tick;
    return static_cast<ptrdiff_t>(slot);
  }
  bool Read(int64_t at, size_t n, std::string& out) {
    out.clear();
    while (n > 0) {
      const int64_t block = at / static_cast<int64_t>(kBlock);
      const ptrdiff_t slot = Slot(block);
      if (slot < 0) return false;
      const size_t s = static_cast<size_t>(slot);
      const size_t from = static_cast<size_t>(at - block * static_cast<int64_t>(kBlock));
      if (from >= filled[s]) return false;
      const size_t take = std::min(n, filled[s] - from);
      out.append(data.data() + s * kBlock + from, take);
      at += static_cast<int64_t>(take);
      n -= take;
    }
    return true;
  }
};

// The shared strings, in two scratch files so that memory stays flat however many a
// workbook holds: their bytes one after the other, each after a byte that says whether it
// was cut, and where each starts, 8 bytes a string.
struct SharedStrings {
  int64_t count = 0;
  int64_t end = 0;
  std::string strings, offsets;  // not yet written
  int64_t stringsAt = 0, offsetsAt = 0;
  BlockCache stringFile, offsetFile;
  std::string work;

  bool Flush() {
    if (WriteAll(stringFile.fd, strings, stringsAt) != 0 || WriteAll(offsetFile.fd, offsets, offsetsAt) != 0)
      return false;
    stringsAt += static_cast<int64_t>(strings.size());
    offsetsAt += static_cast<int64_t>(offsets.size());
    strings.clear();
    offsets.clear();
    return true;
  }
  bool Add(const Text& t) {
    char at[8];
    for (int k = 0; k < 8; ++k) at[k] = static_cast<char>(static_cast<uint64_t>(end) >> (8 * k));
    offsets.append(at, 8);
    strings += t.more ? '\1' : '\0';
    strings += t.bytes;
    end += 1 + static_cast<int64_t>(t.bytes.size());
    ++count;
    return strings.size() < kWriteChunk || Flush();
  }
  bool Get(int64_t i, std::string& out, bool& more) {
    if (i < 0 || i >= count) return false;
    if (!offsetFile.Read(i * 8, i + 1 < count ? 16 : 8, work)) return false;
    auto word = [&](size_t k) {
      uint64_t v = 0;
      for (int b = 7; b >= 0; --b) v = v << 8 | static_cast<unsigned char>(work[k + static_cast<size_t>(b)]);
      return static_cast<int64_t>(v);
    };
    const int64_t from = word(0), to = i + 1 < count ? word(8) : end;
    if (to <= from || !stringFile.Read(from, static_cast<size_t>(to - from), out)) return false;
    more = out[0] != '\0';
    out.erase(0, 1);
    return true;
  }
};

enum class CellType { Number, Shared, Inline, String, Boolean, Other };

}  // namespace

struct WorkbookBook {
  unzFile zip = nullptr;
  uint32_t cellMost = 0, cellsMost = 0;
  std::string workbookPart;
  std::vector<std::string> names, ids, parts;  // the sheets: name, relationship, part
  std::string stringsPart, stylesPart;
  SharedStrings shared;
  // The date format of each cell style ("" for a style that shows no date), and whether
  // the days count from 1904 rather than 1900; its format of zeros ("" for none).
  std::vector<std::string> styleDates, styleZeros;
  bool from1904 = false;
  std::vector<std::pair<int, std::string>> ownFormats;  // the workbook's own that matter, while read
  bool inStyles = false;

  // The part being read, and where its parser stands.
  XML_Parser parser = nullptr;
  bool partOpen = false;
  bool fedLast = false;    // the end of the part went to the parser
  bool suspended = false;  // stopped at the end of a row
  bool failed = false;     // a handler met what it cannot take (a shared string that is not there)
  bool scratchFailed = false;  // the shared strings could not be written out
  char chunk[kChunk];

  // Where the parser of a sheet stands.
  bool inCell = false, inValue = false, inInline = false, inText = false;
  bool formula = false, valued = false;  // the cell has a formula, a value element
  int skip = 0;  // inside a phonetic reading (rPh), which is no part of the text
  CellType type = CellType::Number;
  size_t style = 0;
  uint32_t column = 0, nextColumn = 0;
  Text text;
  bool rowDone = false;
  std::vector<std::string> texts;
  std::vector<WorkbookCell> cells;
  uint32_t count = 0;
  int moreCells = 0;
  std::string work;
};

namespace {

void ClosePart(WorkbookBook& b) {
  if (b.partOpen) unzCloseCurrentFile(b.zip);
  b.partOpen = false;
  if (b.parser) XML_ParserFree(b.parser);
  b.parser = nullptr;
}

// Starts reading a part of the zip file with a new parser; false when it is not there.
bool OpenPart(WorkbookBook& b, const std::string& name, XML_StartElementHandler start, XML_EndElementHandler end,
              XML_CharacterDataHandler text, void* user) {
  ClosePart(b);
  if (name.empty() || unzLocateFile(b.zip, name.c_str(), 2) != UNZ_OK || unzOpenCurrentFile(b.zip) != UNZ_OK)
    return false;
  b.partOpen = true;
  b.parser = XML_ParserCreate(nullptr);
  if (!b.parser) return false;
  XML_SetUserData(b.parser, user);
  XML_SetElementHandler(b.parser, start, end);
  XML_SetCharacterDataHandler(b.parser, text);
  b.fedLast = b.suspended = b.failed = false;
  return true;
}

// Parses on until the part ends (1), a handler stops the parser (2), or it cannot be read
// to its end (0).
int ParseOn(WorkbookBook& b) {
  for (;;) {
    XML_Status st;
    if (b.suspended) {
      b.suspended = false;
      st = XML_ResumeParser(b.parser);
    } else {
      if (b.fedLast) return 1;
      const int n = unzReadCurrentFile(b.zip, b.chunk, kChunk);
      if (n < 0) return 0;
      b.fedLast = n == 0;
      st = XML_Parse(b.parser, b.chunk, n, b.fedLast);
    }
    if (st == XML_STATUS_ERROR || b.failed) return 0;
    if (st == XML_STATUS_SUSPENDED) {
      b.suspended = true;
      return 2;
    }
  }
}

// A whole small part (the relationships, the list of sheets): false when it is not there
// or cannot be read.
bool ReadPart(WorkbookBook& b, const std::string& name, XML_StartElementHandler start, void* user) {
  const bool read = OpenPart(b, name, start, nullptr, nullptr, user) && ParseOn(b) == 1 &&
                    unzCloseCurrentFile(b.zip) == UNZ_OK;
  b.partOpen = false;
  ClosePart(b);
  return read;
}

// A part named from another part's folder ("worksheets/sheet1.xml" from xl/workbook.xml,
// "../sharedStrings.xml" from a folder below it).
std::string Resolve(const std::string& from, const std::string& target) {
  if (!target.empty() && target[0] == '/') return target.substr(1);
  std::vector<std::string> path;
  size_t at = 0;
  const std::string whole = from.substr(0, from.rfind('/') + 1) + target;
  while (at <= whole.size()) {
    const size_t slash = std::min(whole.find('/', at), whole.size());
    const std::string part = whole.substr(at, slash - at);
    if (part == "..") {
      if (!path.empty()) path.pop_back();
    } else if (!part.empty() && part != ".") {
      path.push_back(part);
    }
    at = slash + 1;
  }
  std::string out;
  for (const std::string& part : path) out += (out.empty() ? "" : "/") + part;
  return out;
}

std::string RelationshipsOf(const std::string& part) {
  const size_t slash = part.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : part.substr(0, slash + 1);
  return dir + "_rels/" + part.substr(slash == std::string::npos ? 0 : slash + 1) + ".rels";
}

struct RootRelationships {
  std::string workbook;
};

void OnRootRelationship(void* user, const char* name, const char** attributes) {
  auto* r = static_cast<RootRelationships*>(user);
  const char* type = Attribute(attributes, "Type");
  const char* target = Attribute(attributes, "Target");
  if (Local(name) == "Relationship" && type && target && EndsWith(type, "/officeDocument") && r->workbook.empty())
    r->workbook = Resolve("", target);
}

void OnSheet(void* user, const char* name, const char** attributes) {
  auto* b = static_cast<WorkbookBook*>(user);
  if (Local(name) == "workbookPr") {
    const char* from1904 = Attribute(attributes, "date1904");
    b->from1904 = from1904 && (std::strcmp(from1904, "1") == 0 || std::strcmp(from1904, "true") == 0);
  }
  if (Local(name) != "sheet") return;
  const char* sheetName = Attribute(attributes, "name");
  const char* id = Attribute(attributes, "id");
  b->names.push_back(sheetName ? sheetName : "");
  b->ids.push_back(id ? id : "");
}

void OnBookRelationship(void* user, const char* name, const char** attributes) {
  auto* b = static_cast<WorkbookBook*>(user);
  const char* type = Attribute(attributes, "Type");
  const char* target = Attribute(attributes, "Target");
  const char* id = Attribute(attributes, "Id");
  if (Local(name) != "Relationship" || !type || !target || !id) return;
  if (EndsWith(type, "/sharedStrings")) b->stringsPart = Resolve(b->workbookPart, target);
  if (EndsWith(type, "/styles")) b->stylesPart = Resolve(b->workbookPart, target);
  for (size_t i = 0; i < b->ids.size(); ++i)
    if (b->ids[i] == id) b->parts[i] = Resolve(b->workbookPart, target);
}

// The styles: the number format of each cell style (<cellXfs><xf numFmtId>), and the
// workbook's own formats (<numFmt numFmtId formatCode>).
void OnStyleStart(void* user, const char* name, const char** attributes) {
  constexpr size_t kMostStyles = 1 << 16;
  auto* b = static_cast<WorkbookBook*>(user);
  const std::string_view n = Local(name);
  const char* id = Attribute(attributes, "numFmtId");
  if (n == "numFmt" && id) {
    const char* code = Attribute(attributes, "formatCode");
    if (code && (IsDateFormat(code) || IsZerosFormat(code))) b->ownFormats.push_back({std::atoi(id), code});
  } else if (n == "cellXfs") {
    b->inStyles = true;
  } else if (n == "xf" && b->inStyles && b->styleDates.size() < kMostStyles) {
    const int format = id ? std::atoi(id) : 0;
    std::string code = BuiltInDateFormat(format);
    for (const auto& [own, ownCode] : b->ownFormats)
      if (own == format) code = ownCode;
    const bool zeros = IsZerosFormat(code);
    b->styleDates.push_back(zeros ? "" : code);
    b->styleZeros.push_back(zeros ? code : "");
  }
}

void OnStyleEnd(void* user, const char* name) {
  if (Local(name) == "cellXfs") static_cast<WorkbookBook*>(user)->inStyles = false;
}

// The shared strings: <si> holds the text, in <t> or in runs <r><t>, besides phonetic
// readings <rPh> that are no part of it.
void OnStringStart(void* user, const char* name, const char**) {
  auto* b = static_cast<WorkbookBook*>(user);
  const std::string_view n = Local(name);
  if (n == "si") b->text.Clear();
  else if (n == "rPh") ++b->skip;
  else if (n == "t" && b->skip == 0) b->inText = true;
}

void OnStringEnd(void* user, const char* name) {
  auto* b = static_cast<WorkbookBook*>(user);
  const std::string_view n = Local(name);
  if (n == "rPh") --b->skip;
  else if (n == "t") b->inText = false;
  else if (n == "si") {
    DecodeEscapes(b->text.bytes);
    if (!b->shared.Add(b->text)) {
      b->failed = b->scratchFailed = true;
      XML_StopParser(b->parser, XML_FALSE);
    }
  }
}

void OnText(void* user, const char* data, int n) {
  auto* b = static_cast<WorkbookBook*>(user);
  if (b->inText || b->inValue) b->text.Add(data, n, b->cellMost);
}

uint32_t ColumnOf(const char* ref, uint32_t next) {
  if (!ref) return next;
  uint32_t column = 0;
  size_t i = 0;
  for (; ref[i] >= 'A' && ref[i] <= 'Z'; ++i) column = column * 26 + static_cast<uint32_t>(ref[i] - 'A' + 1);
  return i == 0 || column > (1u << 20) ? next : column - 1;
}

CellType TypeOf(const char* t) {
  if (!t || std::strcmp(t, "n") == 0) return CellType::Number;
  if (std::strcmp(t, "s") == 0) return CellType::Shared;
  if (std::strcmp(t, "inlineStr") == 0) return CellType::Inline;
  if (std::strcmp(t, "str") == 0) return CellType::String;
  if (std::strcmp(t, "b") == 0) return CellType::Boolean;
  return CellType::Other;  // an error (#N/A) or a date in ISO form: the text as it stands
}

void OnSheetStart(void* user, const char* name, const char** attributes) {
  auto* b = static_cast<WorkbookBook*>(user);
  const std::string_view n = Local(name);
  if (n == "row") {
    b->count = 0;
    b->moreCells = 0;
    b->nextColumn = 0;
  } else if (n == "c") {
    b->inCell = true;
    b->column = ColumnOf(Attribute(attributes, "r"), b->nextColumn);
    b->type = TypeOf(Attribute(attributes, "t"));
    const char* style = Attribute(attributes, "s");
    b->style = style ? static_cast<size_t>(std::strtoul(style, nullptr, 10)) : 0;
    b->text.Clear();
    b->formula = b->valued = false;
  } else if (b->inCell) {
    if (n == "v") b->inValue = b->valued = true;
    else if (n == "f") b->formula = true;
    else if (n == "is") b->inInline = true;
    else if (n == "rPh") ++b->skip;
    else if (n == "t" && b->inInline && b->skip == 0) b->inText = true;
  }
}

bool IsWholeNumber(std::string_view s) {
  const size_t sign = !s.empty() && s[0] == '-' ? 1 : 0;
  return s.size() > sign && s.find_first_not_of("0123456789", sign) == std::string_view::npos;
}

// A number as the sheet shows it: a whole number as written, anything else as a double
// reads back (the 15 digits a spreadsheet shows).
void NumberText(std::string& s) {
  if (IsWholeNumber(s)) return;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  if (end == s.c_str() || *end != '\0') return;
  char out[40];
  const int n = NumberCellText(v, out, sizeof out);
  if (n > 0) s.assign(out, static_cast<size_t>(n));
}

// The cell's value as the sheet shows it, into b.text. False when it names a shared string
// that is not there (the parser is stopped).
bool ShowValue(WorkbookBook& b) {
  Text& t = b.text;
  switch (b.type) {
    case CellType::Shared: {
      const int64_t i = std::strtoll(t.bytes.c_str(), nullptr, 10);
      bool more = false;
      if (t.bytes.empty() || !b.shared.Get(i, b.work, more)) {
        b.failed = true;
        XML_StopParser(b.parser, XML_FALSE);
        return false;
      }
      t.bytes.swap(b.work);
      t.more = more;
      break;
    }
    case CellType::Inline:
    case CellType::String: DecodeEscapes(t.bytes); break;
    case CellType::Boolean: t.bytes = t.bytes == "1" ? "TRUE" : "FALSE"; break;
    case CellType::Number:
      if (b.style < b.styleDates.size() && !b.styleDates[b.style].empty() && !t.bytes.empty()) {
        const double days = std::strtod(t.bytes.c_str(), nullptr);
        if (FormatDate(days, b.styleDates[b.style], b.from1904, b.work)) {
          t.bytes.swap(b.work);
          break;
        }
      }
      NumberText(t.bytes);
      if (b.style < b.styleZeros.size() && !b.styleZeros[b.style].empty() && IsWholeNumber(t.bytes))
        t.bytes = ShowThroughZeros(t.bytes, b.styleZeros[b.style]);
      break;
    case CellType::Other: break;
  }
  return true;
}

// The cell into the row.
void EndCell(WorkbookBook& b) {
  Text& t = b.text;
  // A formula's value is what the sheet shows; without one, only a spreadsheet that
  // computes it could tell. An empty value of a text formula is the empty text it gave.
  const bool uncomputed =
      b.formula && t.bytes.empty() && !t.more && !(b.type == CellType::String && b.valued);
  if (!uncomputed && !ShowValue(b)) return;
  b.nextColumn = b.column + 1;
  if (t.bytes.empty() && !t.more && !uncomputed) return;
  if (b.count >= b.cellsMost) {
    b.moreCells = 1;
    return;
  }
  if (b.count == b.texts.size()) {
    b.texts.emplace_back();
    b.cells.emplace_back();
  }
  b.texts[b.count].swap(t.bytes);
  b.cells[b.count] = {b.column, nullptr, 0, t.more ? 1 : 0, uncomputed ? 1 : 0};
  ++b.count;
}

void OnSheetEnd(void* user, const char* name) {
  auto* b = static_cast<WorkbookBook*>(user);
  const std::string_view n = Local(name);
  if (n == "v") b->inValue = false;
  else if (n == "t") b->inText = false;
  else if (n == "is") b->inInline = false;
  else if (n == "rPh") --b->skip;
  else if (n == "c" && b->inCell) {
    b->inCell = b->inValue = b->inInline = b->inText = false;
    EndCell(*b);
  } else if (n == "row" && (b->count > 0 || b->moreCells)) {
    b->rowDone = true;
    XML_StopParser(b->parser, XML_TRUE);
  }
}

}  // namespace

WorkbookBook* ReaderOpenBook(const char* path, int stringsFd, int offsetsFd, uint32_t cellMost, uint32_t cellsMost,
                             WorkbookReadStatus* status) {
  auto* b = new (std::nothrow) WorkbookBook;
  if (!b) {
    *status = kBookReadNoMemory;
    return nullptr;
  }
  b->cellMost = cellMost;
  b->cellsMost = cellsMost;
  b->shared.stringFile.fd = stringsFd;
  b->shared.offsetFile.fd = offsetsFd;
  *status = kBookNotWorkbook;
  b->zip = unzOpen64(path);
  RootRelationships root;
  if (b->zip && !ReadPart(*b, "_rels/.rels", OnRootRelationship, &root)) root.workbook.clear();
  b->workbookPart = root.workbook.empty() ? "xl/workbook.xml" : root.workbook;
  if (!b->zip || !ReadPart(*b, b->workbookPart, OnSheet, b) || b->names.empty()) {
    ReaderCloseBook(b);
    return nullptr;
  }
  b->parts.assign(b->names.size(), "");
  ReadPart(*b, RelationshipsOf(b->workbookPart), OnBookRelationship, b);
  // Only the styles a date or zeros in front are shown with matter; a workbook without
  // them shows none.
  if (!b->stylesPart.empty() && OpenPart(*b, b->stylesPart, OnStyleStart, OnStyleEnd, nullptr, b)) {
    if (ParseOn(*b) != 1) {
      b->styleDates.clear();
      b->styleZeros.clear();
    }
    ClosePart(*b);
  }
  b->ownFormats.clear();
  if (!b->stringsPart.empty() && OpenPart(*b, b->stringsPart, OnStringStart, OnStringEnd, OnText, b)) {
    const int read = ParseOn(*b);
    const bool whole = read == 1 && unzCloseCurrentFile(b->zip) == UNZ_OK;
    b->partOpen = false;
    ClosePart(*b);
    if (!whole || !b->shared.Flush()) {
      *status = whole || b->scratchFailed ? kBookScratchFailed : kBookDamaged;
      ReaderCloseBook(b);
      return nullptr;
    }
  }
  *status = kBookReadOk;
  return b;
}

uint32_t ReaderSheetCount(const WorkbookBook* b) { return static_cast<uint32_t>(b->names.size()); }

const char* ReaderSheetName(const WorkbookBook* b, uint32_t i) { return b->names[i].c_str(); }

WorkbookReadStatus ReaderOpenSheet(WorkbookBook* b, uint32_t i) {
  b->inCell = b->inValue = b->inInline = b->inText = b->rowDone = false;
  b->skip = 0;
  b->count = 0;
  if (i >= b->parts.size() || !OpenPart(*b, b->parts[i], OnSheetStart, OnSheetEnd, OnText, b)) return kBookDamaged;
  return kBookReadOk;
}

int ReaderNextRow(WorkbookBook* b, const WorkbookCell** cells, uint32_t* count, int* moreCells,
                  WorkbookReadStatus* status) {
  *status = kBookReadOk;
  if (!b->partOpen) return 0;
  b->rowDone = false;
  const int read = ParseOn(*b);
  if (read == 0 || (read == 1 && unzCloseCurrentFile(b->zip) != UNZ_OK)) {
    if (read == 1) b->partOpen = false;
    *status = kBookDamaged;
    return -1;
  }
  if (read == 1) {
    b->partOpen = false;
    ClosePart(*b);
    return 0;
  }
  for (uint32_t k = 0; k < b->count; ++k) {
    b->cells[k].text = b->texts[k].data();
    b->cells[k].size = static_cast<uint32_t>(b->texts[k].size());
  }
  *cells = b->cells.data();
  *count = b->count;
  *moreCells = b->moreCells;
  return 1;
}

void ReaderCloseBook(WorkbookBook* b) {
  if (!b) return;
  ClosePart(*b);
  if (b->zip) unzClose(b->zip);
  delete b;
}
