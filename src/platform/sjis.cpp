#include "platform/sjis.h"

#include <iconv.h>

#include <array>
#include <unordered_map>
#include <vector>

namespace {

// The code page tables are built once from the C library's converter and never change, so
// every caller shares them read-only.
struct Tables {
  std::vector<char32_t> toUnicode;  // index (lead << 8) | trail, 0 = not mapped
  std::unordered_map<char32_t, unsigned short> fromUnicode;
};

char32_t ConvertOne(iconv_t cd, const char* in, size_t inLen) {
  char buf[8];
  char* inPtr = const_cast<char*>(in);
  char* outPtr = buf;
  size_t outLeft = sizeof buf;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &inPtr, &inLen, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLen != 0) return 0;
  size_t n = sizeof buf - outLeft;
  if (n != 4) return 0;
  char32_t cp;
  __builtin_memcpy(&cp, buf, 4);
  return cp;
}

const Tables& GetTables() {
  static const Tables tables = [] {
    Tables t;
    t.toUnicode.assign(65536, 0);
    iconv_t cd = iconv_open("UTF-32LE", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) return t;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
      if (!IsLeadByte(static_cast<unsigned char>(lead))) continue;
      for (int trail = 0x40; trail <= 0xFC; ++trail) {
        if (trail == 0x7F) continue;
        char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        char32_t cp = ConvertOne(cd, in, 2);
        if (cp == 0) continue;
        unsigned short code = static_cast<unsigned short>((lead << 8) | trail);
        t.toUnicode[code] = cp;
        // The first code of a character wins: code page 932 has duplicates (NEC and IBM
        // selections) and the earlier ones are the ones old files use.
        t.fromUnicode.emplace(cp, code);
      }
    }
    iconv_close(cd);
    // Characters that the old keyboards wrote with other code points.
    t.fromUnicode.emplace(U'\u2225', 0x8161);  // parallel to
    t.fromUnicode.emplace(U'\u301C', 0x8160);  // wave dash
    t.fromUnicode.emplace(U'\u2212', 0x817C);  // minus sign
    t.fromUnicode.emplace(U'\u00A2', 0x8191);
    t.fromUnicode.emplace(U'\u00A3', 0x8192);
    t.fromUnicode.emplace(U'\u00AC', 0x81CA);
    t.fromUnicode.emplace(U'\u2014', 0x815C);
    return t;
  }();
  return tables;
}

}  // namespace

char32_t SjisByteToCodePoint(unsigned char b) {
  if (b < 0x80) return b;
  if (b >= 0xA1 && b <= 0xDF) return 0xFF61 + (b - 0xA1);
  return 0;
}

char32_t SjisToCodePoint(unsigned char lead, unsigned char trail) {
  return GetTables().toUnicode[(lead << 8) | trail];
}

bool CodePointToSjis(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
    return true;
  }
  if (cp >= 0xFF61 && cp <= 0xFF9F) {
    out.push_back(static_cast<char>(0xA1 + (cp - 0xFF61)));
    return true;
  }
  if (cp == 0xA5) {  // yen sign: the single byte 0x5C on the old machines
    out.push_back('\\');
    return true;
  }
  if (cp == 0x203E) {  // overline: the single byte 0x7E
    out.push_back('~');
    return true;
  }
  const auto& from = GetTables().fromUnicode;
  auto it = from.find(cp);
  if (it == from.end()) return false;
  out.push_back(static_cast<char>(it->second >> 8));
  out.push_back(static_cast<char>(it->second & 0xFF));
  return true;
}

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
    AppendUtf8(out, cp == 0 && c != 0 ? U'?' : cp);
  }
  return out;
}

bool Utf8ToSjis(std::string_view s, std::string& out) {
  bool ok = true;
  for (size_t i = 0; i < s.size();) {
    char32_t cp = NextCodePoint(s, i);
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
  size_t i = 0;
  while (i < s.size()) {
    size_t len = CharLength(s, i);
    if (i + len > n) break;
    i += len;
  }
  return std::string(s.substr(0, i));
}
