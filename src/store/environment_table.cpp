#include "store/environment_table.h"

#include <limits>
#include <string_view>
#include <vector>

#include "errors/errors.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "types/ui.h"

namespace {

constexpr const char* kTableName = "TOMOSU.TBL";
constexpr int kDefaultColours[kColourValues + 1] = {0, 1, 3, 6, 5, 7, 6, 7, 5, 2, 5, 6,
                                                    0, 6, 3, 7, 7, 0, 0, 0, 0};
constexpr size_t kNameBytes = 16;  // a card name's width in the catalogue
// 73 short lines; a table many times that size is not one, and only its start is read.
constexpr size_t kTableLimit = 64 * 1024;

std::string NumberLine(int n) {
  return (n < 0 ? "-" : " ") + std::to_string(n < 0 ? -static_cast<long long>(n) : n) + " \r\n";
}

// A name is written as its bytes; one that the reading rules would cut or change (a
// comma, leading blanks, a leading double quote) is written quoted, which they accept.
// A line end inside a name (from a damaged catalogue record, whose name comes here when
// its card is opened) would split the line and move every later value of the table to
// the wrong line: it is written as a blank. It is never part of a double-byte character.
std::string NameLine(std::string name) {
  for (char& c : name)
    if (c == '\r' || c == '\n') c = ' ';
  bool needsQuotes = !name.empty() && (name.front() == ' ' || name.front() == '"' ||
                                       name.find(',') != std::string::npos);
  if (needsQuotes && name.find('"') == std::string::npos) return "\"" + name + "\"\r\n";
  return name + "\r\n";
}

// Lines end with CR LF; a lone LF is taken as well, and the last line may lack its end.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

// A number: leading blanks skipped, then the decimal number that follows. A line without
// one, or with one too large for the 16-bit values of the table (an overflow of the flag
// group), leaves the value as it was.
void ReadNumberInto(Ui& ui, std::string_view line, int& value) {
  size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  bool negative = false;
  if (i < line.size() && (line[i] == '-' || line[i] == '+')) negative = line[i++] == '-';
  long long n = 0;
  bool any = false;
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
    n = n * 10 + (line[i] - '0');
    any = true;
    if (n > 32768) {
      HandleError(ui, kOverflow);
      return;
    }
  }
  if (!any) return;
  if (negative) n = -n;
  if (n > std::numeric_limits<short>::max() || n < std::numeric_limits<short>::min()) {
    HandleError(ui, kOverflow);
    return;
  }
  value = static_cast<int>(n);
}

std::string ReadName(std::string_view raw) {
  // A carriage return inside a name is what the writer turns into a blank: read as one, a
  // name comes back from the table as the table was written from it.
  std::string text(raw);
  for (char& c : text)
    if (c == '\r') c = ' ';
  std::string_view line = text;
  size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  line.remove_prefix(i);
  std::string name;
  if (!line.empty() && line.front() == '"') {
    size_t close = line.find('"', 1);
    name = std::string(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
  } else {
    name = TrimRight(line.substr(0, line.find(',')));
  }
  // The catalogue holds 16 bytes of a name; a longer one from a damaged table is cut there
  // so that every screen and the catalogue agree on it. Trailing blanks mean nothing in a
  // name (the catalogue drops them too), quoted or cut: the table is written without them.
  return TrimRight(CutToBytes(name, kNameBytes));
}

}  // namespace

void SetColourDefaults(Environment& env) {
  for (int i = 1; i <= 17; ++i) env.colour[i] = kDefaultColours[i];
}

void ParseEnvironment(Ui& ui, const std::string& text) {
  Environment& env = ui.env;
  std::vector<std::string_view> lines = SplitLines(text);
  size_t next = 1;  // line 1 is read and ignored
  auto number = [&](int& value) {
    if (next < lines.size()) ReadNumberInto(ui, lines[next], value);
    ++next;
  };
  for (int i = 1; i <= 11; ++i) number(env.colour[i]);
  for (int i = 1; i <= kMaxCardsInTable; ++i) {
    if (next < lines.size()) env.cardName[i] = ReadName(lines[next]);
    ++next;
  }
  number(env.barShape);
  number(env.currentCard);
  number(env.listMode);
  if (next <= lines.size() && env.listMode == 0) env.listMode = 1;
  number(env.workMode);
  number(env.printerWidth);
  number(env.wrapPosition);
  number(env.frameLines);
  for (int i = 12; i <= kColourValues; ++i) number(env.colour[i]);
}

void ReadEnvironment(Ui& ui) {
  ClearErrorFlag(ui);
  std::string text;
  int rc = FileReadWhole(kTableName, text, kTableLimit);
  if (rc != kOk) {
    HandleError(ui, rc);
    return;
  }
  ParseEnvironment(ui, text);
}

bool EnvironmentReadable(std::string& message) {
  File f;
  const int rc = FileOpen(f, kTableName, OpenMode::Read);
  if (rc == kOk || rc == kFileNotFound) return true;
  message = std::string("cannot read ") + kTableName + " in this directory (" +
            (rc == kAccessError ? "access denied, or not a regular file" : "input/output error") +
            "); nothing was changed";
  return false;
}

std::string EnvironmentText(const Environment& env) {
  std::string out = NumberLine(0);
  for (int i = 1; i <= 11; ++i) out += NumberLine(env.colour[i]);
  for (int i = 1; i <= kMaxCardsInTable; ++i) out += NameLine(env.cardName[i]);
  out += NumberLine(env.barShape);
  out += NumberLine(env.currentCard);
  out += NumberLine(env.listMode);
  out += NumberLine(env.workMode);
  out += NumberLine(env.printerWidth);
  out += NumberLine(env.wrapPosition);
  out += NumberLine(env.frameLines);
  for (int i = 12; i <= kColourValues; ++i) out += NumberLine(env.colour[i]);
  return out;
}

int WriteEnvironment(Ui& ui) {
  const int rc = FileReplaceWhole(kTableName, EnvironmentText(ui.env));
  HandleError(ui, rc);
  return rc;
}
