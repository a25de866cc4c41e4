// Writes the code page 932 tables (platform/sjis_tables.h) as a C++ source, from the C
// library's converter. Run by the build; the programs only read the tables.
//
//   make_sjis_tables OUTPUT.cpp
#include <iconv.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

namespace {

char32_t ConvertOne(iconv_t cd, const char* in, size_t inLen) {
  char buf[8];
  char* inPtr = const_cast<char*>(in);
  char* outPtr = buf;
  size_t outLeft = sizeof buf;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &inPtr, &inLen, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLen != 0) return 0;
  if (sizeof buf - outLeft != 4) return 0;
  char32_t cp;
  std::memcpy(&cp, buf, 4);
  return cp;
}

bool IsLead(int b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
int LeadIndex(int lead) { return lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + 31; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sjis_tables OUTPUT.cpp\n");
    return 2;
  }
  iconv_t cd = iconv_open("UTF-32LE", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    std::fprintf(stderr, "make_sjis_tables: the C library has no CP932 converter\n");
    return 1;
  }
  std::vector<unsigned> toUnicode(60 * 256, 0);
  std::map<char32_t, unsigned> fromUnicode;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!IsLead(lead)) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F) continue;
      const char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      const char32_t cp = ConvertOne(cd, in, 2);
      if (cp == 0) continue;
      if (cp > 0xFFFF) {
        std::fprintf(stderr, "make_sjis_tables: %02X%02X maps outside the basic plane\n", lead, trail);
        return 1;
      }
      toUnicode[LeadIndex(lead) * 256 + trail] = cp;
      fromUnicode.emplace(cp, (lead << 8) | trail);  // the first code of a character wins
    }
  }
  iconv_close(cd);
  // Characters that the old keyboards wrote with other code points, as JIS has them and
  // Macs still write them (‖ 〜 − ¢ £ ¬ —).
  const std::pair<char32_t, unsigned> extra[] = {{U'\u2016', 0x8161}, {U'\u301C', 0x8160}, {U'\u2212', 0x817C},
                                                 {U'\u00A2', 0x8191}, {U'\u00A3', 0x8192}, {U'\u00AC', 0x81CA},
                                                 {U'\u2014', 0x815C}};
  for (const auto& e : extra) fromUnicode.emplace(e.first, e.second);

  std::FILE* out = std::fopen(argv[1], "w");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(out, "// Made by make_sjis_tables from the C library's CP932 converter. Do not edit.\n");
  std::fprintf(out, "#include \"platform/sjis_tables.h\"\n\nconst char16_t kSjisToUnicode[kSjisLeads * 256] = {");
  for (size_t i = 0; i < toUnicode.size(); ++i) std::fprintf(out, "%s0x%X,", i % 16 ? "" : "\n", toUnicode[i]);
  std::fprintf(out, "\n};\n\nconst UnicodeToSjis kUnicodeToSjis[] = {");
  size_t k = 0;
  for (const auto& [cp, code] : fromUnicode) std::fprintf(out, "%s{0x%X,0x%X},", k++ % 8 ? "" : "\n", unsigned(cp), code);
  std::fprintf(out, "\n};\n\nconst size_t kUnicodeToSjisCount = %zu;\n", fromUnicode.size());
  return std::fclose(out) == 0 ? 0 : 1;
}
