/*
 * Turns a card's column titles and records into lines of comma- or tab-separated text, appended to
 * the caller's string. Titles come from CsvColumnNames and values from ForEachExportValue; both
 * walk the fields in the same order and skip hidden ones, so each title stands over its value.
 * Titles and values reach the output through AppendExportText, where the encoding is applied,
 * while separators, quotes and line ends are added directly as ASCII.
 */
#include "store/csv_line.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "platform/sjis.h"

namespace {

void AppendQuoted(std::string_view value, bool utf8, std::string& out) {
  out += '"';
  for (size_t from = 0;;) {
    size_t quote = value.find('"', from);
    // The piece ends with the quote it found and a second one follows, so a"b goes out as "a""b".
    // Cutting here splits no character: 0x22 is never a Shift-JIS trail byte.
    AppendExportText(value.substr(from, quote == std::string_view::npos ? quote : quote - from + 1), utf8, out);
    if (quote == std::string_view::npos) break;
    out += '"';
    from = quote + 1;
  }
  out += '"';
}

}  // namespace

void AppendExportText(std::string_view sjis, bool utf8, std::string& out) {
  if (utf8) AppendSjisAsUtf8(out, sjis);
  else out.append(sjis);
}

std::string CsvFileName(int card) { return "CTBL" + std::to_string(card) + ".CSV"; }

bool CsvExportsUtf8() {
  const char* setting = std::getenv("TOMOSU_CSV_ENCODING");
  return setting && (strcasecmp(setting, "UTF-8") == 0 || strcasecmp(setting, "UTF8") == 0);
}

bool CsvExportsHeader() {
  const char* setting = std::getenv("TOMOSU_CSV_HEADER");
  return setting && std::strcmp(setting, "1") == 0;
}

std::vector<std::string> CsvColumnNames(const CardDef& card) {
  std::vector<std::string> names;
  // A catalogue record holds the field count as two digits, so a damaged one can exceed the table;
  // the second bound stops there.
  for (int i = 1; i <= card.fieldCount && i <= kMaxFields; ++i) {
    const FieldDef& f = card.field[i];
    if (f.type == kHidden) continue;
    const std::string name(TrimBlanks(f.name));
    if (Repeats(f) == 1) {
      names.push_back(name);
      continue;
    }
    for (int j = 1; j <= Repeats(f); ++j) names.push_back(name + std::to_string(j));
  }
  if (card.coProcess == 1) names.push_back(Sjis("コプロセス"));
  return names;
}

void AppendCsvHeader(const CardDef& card, bool utf8, std::string& out) {
  bool first = true;
  for (const std::string& title : CsvColumnNames(card)) {
    if (!first) out += ',';
    first = false;
    AppendQuoted(title, utf8, out);
  }
  out += "\r\n";
}

void AppendCsvLine(const CardDef& card, std::string_view record, bool utf8, std::string& out, bool trim) {
  // Tells the first column by position, not by text already written: an empty first value still
  // gets its separator after it.
  bool first = true;
  ForEachExportValue(card, record, [&](ColumnKind kind, std::string_view value) {
    if (!first) out += ',';
    first = false;
    // A number goes bare; one that holds a comma or a quote (typed into a number field
    // through an import) would not read back as one column, so it is quoted like text.
    if (kind != ColumnKind::Number || value.find_first_of(",\"") != std::string_view::npos)
      AppendQuoted(value, utf8, out);
    else
      AppendExportText(trim ? TrimBlanks(value) : value, utf8, out);
  });
  out += "\r\n";
}

namespace {

void AppendTsvValue(std::string_view value, bool utf8, std::string& out) {
  if (value.find_first_of("\t\"\r\n") != std::string_view::npos) AppendQuoted(value, utf8, out);
  else AppendExportText(value, utf8, out);
}

}  // namespace

void AppendTsvHeader(const CardDef& card, bool utf8, std::string& out) {
  bool first = true;
  for (const std::string& title : CsvColumnNames(card)) {
    if (!first) out += '\t';
    first = false;
    AppendTsvValue(title, utf8, out);
  }
  out += '\n';
}

void AppendTsvLine(const CardDef& card, std::string_view record, bool utf8, std::string& out, bool trim) {
  bool first = true;
  ForEachExportValue(card, record, [&](ColumnKind kind, std::string_view value) {
    if (!first) out += '\t';
    first = false;
    // Leading blanks of a text value are data and stay; a number is trimmed before the test for
    // quoting.
    AppendTsvValue(trim && kind == ColumnKind::Number ? TrimBlanks(value) : value, utf8, out);
  });
  out += '\n';
}
