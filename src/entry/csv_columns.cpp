/*
 * Builds the titles in one pass over the fields, numbered from 1, stopping at kMaxFields should
 * fieldCount claim more.
 */
#include "entry/csv_columns.h"

#include "platform/sjis.h"
#include "toolkit/blanks.h"

std::vector<std::string> CsvColumnNames(const CardDef& card) {
  std::vector<std::string> names;
  for (int i = 1; i <= card.fieldCount && i <= kMaxFields; ++i) {
    const FieldDef& f = card.field[i];
    // A hidden field leaves no gap, so a title's position can differ from its field number.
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
