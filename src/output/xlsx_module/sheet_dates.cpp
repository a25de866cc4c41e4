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

// The tokens of a format's first section (the one for numbers of zero and more).
std::vector<Token> Tokens(std::string_view code) {
  std::vector<Token> out;
  auto text = [&](std::string_view t) {
    if (out.empty() || out.back().part != Part::Text) out.push_back({Part::Text, 0, ""});
    out.back().text.append(t);
  };
  for (size_t i = 0; i < code.size();) {
    const char c = code[i];
    if (c == ';') break;
    if (c == '"') {
      const size_t end = code.find('"', i + 1);
      text(code.substr(i + 1, (end == std::string_view::npos ? code.size() : end) - i - 1));
      i = end == std::string_view::npos ? code.size() : end + 1;
      continue;
    }
    if (c == '\\' && i + 1 < code.size()) {
      text(code.substr(i + 1, 1));
      i += 2;
      continue;
    }
    if (c == '_' || c == '*') {
      if (c == '_') text(" ");
      i += 2;
      continue;
    }
    if (c == '[') {
      // A locale, a colour, a condition: nothing shown; [h], [mm], [ss]: elapsed time.
      const size_t end = code.find(']', i);
      const std::string_view inside = code.substr(i + 1, (end == std::string_view::npos ? code.size() : end) - i - 1);
      if (!inside.empty() && inside.find_first_not_of(inside[0]) == std::string_view::npos) {
        const char u = Lower(inside[0]);
        const int n = static_cast<int>(inside.size());
        if (u == 'h') out.push_back({Part::Hours, n, ""});
        if (u == 'm') out.push_back({Part::Minutes, n, ""});
        if (u == 's') out.push_back({Part::Seconds, n, ""});
      }
      i = end == std::string_view::npos ? code.size() : end + 1;
      continue;
    }
    if (code.substr(i, 5) == "AM/PM" || code.substr(i, 5) == "am/pm") {
      out.push_back({Part::AmPm, 2, ""});
      i += 5;
      continue;
    }
    if (code.substr(i, 3) == "A/P" || code.substr(i, 3) == "a/p") {
      out.push_back({Part::AmPm, 1, ""});
      i += 3;
      continue;
    }
    const char l = Lower(c);
    Part part = Part::Text;
    if (l == 'y') part = Part::Year;
    else if (l == 'm') part = Part::Month;
    else if (l == 'd') part = Part::Day;
    else if (l == 'h') part = Part::Hour;
    else if (l == 's') part = Part::Second;
    else if (l == 'g') part = Part::EraName;
    else if (l == 'e') part = Part::EraYear;
    if (part == Part::Text) {
      text(code.substr(i, 1));
      ++i;
      continue;
    }
    size_t k = i;
    while (k < code.size() && Lower(code[k]) == l) ++k;
    out.push_back({part, static_cast<int>(k - i), ""});
    i = k;
  }
  // An m of one or two letters after an hour or before a second is the minutes.
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i].part != Part::Month || out[i].n > 2) continue;
    Part before = Part::Text, after = Part::Text;
    for (size_t k = i; k-- > 0;)
      if (out[k].part != Part::Text) {
        before = out[k].part;
        break;
      }
    for (size_t k = i + 1; k < out.size(); ++k)
      if (out[k].part != Part::Text) {
        after = out[k].part;
        break;
      }
    if (before == Part::Hour || before == Part::Hours || after == Part::Second || after == Part::Seconds)
      out[i].part = Part::Minute;
  }
  return out;
}

// The civil date of a day counted from 1970-01-01.
void Civil(int64_t z, int& y, int& m, int& d) {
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
constexpr Era kEras[] = {{2019, 5, 1, {"R", "令", "令和"}},
                         {1989, 1, 8, {"H", "平", "平成"}},
                         {1926, 12, 25, {"S", "昭", "昭和"}},
                         {1912, 7, 30, {"T", "大", "大正"}},
                         {1868, 1, 1, {"M", "明", "明治"}}};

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

bool IsDateFormat(std::string_view code) {
  // Not the era's letters: "General" has them.
  for (const Token& t : Tokens(code))
    if (t.part != Part::Text && t.part != Part::AmPm && t.part != Part::EraName && t.part != Part::EraYear) return true;
  return false;
}

bool FormatDate(double days, std::string_view code, bool from1904, std::string& out) {
  // Up to the last day of 9999, as far as spreadsheets count.
  if (!(days >= 0 && days < 2958466)) return false;
  double whole = std::floor(days);
  int64_t seconds = std::llround((days - whole) * 86400);
  if (seconds >= 86400) {
    whole += 1;
    seconds -= 86400;
  }
  int y, m, d;
  const int64_t serial = static_cast<int64_t>(whole);
  int64_t day;  // from 1970-01-01
  if (from1904) {
    day = serial - 24107;
  } else if (serial == 60) {
    day = 0;  // the 29th of February 1900, which spreadsheets count though it never was
  } else {
    day = serial - (serial < 60 ? 25568 : 25569);
  }
  Civil(day, y, m, d);
  if (!from1904 && serial == 60) y = 1900, m = 2, d = 29;
  const std::vector<Token> tokens = Tokens(code);
  bool twelve = false;
  for (const Token& t : tokens) twelve = twelve || t.part == Part::AmPm;
  const int64_t hour = seconds / 3600, minute = seconds / 60 % 60, second = seconds % 60;
  const Era* era = EraOf(y, m, d);
  out.clear();
  for (const Token& t : tokens) {
    switch (t.part) {
      case Part::Text: out += t.text; break;
      case Part::Year: Number(out, t.n <= 2 ? y % 100 : y, t.n <= 2 ? 2 : 4); break;
      case Part::Month:
        if (t.n <= 2) Number(out, m, t.n);
        else Name(out, kMonths[m - 1], t.n);
        break;
      case Part::Minute: Number(out, minute, t.n); break;
      case Part::Day:
        if (t.n <= 2) Number(out, d, t.n);
        else Name(out, kDays[((day % 7) + 11) % 7], t.n);
        break;
      case Part::Hour: Number(out, twelve ? (hour + 11) % 12 + 1 : hour, std::min(t.n, 2)); break;
      case Part::Second: Number(out, second, std::min(t.n, 2)); break;
      case Part::AmPm: out += hour < 12 ? (t.n == 1 ? "A" : "AM") : (t.n == 1 ? "P" : "PM"); break;
      case Part::EraName:
        if (era) out += era->names[std::min(t.n, 3) - 1];
        break;
      case Part::EraYear: Number(out, era ? y - era->y + 1 : y, std::min(t.n, 2)); break;
      case Part::Hours: Number(out, serial * 24 + hour, t.n); break;
      case Part::Minutes: Number(out, (serial * 24 + hour) * 60 + minute, t.n); break;
      case Part::Seconds: Number(out, ((serial * 24 + hour) * 60 + minute) * 60 + second, t.n); break;
    }
  }
  return true;
}
