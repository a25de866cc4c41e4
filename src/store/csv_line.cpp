#include "store/csv_line.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "platform/sjis.h"
#include "store/data_file.h"
#include "toolkit/blanks.h"

namespace {

void AppendQuoted(std::string_view value, bool utf8, std::string& out) {
  out += '"';
  for (size_t from = 0;;) {
    size_t quote = value.find('"', from);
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

void AppendCsvLine(const CardDef& card, std::string_view record, bool utf8, std::string& out) {
  bool first = true;
  for (int i = 1; i <= card.fieldCount && i <= kMaxFields; ++i) {
    const FieldDef& f = card.field[i];
    if (f.type == kHidden) continue;
    for (int j = 1; j <= Repeats(f); ++j) {
      if (!first) out += ',';
      first = false;
      std::string_view value = TrimTrailingBlanks(FieldValue(card, record, i, j));
      // A number goes bare; one that holds a comma or a quote (typed into a number field
      // through an import) would not read back as one column, so it is quoted like text.
      if (f.type == kText || value.find_first_of(",\"") != std::string_view::npos)
        AppendQuoted(value, utf8, out);
      else
        AppendExportText(value, utf8, out);
    }
  }
  if (card.coProcess == 1) {
    if (!first) out += ',';
    AppendQuoted(TrimBlanks(CoProcessArea(card, record)), utf8, out);
  }
  out += "\r\n";
}
