#include "entry/jsonl_rows.h"

#include <simdjson.h>

#include <algorithm>

#include "platform/error_codes.h"

namespace {

// The DOM parser: the library picks the fastest kernel for the processor it runs on.
namespace json = simdjson::dom;

struct JsonLines final : RowReader {
  JsonLines(ImportInput& input, std::vector<std::string> cardTitles) : in(input), card(std::move(cardTitles)) {
    shortRowsLose = false;  // a key an object lacks is a value it does not give
  }
  RowStatus Next(ImportRow& row, int& code) override;

  ImportInput& in;
  std::vector<std::string> card;    // the card's column titles
  std::vector<std::string> titles;  // the columns of the rows, once the first object is read
  json::parser parser;
  std::string line;   // the line being read, with the room the parser reads beyond it
  int64_t number = 0;  // of the line being read
  bool started = false;
  ImportRow first;    // the values of the first object, given after the titles
  bool firstWaiting = false;
};

constexpr std::string_view kBlanks = " \t\r\n";

// The next line that is not blank into `line`; false at the end of the input or after a
// failed read (code).
bool NextLine(JsonLines& r, int& code) {
  for (;;) {
    size_t end = r.in.buffer.find('\n', r.in.at);
    if (end == std::string::npos || end >= r.in.ready) {
      if (!r.in.atEnd) {
        code = MoreImportInput(r.in);
        if (code != kOk) return false;
        continue;
      }
      if (r.in.at >= r.in.ready) return false;
      end = r.in.ready;  // the last line, without its LF
    }
    const std::string_view text(r.in.buffer.data() + r.in.at, end - r.in.at);
    r.in.at = std::min(end + 1, r.in.ready);
    ++r.number;
    if (text.find_first_not_of(kBlanks) == std::string_view::npos) continue;
    r.line.reserve(text.size() + simdjson::SIMDJSON_PADDING);
    r.line.assign(text);
    return true;
  }
}

// A value as the text of a cell.
void TakeValue(json::element value, ImportCell& cell) {
  switch (value.type()) {
    case json::element_type::STRING: AppendToCell(cell, value.get_string().value_unsafe()); break;
    case json::element_type::INT64: AppendToCell(cell, std::to_string(value.get_int64().value_unsafe())); break;
    case json::element_type::UINT64: AppendToCell(cell, std::to_string(value.get_uint64().value_unsafe())); break;
    case json::element_type::BOOL: AppendToCell(cell, value.get_bool().value_unsafe() ? "true" : "false"); break;
    case json::element_type::NULL_VALUE: break;
    case json::element_type::DOUBLE:
    case json::element_type::ARRAY:
    case json::element_type::OBJECT: AppendToCell(cell, simdjson::minify(value)); break;
  }
}

// The object of the line: each key and its value. False when the line is no object.
template <class Each>
bool ReadObject(JsonLines& r, Each&& each) {
  json::element doc;
  json::object object;
  if (r.parser.parse(r.line.data(), r.line.size(), false).get(doc) || doc.get_object().get(object)) return false;
  for (const json::key_value_pair field : object) each(field.key, field.value);
  return true;
}

RowStatus Damaged(JsonLines& r, int& code) {
  code = kOk;
  r.damage = "line " + std::to_string(r.number) + " is no JSON object";
  return RowStatus::Failed;
}

// The titles: the first object's keys, then the card's titles it lacks. Its values wait in
// `first`.
RowStatus Start(JsonLines& r, ImportRow& row, int& code) {
  r.started = true;
  if (!NextLine(r, code)) return code == kOk ? RowStatus::End : RowStatus::Failed;
  r.first.Clear();
  const bool ok = ReadObject(r, [&](std::string_view key, json::element value) {
    r.titles.emplace_back(key);
    TakeValue(value, r.first.Add());
  });
  if (!ok) return Damaged(r, code);
  for (const std::string& t : r.card)
    if (std::find(r.titles.begin(), r.titles.end(), t) == r.titles.end()) r.titles.push_back(t);
  for (const std::string& t : r.titles) AppendToCell(row.Add(), t);
  row.titles = row.utf8 = true;
  r.first.utf8 = true;
  r.firstWaiting = true;
  return RowStatus::Row;
}

RowStatus JsonLines::Next(ImportRow& row, int& code) {
  row.Clear();
  if (!started) return Start(*this, row, code);
  if (firstWaiting) {
    firstWaiting = false;
    std::swap(row, first);
    return RowStatus::Row;
  }
  if (!NextLine(*this, code)) return code == kOk ? RowStatus::End : RowStatus::Failed;
  for (size_t k = 0; k < titles.size(); ++k) row.Add();
  row.utf8 = true;
  size_t next = 0;  // where the key is looked for first: objects mostly keep one order
  const bool ok = ReadObject(*this, [&](std::string_view key, json::element value) {
    size_t k = next < titles.size() && titles[next] == key ? next : 0;
    while (k < titles.size() && titles[k] != key) ++k;
    next = k + 1;
    if (k == titles.size()) {
      TakeValue(value, row.Add());
      return;
    }
    row.cells[k].text.clear();
    row.cells[k].more = false;
    TakeValue(value, row.cells[k]);
  });
  if (!ok) return Damaged(*this, code);
  return RowStatus::Row;
}

}  // namespace

std::unique_ptr<RowReader> OpenJsonLines(ImportInput& input, std::vector<std::string> titles) {
  return std::make_unique<JsonLines>(input, std::move(titles));
}

bool LooksLikeJsonLines(std::string_view start) {
  const size_t at = start.find_first_not_of(kBlanks);
  return at != std::string_view::npos && start[at] == '{';
}
