/*
 * Converts text between Shift-JIS and UTF-8, one character at a time by way of Unicode code
 * points, and trims or cuts byte strings. Towards UTF-8, single bytes are computed and byte pairs
 * looked up in a table; the way back searches a second table. The decoders return 0 for what they
 * cannot map, and the string loops decide what becomes of it.
 */
#include "platform/sjis.h"

#include <algorithm>

#include "platform/sjis_tables.h"

char32_t SjisByteToCodePoint(unsigned char b) {
  if (b < 0x80) return b;
  // Half-width katakana lie in the same order in both codes, so an offset is enough: 0xB1 gives
  // 0xFF61 + 0x10 = 0xFF71.
  if (b >= 0xA1 && b <= 0xDF) return 0xFF61 + (b - 0xA1);
  return 0;
}

char32_t SjisToCodePoint(unsigned char lead, unsigned char trail) {
  if (!IsLeadByte(lead)) return 0;
  // Each lead byte owns a block of 256 entries, so any trail value stays inside its block.
  return kSjisToUnicode[SjisLeadIndex(lead) * 256 + trail];
}

// Appends one or two bytes to `out`; on false `out` is left as it was.
bool CodePointToSjis(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
    return true;
  }
  if (cp >= 0xFF61 && cp <= 0xFF9F) {
    out.push_back(static_cast<char>(0xA1 + (cp - 0xFF61)));
    return true;
  }
  // This does not round-trip: 0x5C is read back as a backslash.
  if (cp == 0xA5) {  // yen sign: the single byte 0x5C on the old machines
    out.push_back('\\');
    return true;
  }
  if (cp == 0x203E) {  // overline: the single byte 0x7E
    out.push_back('~');
    return true;
  }
  const UnicodeToSjis* end = kUnicodeToSjis + kUnicodeToSjisCount;
  // The binary search relies on the table being sorted by ascending code point.
  const UnicodeToSjis* it = std::lower_bound(kUnicodeToSjis, end, cp, [](const UnicodeToSjis& e, char32_t c) {
    return static_cast<char32_t>(e.codePoint) < c;
  });
  if (it == end || it->codePoint != cp) return false;
  out.push_back(static_cast<char>(it->code >> 8));
  out.push_back(static_cast<char>(it->code & 0xFF));
  return true;
}

// Needs i < s.size(), and moves i on by at least one byte, so callers' loops end even on malformed
// input.
char32_t NextCodePoint(std::string_view s, size_t& i) {
  unsigned char c = static_cast<unsigned char>(s[i++]);
  if (c < 0x80) return c;
  int extra;
  char32_t cp;
  if ((c & 0xE0) == 0xC0) { extra = 1; cp = c & 0x1F; }
  else if ((c & 0xF0) == 0xE0) { extra = 2; cp = c & 0x0F; }
  else if ((c & 0xF8) == 0xF0) { extra = 3; cp = c & 0x07; }
  else return 0xFFFD;
  for (int k = 0; k < extra; ++k) {
    // The offending byte is not consumed: E3 41 gives 0xFFFD, and the next call reads 'A'.
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  }
  return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string SjisToUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size() * 3 / 2);
  AppendSjisAsUtf8(out, s);
  return out;
}

void AppendSjisAsUtf8(std::string& out, std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp = 0;
    if (IsLeadByte(c) && i + 1 < s.size()) {
      cp = SjisToCodePoint(c, static_cast<unsigned char>(s[i + 1]));
      i += 2;
    } else {
      cp = SjisByteToCodePoint(c);
      i += 1;
    }
    // A genuine zero byte stays zero; any other 0 means unmapped.
    AppendUtf8(out, cp == 0 && c != 0 ? U'?' : cp);
  }
}

bool Utf8ToSjis(std::string_view s, std::string& out) {
  bool ok = true;
  for (size_t i = 0; i < s.size();) {
    char32_t cp = NextCodePoint(s, i);
    // A character without a mapping is skipped and the rest still converted.
    if (!CodePointToSjis(cp, out)) ok = false;
  }
  return ok;
}

std::string Sjis(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  Utf8ToSjis(utf8, out);
  return out;
}

std::string TrimRight(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return std::string(s.substr(0, n));
}

std::string TrimLeft(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return std::string(s.substr(i));
}

std::string Trim(std::string_view s) { return TrimLeft(TrimRight(s)); }

std::string CutToBytes(std::string_view s, size_t n) {
  if (s.size() <= n) return std::string(s);
  // Walks from the start, since a byte alone does not tell whether it is a trail; a character
  // crossing byte n is left out whole.
  size_t i = 0;
  while (i < s.size()) {
    size_t len = CharLength(s, i);
    if (i + len > n) break;
    i += len;
  }
  return std::string(s.substr(0, i));
}
