/*
 * Turns a spreadsheet's day count into the text its number format shows, and tells which formats
 * show a date at all. Tokens cuts the first section of a format code into tokens through
 * Tokenizer, then settles which m mean minutes. IsDateFormat only looks at the kinds of those
 * tokens, while FormatDate splits the number into a Moment and has Show append the text of each
 * token in order. The codes from BuiltInDateFormat use the same syntax, so they can take the same
 * path.
 */
#include "output/xlsx_module/sheet_dates.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

enum class Part { Text, Year, Month, Minute, Day, Hour, Second, AmPm, EraName, EraYear, Hours, Minutes, Seconds };

struct Token {
  Part part;
  int n = 0;         // how many letters (yy or yyyy ...)
  std::string text;  // a text as it stands
};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

struct Tokenizer {
  std::string_view code;
  size_t i = 0;
  std::vector<Token> out;

  void Text(std::string_view t) {
    if (out.empty() || out.back().part != Part::Text) out.push_back({Part::Text, 0, ""});
    out.back().text.append(t);
  }
  // The end of a quoted text or a [...] part that starts at i.
  size_t EndOf(char close) const {
    const size_t end = code.find(close, i + 1);
    // An unclosed part runs to the end of the code, so callers cap end + 1 at its size.
    return end == std::string_view::npos ? code.size() : end;
  }
  // A [...] part: a locale, a colour, a condition show nothing; [h], [mm], [ss] are
  // elapsed time.
  void Bracket() {
    const size_t end = EndOf(']');
    const std::string_view inside = code.substr(i + 1, end - i - 1);
    // Elapsed time is a run of one repeated letter: [hh] gives Hours with n 2. [Red] mixes letters
    // and adds no token, so its d is not taken for a day.
    if (!inside.empty() && inside.find_first_not_of(inside[0]) == std::string_view::npos) {
      const char u = Lower(inside[0]);
      const int n = static_cast<int>(inside.size());
      if (u == 'h') out.push_back({Part::Hours, n, ""});
      if (u == 'm') out.push_back({Part::Minutes, n, ""});
      if (u == 's') out.push_back({Part::Seconds, n, ""});
    }
    i = std::min(end + 1, code.size());
  }
  // What a letter stands for (Text for none).
  static Part PartOf(char l) {
    switch (l) {
      case 'y': return Part::Year;
      case 'm': return Part::Month;
      case 'd': return Part::Day;
      case 'h': return Part::Hour;
      case 's': return Part::Second;
      case 'g': return Part::EraName;
      case 'e': return Part::EraYear;
      default: return Part::Text;
    }
  }
  void Next() {
    const char c = code[i];
    if (c == '"') {
      const size_t end = EndOf('"');
      Text(code.substr(i + 1, end - i - 1));
      i = std::min(end + 1, code.size());
    } else if (c == '\\' && i + 1 < code.size()) {
      Text(code.substr(i + 1, 1));
      i += 2;
    } else if (c == '_' || c == '*') {
      if (c == '_') Text(" ");
      // The character after _ or * goes with it. At the end of the code i may pass the size, which
      // is why the loop in Tokens tests with < and not !=.
      i += 2;
    } else if (c == '[') {
      Bracket();
    } else if (code.substr(i, 5) == "AM/PM" || code.substr(i, 5) == "am/pm") {
      // Tested before the single letters, or the M would become a month.
      out.push_back({Part::AmPm, 2, ""});
      i += 5;
    } else if (code.substr(i, 3) == "A/P" || code.substr(i, 3) == "a/p") {
      out.push_back({Part::AmPm, 1, ""});
      i += 3;
    } else if (const Part part = PartOf(Lower(c)); part != Part::Text) {
      size_t k = i;
      while (k < code.size() && Lower(code[k]) == Lower(c)) ++k;
      out.push_back({part, static_cast<int>(k - i), ""});
      i = k;
    } else {
      Text(code.substr(i, 1));
      ++i;
    }
  }
};

// The part of the nearest token that is no text, before (step -1) or after (+1) token i.
Part Neighbour(const std::vector<Token>& tokens, size_t i, int step) {
  // Cast to size_t, step -1 wraps round: a step back from token 0 lands far beyond tokens.size()
  // and ends the loop, so one test serves both directions.
  for (size_t k = i + static_cast<size_t>(step); k < tokens.size(); k += static_cast<size_t>(step))
    if (tokens[k].part != Part::Text) return tokens[k].part;
  return Part::Text;
}

// The tokens of a format's first section (the one for numbers of zero and more).
std::vector<Token> Tokens(std::string_view code) {
  // Next takes a quoted text whole, so a ; inside it does not end the section.
  Tokenizer t{code, 0, {}};
  while (t.i < code.size() && code[t.i] != ';') t.Next();
  // An m of one or two letters after an hour or before a second is the minutes.
  for (size_t i = 0; i < t.out.size(); ++i) {
    if (t.out[i].part != Part::Month || t.out[i].n > 2) continue;
    // In yyyy/m/d h:mm the first m has Year before it and Day after it and stays the month; the
    // second follows Hour and becomes the minutes.
    const Part before = Neighbour(t.out, i, -1), after = Neighbour(t.out, i, 1);
    if (before == Part::Hour || before == Part::Hours || after == Part::Second || after == Part::Seconds)
      t.out[i].part = Part::Minute;
  }
  return t.out;
}

// The civil date of a day counted from 1970-01-01.
void Civil(int64_t z, int& y, int& m, int& d) {
  // Years are counted from 1 March, so a leap day comes last and one formula fits the month
  // lengths. An era here is 400 years, or 146097 days. Day 0 gives z 719468, era 4, doe 135080,
  // yoe 369, doy 306 and mp 10: day 1 of month 1. January still belongs to the March year before,
  // hence 369 + 1600 + 1 = 1970.
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

struct Era {
  int y, m, d;
  const char* names[3];  // g, gg, ggg
};
// Newest first, as EraOf takes the first era that had begun: 2019-04-30 misses the first entry and
// falls to the second.
constexpr Era kEras[] = {{2019, 5, 1, {"R", "令", "令和"}},
                         {1989, 1, 8, {"H", "平", "平成"}},
                         {1926, 12, 25, {"S", "昭", "昭和"}},
                         {1912, 7, 30, {"T", "大", "大正"}},
                         {1868, 1, 1, {"M", "明", "明治"}}};

// Null for a date before the oldest entry.
const Era* EraOf(int y, int m, int d) {
  for (const Era& e : kEras)
    if (y > e.y || (y == e.y && (m > e.m || (m == e.m && d >= e.d)))) return &e;
  return nullptr;
}

constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
constexpr const char* kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

void Number(std::string& out, int64_t v, int digits) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%0*lld", digits, static_cast<long long>(v));
  out += buf;
}

void Name(std::string& out, const char* name, int n) {
  const std::string_view s = name;
  out.append(n >= 4 ? s : n == 3 ? s.substr(0, 3) : s.substr(0, 1));
}

}  // namespace

std::string BuiltInDateFormat(int id) {
  switch (id) {
    case 14: return "yyyy/m/d";
    case 15: return "d-mmm-yy";
    case 16: return "d-mmm";
    case 17: return "mmm-yy";
    case 18: return "h:mm AM/PM";
    case 19: return "h:mm:ss AM/PM";
    case 20: return "h:mm";
    case 21: return "h:mm:ss";
    case 22: return "yyyy/m/d h:mm";
    // The locale shows nothing, so 2024-01-14 comes out as R6.1.14.
    case 27: case 36: case 50: case 57: return "[$-411]ge.m.d";
    case 28: case 29: case 51: case 54: case 58: return "[$-411]ggge\"年\"m\"月\"d\"日\"";
    case 30: return "m/d/yy";
    case 31: return "yyyy\"年\"m\"月\"d\"日\"";
    case 32: return "h\"時\"mm\"分\"";
    case 33: return "h\"時\"mm\"分\"ss\"秒\"";
    case 34: case 52: case 55: return "yyyy\"年\"m\"月\"";
    case 35: case 53: case 56: return "m\"月\"d\"日\"";
    case 45: return "mm:ss";
    case 46: return "[h]:mm:ss";
    case 47: return "mm:ss";
    default: return "";
  }
}

// The E of 0.00E+00 reads as an era year, so that is no date either. An era format still counts
// through the m or d beside it.
bool IsDateFormat(std::string_view code) {
  // Not the era's letters: "General" has them.
  for (const Token& t : Tokens(code))
    if (t.part != Part::Text && t.part != Part::AmPm && t.part != Part::EraName && t.part != Part::EraYear) return true;
  return false;
}

namespace {

// A moment as a format shows its parts.
struct Moment {
  int64_t serial = 0;  // whole days as the sheet counts them
  int64_t day = 0;     // from 1970-01-01
  int y = 0, m = 0, d = 0;
  int64_t hour = 0, minute = 0, second = 0;
  bool twelve = false;  // the format shows AM or PM
  const Era* era = nullptr;
};

void Show(std::string& out, const Token& t, const Moment& w) {
  switch (t.part) {
    case Part::Text: out += t.text; break;
    case Part::Year: Number(out, t.n <= 2 ? w.y % 100 : w.y, t.n <= 2 ? 2 : 4); break;
    case Part::Month:
      if (t.n <= 2) Number(out, w.m, t.n);
      else Name(out, kMonths[w.m - 1], t.n);
      break;
    case Part::Minute: Number(out, w.minute, t.n); break;
    case Part::Day:
      // Adding 11 keeps the sum positive before 1970, where % can give -6; day 0 gives 11 % 7 = 4.
      if (t.n <= 2) Number(out, w.d, t.n);
      else Name(out, kDays[((w.day % 7) + 11) % 7], t.n);  // 1970-01-01 was a Thursday
      break;
    // On the twelve hour clock 0 becomes 12, 12 stays and 13 becomes 1.
    case Part::Hour: Number(out, w.twelve ? (w.hour + 11) % 12 + 1 : w.hour, std::min(t.n, 2)); break;
    case Part::Second: Number(out, w.second, std::min(t.n, 2)); break;
    case Part::AmPm: out += w.hour < 12 ? (t.n == 1 ? "A" : "AM") : (t.n == 1 ? "P" : "PM"); break;
    case Part::EraName:
      if (w.era) out += w.era->names[std::min(t.n, 3) - 1];
      break;
    // An era starts with year 1: 2024 gives 2024 - 2019 + 1 = 6.
    case Part::EraYear: Number(out, w.era ? w.y - w.era->y + 1 : w.y, std::min(t.n, 2)); break;
    // Elapsed time includes the whole days: 1.5 has serial 1 and hour 12, so [h] shows 36.
    case Part::Hours: Number(out, w.serial * 24 + w.hour, t.n); break;
    case Part::Minutes: Number(out, (w.serial * 24 + w.hour) * 60 + w.minute, t.n); break;
    case Part::Seconds: Number(out, ((w.serial * 24 + w.hour) * 60 + w.minute) * 60 + w.second, t.n); break;
  }
}

}  // namespace

bool FormatDate(double days, std::string_view code, bool from1904, std::string& out) {
  // Up to the last day of 9999, as far as spreadsheets count.
  if (!(days >= 0 && days < 2958466)) return false;
  double whole = std::floor(days);
  // Rounded, as 12:30 is stored as a fraction that may fall just short of 45000 seconds.
  int64_t seconds = std::llround((days - whole) * 86400);
  // 0.999999 rounds to 86400 seconds, which is midnight of the next day.
  if (seconds >= 86400) {
    whole += 1;
    seconds -= 86400;
  }
  Moment w;
  w.serial = static_cast<int64_t>(whole);
  // The 29th of February 1900 is day 60 of the sheets that count from 1900, though it
  // never was.
  const bool leapDay = !from1904 && w.serial == 60;
  // Serial 1 is 1900-01-01, day -25567. From 61 on, the day that never was shifts the count by
  // one. With 1904, serial 0 is 1904-01-01.
  w.day = from1904 ? w.serial - 24107 : w.serial - (w.serial < 60 ? 25568 : 25569);
  Civil(w.day, w.y, w.m, w.d);
  if (leapDay) w.y = 1900, w.m = 2, w.d = 29;
  w.hour = seconds / 3600;
  w.minute = seconds / 60 % 60;
  w.second = seconds % 60;
  w.era = EraOf(w.y, w.m, w.d);
  const std::vector<Token> tokens = Tokens(code);
  // Settled before anything is shown, since AM/PM usually stands after the hour it changes.
  for (const Token& t : tokens) w.twelve = w.twelve || t.part == Part::AmPm;
  out.clear();
  for (const Token& t : tokens) Show(out, t, w);
  return true;
}
