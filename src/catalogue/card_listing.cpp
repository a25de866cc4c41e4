#include "catalogue/card_listing.h"

#include <algorithm>

#include "errors/errors.h"
#include "platform/json_text.h"
#include "platform/sjis.h"
#include "store/data_file.h"
#include "store/record_scan.h"

namespace {

// The cells a text takes on the terminal: a double-byte character two, as on the screens.
size_t Width(const std::string& utf8) {
  std::string sjis;
  return Utf8ToSjis(utf8, sjis) ? sjis.size() : utf8.size();
}

// Rows of cells in columns two blanks apart, each as wide as its widest cell; the columns
// marked 'r' in `align` are right-aligned (numbers), the others left-aligned. The last
// column carries no trailing blanks.
std::string Aligned(const std::vector<std::vector<std::string>>& rows, const std::string& align) {
  std::vector<size_t> widths(align.size(), 0);
  for (const auto& row : rows)
    for (size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], Width(row[c]));
  std::string out;
  for (const auto& row : rows) {
    std::string line;
    for (size_t c = 0; c < row.size(); ++c) {
      const std::string pad(widths[c] - Width(row[c]), ' ');
      if (c > 0) line += "  ";
      line += align[c] == 'r' ? pad + row[c] : row[c] + pad;
    }
    out += TrimRight(line) + '\n';
  }
  return out;
}

const char* TypeName(int type) {
  switch (type) {
    case kText: return "text";
    case kNumber: return "number";
    case kHidden: return "hidden";
  }
  return "unknown";
}

int64_t LiveRecords(Ui& ui, CardData& data) {
  int64_t live = 0;
  RecordScan scan;
  std::string_view record;
  while (NextRecord(ui, data, scan, record))
    if (!IsDeletedRecord(record) && !IsBlankRecord(record)) ++live;
  return live;
}

void Member(std::string& out, const char* key, const std::string& text) {
  out += ",\"";
  out += key;
  out += "\":";
  AppendJsonString(out, text);
}

void Member(std::string& out, const char* key, int64_t n) {
  out += ",\"";
  out += key;
  out += "\":";
  out += std::to_string(n);
}

// One JSON array, an element a line, so that a person can read it too.
std::string JsonArray(const std::vector<std::string>& elements) {
  std::string out = "[";
  for (size_t i = 0; i < elements.size(); ++i) out += (i == 0 ? "\n" : ",\n") + elements[i];
  return out + "\n]\n";
}

}  // namespace

bool ListCards(Ui& ui, Catalogue& catalogue, bool live, std::vector<CardEntry>& cards) {
  cards.clear();
  const int stored = CatalogueRecordCount(ui, catalogue);
  for (int n = 1; n <= kMaxCards && n <= stored; ++n) {
    if (Trim(ui.env.cardName[n]).empty()) continue;
    CardDef card;
    ClearErrorFlag(ui);
    if (!CatalogueReadOther(ui, catalogue, n, card) || ErrorFlagSet(ui)) continue;
    CardEntry e;
    e.slot = n;
    e.name = SjisToUtf8(Trim(ui.env.cardName[n]));
    e.dataFile = SjisToUtf8(Trim(card.dataFile));
    e.fields = card.fieldCount;
    CardData data;
    ClearErrorFlag(ui);
    e.usable = !Trim(card.dataFile).empty() && OpenDataFileToRead(ui, data, card);
    // A card that cannot be opened (its data file a folder, behind a link out of the
    // directory) is listed without counts; only a failure to read an open one ends the list.
    if (!e.usable) ClearErrorFlag(ui);
    if (e.usable) {
      e.recordSlots = data.length / data.recordLength;
      if (live) e.live = LiveRecords(ui, data);
      CloseDataFile(data);
    }
    cards.push_back(e);
    if (ErrorFlagSet(ui)) return false;
  }
  ClearErrorFlag(ui);
  return true;
}

std::string CardListText(const std::vector<CardEntry>& cards, bool live) {
  std::vector<std::vector<std::string>> rows = {{"slot", "name", "data file", "slots", "fields"}};
  if (live) rows[0].push_back("live");
  for (const CardEntry& e : cards) {
    rows.push_back({std::to_string(e.slot), e.name, e.dataFile, e.usable ? std::to_string(e.recordSlots) : "-",
                    std::to_string(e.fields)});
    if (live) rows.back().push_back(e.usable ? std::to_string(e.live) : "-");
  }
  return Aligned(rows, live ? "rllrrr" : "rllrr");
}

std::string CardListJson(const std::vector<CardEntry>& cards, bool live) {
  std::vector<std::string> elements;
  for (const CardEntry& e : cards) {
    std::string o = "{\"slot\":" + std::to_string(e.slot);
    Member(o, "name", e.name);
    Member(o, "data_file", e.dataFile);
    // A card the jobs cannot work with has no count to give.
    o += e.usable ? ",\"record_slots\":" + std::to_string(e.recordSlots) : ",\"record_slots\":null";
    Member(o, "fields", e.fields);
    if (live) o += e.usable ? ",\"live\":" + std::to_string(e.live) : ",\"live\":null";
    elements.push_back(o + "}");
  }
  return JsonArray(elements);
}

std::string FieldListText(const CardDef& card) {
  std::vector<std::vector<std::string>> rows = {{"no", "name", "type", "length", "repeat", "page"}};
  for (int i = 1; i <= card.fieldCount && i <= kMaxFields; ++i) {
    const FieldDef& f = card.field[i];
    rows.push_back({std::to_string(i), SjisToUtf8(Trim(f.name)), TypeName(f.type), std::to_string(f.length),
                    std::to_string(Repeats(f)), f.page == 0 ? "all" : std::to_string(f.page)});
  }
  return Aligned(rows, "rllrrr");
}

std::string FieldListJson(const CardDef& card) {
  std::vector<std::string> elements;
  for (int i = 1; i <= card.fieldCount && i <= kMaxFields; ++i) {
    const FieldDef& f = card.field[i];
    std::string o = "{\"number\":" + std::to_string(i);
    Member(o, "name", SjisToUtf8(Trim(f.name)));
    Member(o, "type", TypeName(f.type));
    Member(o, "length", f.length);
    Member(o, "repeat", Repeats(f));
    Member(o, "page", f.page);
    elements.push_back(o + "}");
  }
  return JsonArray(elements);
}
