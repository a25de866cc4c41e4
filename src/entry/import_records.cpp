#include "entry/import_records.h"

#include <algorithm>
#include <cstring>

#include "platform/sjis.h"
#include "store/csv_line.h"
#include "store/number_value.h"
#include "toolkit/blanks.h"

namespace {

constexpr int kCoProcessLength = 50;
const std::string kGeta = "\x81\xac";  // 〓

// What a value holds besides what it stores as read: line breaks, and NUL, which no text of
// a card holds (its CSV export would be refused as a binary file).
bool HasBreakOrNul(std::string_view s) {
  return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool AllAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// A cell's text in Shift-JIS into `out`; the characters that have no Shift-JIS form
// become "〓" and are counted in `replaced`.
void ToSjis(std::string_view text, bool utf8, std::string& out, int64_t& replaced) {
  out.clear();
  if (!utf8 || AllAscii(text)) {
    out.append(text);
    return;
  }
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    if (!CodePointToSjis(NextCodePoint(text, i), out)) {
      out += kGeta;
      ++replaced;
    }
  }
}

// Line breaks inside a value (a cell of a spreadsheet written with Alt+Enter) become
// blanks: a record has no room for lines. CR LF is one line break.
int64_t BlankLineBreaks(std::string& s) {
  int64_t n = 0;
  size_t out = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' || s[i] == '\n') {
      if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
      s[out++] = ' ';
      ++n;
    } else {
      s[out++] = s[i];
    }
  }
  s.resize(out);
  return n;
}

// Each NUL in `s` becomes "〓", as a character the card cannot hold.
int64_t ReplaceNuls(std::string& s) {
  size_t at = s.find('\0');
  if (at == std::string::npos) return 0;
  int64_t n = 0;
  for (; at != std::string::npos; at = s.find('\0', at + kGeta.size())) {
    s.replace(at, 1, kGeta);
    ++n;
  }
  return n;
}

// Copies a text into a place of the record, cut at a whole character, the rest blank.
// True when what was cut off holds more than blanks.
bool PutText(char* place, size_t room, std::string_view text) {
  size_t n = 0;
  while (n < text.size()) {
    const size_t len = CharLength(text, n);
    if (n + len > room) break;
    n += len;
  }
  std::memcpy(place, text.data(), n);
  std::memset(place + n, ' ', room - n);
  return TrimTrailingBlanks(text.substr(n)).size() > 0;
}

std::vector<ImportPlace> PlacesOf(const CardDef& card) {
  std::vector<ImportPlace> places;
  const int64_t size = card.recordLength;
  for (int i = 1; i <= card.fieldCount && i <= kMaxFields; ++i) {
    const FieldDef& f = card.field[i];
    if (f.type == kHidden) continue;
    for (int j = 1; j <= Repeats(f); ++j) {
      ImportPlace p;
      p.field = i;
      p.number = f.type == kNumber;
      const int64_t start = static_cast<int64_t>(f.position) - 1 + static_cast<int64_t>(j - 1) * f.length;
      if (f.position >= 1 && f.length > 0 && start < size) {
        p.offset = static_cast<int>(start);
        p.length = static_cast<int>(std::min<int64_t>(f.length, size - start));
      }
      places.push_back(p);
    }
  }
  if (card.coProcess == 1) {
    ImportPlace p;
    if (card.recordLength >= kCoProcessLength) {
      p.offset = card.recordLength - kCoProcessLength;
      p.length = kCoProcessLength;
    }
    places.push_back(p);
  }
  return places;
}

void StoreValue(ImportColumns& c, const ImportPlace& p, const ImportCell& cell, bool utf8, std::string& record,
                ImportCounts& counts) {
  if (p.length == 0) return;
  auto& lost = counts.byField;
  if (cell.uncomputed) {
    ++lost[kLossFormula][static_cast<size_t>(p.field)];
    return;
  }
  std::string_view text = cell.text;
  if (utf8 || HasBreakOrNul(text)) {
    ToSjis(text, utf8, c.work, lost[kLossReplaced][static_cast<size_t>(p.field)]);
    lost[kLossLineBreak][static_cast<size_t>(p.field)] += BlankLineBreaks(c.work);
    lost[kLossReplaced][static_cast<size_t>(p.field)] += ReplaceNuls(c.work);
    text = c.work;
  }
  char* place = record.data() + p.offset;
  const size_t room = static_cast<size_t>(p.length);
  if (!p.number) {
    if (PutText(place, room, text) || cell.more) ++lost[kLossCut][static_cast<size_t>(p.field)];
    return;
  }
  // Numbers stand right-aligned, as record entry stores them, so that they sort, search by
  // range and join like typed ones, whatever blanks the file put around them.
  text = TrimBlanks(text);
  if (text.empty() && !cell.more) return;
  if (!IsNumberText(text) || cell.more) {
    MarkNumber(place, room);
    ++lost[cell.more && IsNumberText(text) ? kLossTooLong : kLossNotNumber][static_cast<size_t>(p.field)];
    return;
  }
  if (!PutNumber(place, room, text)) ++lost[kLossTooLong][static_cast<size_t>(p.field)];
}

// A formula without its value had one in the spreadsheet: dropped, it is counted.
bool CellIsEmpty(const ImportCell& cell) { return !cell.more && !cell.uncomputed && TrimBlanks(cell.text).empty(); }

// A cell's text as a title: Shift-JIS, without blanks around it.
std::string TitleOf(const ImportCell& cell, bool utf8) {
  std::string out;
  int64_t ignored = 0;
  ToSjis(TrimBlanks(cell.text), utf8, out, ignored);
  return out;
}

// A first row is the titles when one of its cells is the title of a column of the card: a
// record whose value is the very name of a field is all but unheard of, and a title renamed
// or added in a spreadsheet must be refused by its name, not stored as a record.
bool IsTitles(const ImportColumns& c, const std::vector<std::string>& cells) {
  for (const std::string& t : cells)
    if (!t.empty() && std::find(c.titles.begin(), c.titles.end(), t) != c.titles.end()) return true;
  return false;
}

RowUse TakeTitles(ImportColumns& c, const std::vector<std::string>& cells, Refusal& refusal) {
  c.titled = true;
  c.header = cells;
  c.toPlace.assign(cells.size(), -1);
  std::vector<bool> taken(c.titles.size(), false);
  std::string unknown;
  for (size_t k = 0; k < cells.size(); ++k) {
    if (cells[k].empty()) continue;  // a column without a title: its values are dropped
    auto at = std::find(c.titles.begin(), c.titles.end(), cells[k]);
    if (at == c.titles.end()) {
      if (!unknown.empty()) unknown += ", ";
      unknown += cells[k];
      continue;
    }
    // Two fields of one name give two columns of one title: each takes the next of them.
    while (at != c.titles.end() && taken[static_cast<size_t>(at - c.titles.begin())])
      at = std::find(at + 1, c.titles.end(), cells[k]);
    if (at == c.titles.end()) {
      c.names = cells[k];
      refusal = Refusal::RepeatedTitle;
      return RowUse::Refused;
    }
    const size_t place = static_cast<size_t>(at - c.titles.begin());
    taken[place] = true;
    c.toPlace[k] = static_cast<int>(place);
  }
  if (!unknown.empty() && !c.dropExtra) {
    c.names = unknown;
    refusal = Refusal::UnknownTitles;
    return RowUse::Refused;
  }
  return RowUse::None;
}

}  // namespace

int64_t LossesOf(const ImportCounts& counts, LossKind kind) {
  int64_t n = 0;
  for (int64_t v : counts.byField[static_cast<size_t>(kind)]) n += v;
  return n;
}

int64_t Losses(const ImportCounts& counts) {
  int64_t n = counts.extra + counts.shortRows;
  for (int k = 0; k < kLossKinds; ++k) n += LossesOf(counts, static_cast<LossKind>(k));
  return n;
}

void StartImportColumns(ImportColumns& c, const CardDef& card, bool dropExtra) {
  c = ImportColumns{};
  c.card = &card;
  c.places = PlacesOf(card);
  c.titles = CsvColumnNames(card);
  c.dropExtra = dropExtra;
}

RowUse UseRow(ImportColumns& c, const ImportRow& row, bool shortRowsLose, std::string& record,
              ImportCounts& counts, Refusal& refusal) {
  refusal = Refusal::None;
  const bool first = c.first;
  c.first = false;
  if (first || row.titles || (row.newSheet && c.titled)) {
    std::vector<std::string> cells;
    cells.reserve(row.count);
    for (size_t k = 0; k < row.count; ++k) cells.push_back(TitleOf(row.cells[k], row.utf8));
    while (!cells.empty() && cells.back().empty()) cells.pop_back();
    // A further sheet starts with the titles again.
    if (row.newSheet && !row.titles && cells == c.header) return RowUse::None;
    if (row.titles || (first && IsTitles(c, cells))) return TakeTitles(c, cells, refusal);
  }
  const size_t length = static_cast<size_t>(std::min<int64_t>(c.card->recordLength, static_cast<int64_t>(record.size())));
  std::memset(record.data(), ' ', length);
  const size_t columns = c.titled ? c.toPlace.size() : c.places.size();
  for (size_t k = 0; k < row.count; ++k) {
    const int place = c.titled ? (k < c.toPlace.size() ? c.toPlace[k] : -1)
                               : (k < c.places.size() ? static_cast<int>(k) : -1);
    if (place < 0) {
      if (!CellIsEmpty(row.cells[k])) ++counts.extra;
      continue;
    }
    StoreValue(c, c.places[static_cast<size_t>(place)], row.cells[k], row.utf8, record, counts);
  }
  if (row.moreCells) ++counts.extra;
  // A row of nothing but blanks would only be an empty record, which no scan shows.
  if (TrimTrailingBlanks(std::string_view(record.data(), length)).empty()) return RowUse::None;
  if (shortRowsLose && row.count < columns) ++counts.shortRows;
  ++counts.records;
  return RowUse::Record;
}
