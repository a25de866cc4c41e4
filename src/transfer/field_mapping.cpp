#include "transfer/field_mapping.h"

#include <algorithm>
#include <cstring>

#include "platform/sjis.h"
#include "store/data_file.h"
#include "toolkit/edit_line.h"

namespace {

// The names of a card's fields, trimmed, each made unique by trailing blanks in field
// order (invisible on screen, but they keep namesakes apart).
std::array<std::string, kMaxFields + 1> UniqueNames(const CardDef& card) {
  std::array<std::string, kMaxFields + 1> names;
  for (int i = 1; i <= kMaxFields; ++i) names[i] = Trim(card.field[i].name);
  for (int i = 2; i <= kMaxFields; ++i) {
    if (names[i].empty()) continue;
    for (int j = 1; j < i; ++j) {
      if (names[j] == names[i]) {
        names[i] += ' ';
        j = 0;  // compared again from field 1
      }
    }
  }
  return names;
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The values of a field joined into one text for the re-flow: a single value as stored,
// several without their trailing blanks and one blank between them.
std::string ReflowText(const CardDef& card, std::string_view record, int i) {
  const FieldDef& f = card.field[i];
  if (f.repeat < 2) return std::string(FieldValue(card, record, i, 1));
  std::string text;
  for (int r = 1; r <= f.repeat; ++r) {
    if (r > 1) text += ' ';
    std::string_view v = FieldValue(card, record, i, r);
    while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
    text.append(v);
  }
  return text;
}

void Reflow(const CardDef& target, std::string& record, int j, std::string text, int wrapPosition) {
  const FieldDef& f = target.field[j];
  const int width = f.length;
  if (width <= 0) return;
  const int slots = Repeats(f);
  int start = wrapPosition > 0 && wrapPosition < width ? wrapPosition : width * 2 / 3;
  if (start < 1) start = 1;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  for (int s = 1; s <= slots; ++s) {
    // A text that fits is taken whole, its leading blanks too (a number stays right-
    // aligned); a longer one is cut without them, so that the cut measures what it takes.
    if (static_cast<int>(text.size()) <= width) {
      SetFieldValue(target, record, j, s, text);
      return;
    }
    size_t lead = 0;
    while (lead < text.size() && text[lead] == ' ') ++lead;
    text.erase(0, lead);
    const int cut = FindBreak(text, start, width);
    SetFieldValue(target, record, j, s, std::string_view(text).substr(0, static_cast<size_t>(cut)));
    text.erase(0, static_cast<size_t>(cut));
    lead = 0;
    while (lead < text.size() && text[lead] == ' ') ++lead;
    text.erase(0, lead);
    if (TrimBlanks(text).empty()) return;
  }
}

}  // namespace

FieldMapping BuildFieldMapping(const CardDef& source, const CardDef& target) {
  FieldMapping m;
  const auto from = UniqueNames(source);
  const auto to = UniqueNames(target);
  for (int i = 1; i <= kMaxFields; ++i) {
    if (i > 1 && from[i].empty()) break;
    if (source.field[i].type == kHidden || from[i].empty()) continue;
    for (int j = 1; j <= kMaxFields; ++j) {
      if (to[j] == from[i]) {
        m.target[i] = j;
        break;
      }
    }
  }
  return m;
}

void BuildTargetRecord(const FieldMapping& mapping, const CardDef& source, std::string_view sourceRecord,
                       const CardDef& target, std::string& targetRecord, int wrapPosition) {
  const size_t length = static_cast<size_t>(std::clamp(target.recordLength, 0, kMaxRecordLength));
  if (targetRecord.size() < length) targetRecord.resize(length, ' ');
  std::memset(targetRecord.data(), ' ', length);
  for (int i = 1; i <= kMaxFields; ++i) {
    const int j = mapping.target[i];
    if (j < 1 || j > kMaxFields) continue;
    const int values = Repeats(source.field[i]);
    if (values == Repeats(target.field[j])) {
      for (int r = 1; r <= values; ++r) SetFieldValue(target, targetRecord, j, r, FieldValue(source, sourceRecord, i, r));
    } else {
      Reflow(target, targetRecord, j, ReflowText(source, sourceRecord, i), wrapPosition);
    }
  }
}
