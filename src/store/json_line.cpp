/*
 * Turns a card's record into one line of JSON: JsonLineKeys prepares the keys once, and
 * AppendJsonLine pairs them with the record's values by position, so the keys must come from the
 * same card definition.
 */
#include "store/json_line.h"

#include "platform/json_text.h"
#include "platform/sjis.h"
#include "toolkit/blanks.h"
#include "store/csv_line.h"

namespace {

// Whole numbers up to this many digits are exact in the doubles of JavaScript and jq.
constexpr size_t kExactDigits = 15;

}  // namespace

bool IsJsonWholeNumber(std::string_view value) {
  if (!value.empty() && value.front() == '-') value.remove_prefix(1);
  // The sign is already off, so a lone "-" fails here as empty and the digit limit doesn't count
  // it; "0" passes, "007" doesn't.
  if (value.empty() || value.size() > kExactDigits || (value.front() == '0' && value.size() > 1)) return false;
  for (char c : value)
    if (c < '0' || c > '9') return false;
  return true;
}

std::vector<std::string> JsonLineKeys(const CardDef& card) {
  std::vector<std::string> keys;
  for (const std::string& title : CsvColumnNames(card)) {
    std::string key;
    AppendJsonString(key, SjisToUtf8(title));
    keys.push_back(key + ':');
  }
  return keys;
}

void AppendJsonLine(const CardDef& card, const std::vector<std::string>& keys, std::string_view record,
                    std::string& out) {
  size_t column = 0;
  out += '{';
  ForEachExportValue(card, record, [&](ColumnKind kind, std::string_view value) {
    if (column > 0) out += ',';
    if (column < keys.size()) out += keys[column];
    // Counted before the number branch, which returns early; otherwise the next value would get
    // this key again.
    ++column;
    if (kind == ColumnKind::Number) {
      value = TrimBlanks(value);
      // "-0" is a whole number JSON would read back as 0.
      if (IsJsonWholeNumber(value) && value != "-0") {
        out.append(value);
        return;
      }
    }
    // A number field that fell through arrives here already trimmed.
    AppendSjisAsJsonString(out, value);
  });
  out += "}\n";
}
