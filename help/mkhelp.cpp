// mkhelp OUTPUT.HLP NN.txt ...
//
// Builds the help file from its UTF-8 sources. Each source NN.txt is help topic NN: its first
// line is the topic's title, the lines after it (at most 18) are the page; the record
// layout is toolkit/help_record.h.
//
// Every text that does not fit, or does not exist in Shift-JIS, stops the build with the
// file, the line and the byte count, so that no help page is ever shown cut or garbled.
// The help file is written beside its final name and renamed over it, so a failed or
// interrupted build never leaves a half-written help file behind.
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sjis.h"
#include "toolkit/help_record.h"

namespace {

// Screens pass topics as 16-bit numbers.
constexpr long kHighestTopic = 32767;

struct Topic {
  std::string source;  // the file it came from, for messages
  std::string record;  // kHelpRecordBytes of Shift-JIS
};

void Fail(const std::string& where, const std::string& what) {
  std::fprintf(stderr, "mkhelp: %s: %s\n", where.c_str(), what.c_str());
}

bool ReadWholeFile(const std::string& path, std::string& out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  char buf[8192];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  bool ok = std::ferror(f) == 0;
  std::fclose(f);
  return ok;
}

// The topic number of a source named NN.txt (any directory, any number of digits, no sign);
// 0 when the name is not of that form.
long TopicNumber(std::string_view path) {
  size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  constexpr std::string_view kExt = ".txt";
  if (name.size() <= kExt.size() || name.substr(name.size() - kExt.size()) != kExt) return 0;
  std::string_view digits = name.substr(0, name.size() - kExt.size());
  if (digits.size() > 5) return 0;
  long n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n <= kHighestTopic ? n : 0;
}

// Splits the source into lines: LF or CR LF ends a line, a last line may lack its line end,
// and a UTF-8 byte order mark at the start is dropped.
std::vector<std::string_view> SplitLines(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  // Blank lines at the end only repeat the padding the record gets anyway.
  while (lines.size() > 1 && TrimRight(lines.back()).empty()) lines.pop_back();
  return lines;
}

std::string LineName(const std::string& path, size_t lineNo) {
  return path + ":" + std::to_string(lineNo);
}

// One source line as Shift-JIS without trailing blanks (the viewer drops them anyway), or
// false after a message naming the character that Shift-JIS cannot hold.
bool ConvertLine(const std::string& path, size_t lineNo, std::string_view utf8, std::string& sjis) {
  while (!utf8.empty() && utf8.back() == ' ') utf8.remove_suffix(1);
  sjis.clear();
  if (Utf8ToSjis(utf8, sjis)) {
    for (size_t i = 0; i < sjis.size(); i += CharLength(sjis, i)) {
      unsigned char b = static_cast<unsigned char>(sjis[i]);
      if (b < 0x20 || b == 0x7F) {
        char what[64];
        std::snprintf(what, sizeof what, "control character 0x%02X (column %zu)", b, i + 1);
        Fail(LineName(path, lineNo), what);
        return false;
      }
    }
    return true;
  }
  // Find the character to name it.
  for (size_t i = 0; i < utf8.size();) {
    size_t at = i;
    char32_t cp = NextCodePoint(utf8, i);
    std::string one;
    if (cp == 0xFFFD || !CodePointToSjis(cp, one)) {
      char what[96];
      if (cp == 0xFFFD) {
        std::snprintf(what, sizeof what, "invalid UTF-8 at byte %zu", at + 1);
      } else {
        std::snprintf(what, sizeof what, "U+%04X (%.*s) cannot be written in Shift-JIS",
                      static_cast<unsigned>(cp), static_cast<int>(i - at), utf8.data() + at);
      }
      Fail(LineName(path, lineNo), what);
      return false;
    }
  }
  Fail(LineName(path, lineNo), "cannot be written in Shift-JIS");
  return false;
}

bool CheckWidth(const std::string& path, size_t lineNo, const std::string& sjis, size_t limit,
                const char* what) {
  if (sjis.size() <= limit) return true;
  Fail(LineName(path, lineNo), std::string(what) + " is " + std::to_string(sjis.size()) +
                                   " bytes in Shift-JIS, at most " + std::to_string(limit) +
                                   " fit");
  return false;
}

// The record starts as blanks, so writing the text pads it; its width was checked before.
void Put(std::string& record, size_t offset, const std::string& sjis) {
  record.replace(offset, sjis.size(), sjis);
}

// Builds the record of one source; false after a message.
bool BuildTopic(const std::string& path, Topic& topic) {
  std::string text;
  if (!ReadWholeFile(path, text)) {
    Fail(path, "cannot be read");
    return false;
  }
  std::vector<std::string_view> lines = SplitLines(text);
  if (lines.empty()) {
    Fail(path, "is empty: the first line must be the topic's title");
    return false;
  }
  if (lines.size() > kHelpLines + 1) {
    Fail(path, "has " + std::to_string(lines.size() - 1) + " text lines after the title, at most " +
                   std::to_string(kHelpLines) + " fit");
    return false;
  }
  topic.source = path;
  topic.record.assign(kHelpRecordBytes, ' ');
  bool ok = true;
  std::string sjis;
  for (size_t k = 0; k < lines.size(); ++k) {
    if (!ConvertLine(path, k + 1, lines[k], sjis)) {
      ok = false;
      continue;
    }
    if (k == 0) {
      if (TrimLeft(sjis).empty()) {
        Fail(LineName(path, 1), "the title is empty");
        ok = false;
      } else if (CheckWidth(path, 1, sjis, kHelpTitleBytes, "the title")) {
        Put(topic.record, 0, sjis);
      } else {
        ok = false;
      }
    } else if (CheckWidth(path, k + 1, sjis, kHelpLineBytes, "the line")) {
      Put(topic.record, HelpLineOffset(k), sjis);
    } else {
      ok = false;
    }
  }
  return ok;
}

bool WriteAll(std::FILE* f, const std::map<long, Topic>& topics) {
  for (const auto& [n, topic] : topics) {
    if (std::fwrite(topic.record.data(), 1, topic.record.size(), f) != topic.record.size()) return false;
  }
  return true;
}

// Writes the help file under a temporary name beside it and renames it into place.
bool WriteHelpFile(const std::string& output, const std::map<long, Topic>& topics) {
  std::string temporary = output + ".tmp";
  std::FILE* f = std::fopen(temporary.c_str(), "wb");
  if (f == nullptr) {
    Fail(temporary, "cannot be created");
    return false;
  }
  bool written = WriteAll(f, topics);
  if (std::fclose(f) != 0) written = false;
  if (!written) {
    Fail(temporary, "cannot be written");
    std::remove(temporary.c_str());
    return false;
  }
  if (std::rename(temporary.c_str(), output.c_str()) != 0) {
    Fail(output, "cannot be replaced by " + temporary);
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: mkhelp OUTPUT.HLP NN.txt ...\n");
    return 2;
  }
  std::string output = argv[1];
  std::map<long, Topic> topics;
  bool ok = true;
  for (int a = 2; a < argc; ++a) {
    std::string path = argv[a];
    long n = TopicNumber(path);
    if (n < 1) {
      Fail(path, "is not named after its topic number (01.txt, 02.txt ...)");
      ok = false;
      continue;
    }
    auto found = topics.find(n);
    if (found != topics.end()) {
      Fail(path, "is topic " + std::to_string(n) + " again, after " + found->second.source);
      ok = false;
      continue;
    }
    Topic topic;
    if (BuildTopic(path, topic)) {
      topics.emplace(n, std::move(topic));
    } else {
      ok = false;
    }
  }
  if (!ok) return 1;
  long highest = topics.rbegin()->first;
  for (long n = 1; n <= highest; ++n) {
    if (topics.find(n) == topics.end()) {
      Fail(output, "topic " + std::to_string(n) + " has no source, but topic " +
                       std::to_string(highest) + " does: every topic up to the highest needs one");
      ok = false;
    }
  }
  if (!ok) return 1;
  return WriteHelpFile(output, topics) ? 0 : 1;
}
