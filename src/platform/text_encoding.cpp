#include "platform/text_encoding.h"

#include <cstdint>

#include "platform/sjis.h"

namespace {

bool HalfWidthKana(unsigned char b) { return b >= 0xA1 && b <= 0xDF; }
bool TrailByte(unsigned char b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

// Characters that Japanese card data is made of, beyond ASCII, as UTF-8 gives them:
// punctuation and symbols, kana, kanji, the full-width and half-width forms.
bool CommonInJapanese(char32_t cp) {
  return (cp >= 0x2010 && cp <= 0x266F) || (cp >= 0x3000 && cp <= 0x30FF) || (cp >= 0x31F0 && cp <= 0x33FF) ||
         (cp >= 0x3400 && cp <= 0x4DBF) || (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
         (cp >= 0xFF00 && cp <= 0xFFEF);
}

// How the bytes read as Shift-JIS. Broken: a lead byte without its trail byte, or a byte
// that is no character at all, which no Shift-JIS text holds. Odd: what Shift-JIS text
// rarely holds but UTF-8 read as Shift-JIS gives all the time: a lone half-width katakana
// between other characters, a double-byte code the code page lacks, and the lead bytes
// from 0xE0 on (the rare kanji of the second level and the user's own characters), on
// which every UTF-8 kana or kanji starts. The user's own characters (lead bytes 0xF0 to
// 0xF9) count more: no other machine shows them, while every UTF-8 character beyond the
// first plane, the emoji of today's phones among them, starts on one.
struct SjisReading {
  bool broken = false;
  int64_t odd = 0;
};

SjisReading ReadAsSjis(std::string_view s, bool more) {
  SjisReading r;
  int64_t kanaRun = 0;
  auto endRun = [&] {
    if (kanaRun == 1) ++r.odd;
    kanaRun = 0;
  };
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (HalfWidthKana(c)) {
      ++kanaRun;
      ++i;
      continue;
    }
    endRun();
    if (c < 0x80) {
      ++i;
      continue;
    }
    if (!IsLeadByte(c)) {
      r.broken = true;
      return r;
    }
    if (i + 1 == s.size()) {
      r.broken = !more;
      return r;
    }
    const unsigned char trail = static_cast<unsigned char>(s[i + 1]);
    if (!TrailByte(trail)) {
      r.broken = true;
      return r;
    }
    if (c >= 0xE0) ++r.odd;
    if (c >= 0xF0 && c <= 0xF9) r.odd += 2;
    if (SjisToCodePoint(c, trail) == 0) r.odd += 2;
    i += 2;
  }
  if (!more) endRun();
  return r;
}

// Odd in UTF-8 read as such, two for each character: those of two bytes (Latin, Greek,
// Cyrillic ...), which half-width katakana pairs give, and those of three or four bytes
// outside Japanese and Korean text and the emoji, which the rarer kanji followed by a
// katakana give. Only valid UTF-8 comes here.
int64_t OddAsUtf8(std::string_view s) {
  int64_t odd = 0;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    const size_t start = i;
    const char32_t cp = NextCodePoint(s, i);
    const bool common = i - start == 3 ? CommonInJapanese(cp) || (cp >= 0xAC00 && cp <= 0xD7A3)
                                       : i - start == 4 && cp >= 0x1F000 && cp <= 0x1FAFF;
    if (!common) odd += 2;
  }
  return odd;
}

}  // namespace

bool ValidUtf8(std::string_view s, bool more) {
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t extra;
    char32_t min;
    if (c >= 0xC2 && c <= 0xDF) { extra = 1; min = 0x80; }
    else if (c >= 0xE0 && c <= 0xEF) { extra = 2; min = 0x800; }
    else if (c >= 0xF0 && c <= 0xF4) { extra = 3; min = 0x10000; }
    else return false;
    if (i + extra >= n) {
      // Cut off by the end of what was read.
      if (!more) return false;
      for (size_t k = i + 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[k]) & 0xC0) != 0x80) return false;
      return true;
    }
    char32_t cp = c & (0x3F >> extra);
    for (size_t k = 1; k <= extra; ++k) {
      const unsigned char b = static_cast<unsigned char>(s[i + k]);
      if ((b & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

bool ReadsAsUtf8(std::string_view start, bool more) {
  if (start.substr(0, kUtf8Mark.size()) == kUtf8Mark) return true;
  if (!ValidUtf8(start, more)) return false;
  // A character cut off by the end of what was read is judged by neither reading.
  size_t whole = start.size();
  if (more) {
    size_t k = whole;
    while (k > 0 && whole - k < 3 && (static_cast<unsigned char>(start[k - 1]) & 0xC0) == 0x80) --k;
    if (k > 0) {
      const unsigned char lead = static_cast<unsigned char>(start[k - 1]);
      const size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      if (whole - (k - 1) < need) whole = k - 1;
    }
  }
  const std::string_view text = start.substr(0, whole);
  const SjisReading sjis = ReadAsSjis(text, more);
  if (sjis.broken) return true;
  return OddAsUtf8(text) < sjis.odd;
}
