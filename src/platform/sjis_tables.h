// Code page 932 as tables made at build time from the C library's converter (by
// sjis_tables/make_sjis_tables.cpp), so that no program builds them when it starts.
#pragma once
#include <cstddef>
#include <cstdint>

// Index of a lead byte in the double-byte table: 0x81-0x9F are 0-30, 0xE0-0xFC 31-59.
constexpr int kSjisLeads = 60;
inline int SjisLeadIndex(unsigned char lead) { return lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + 31; }

// [SjisLeadIndex(lead) * 256 + trail]: the code point of a double-byte character, 0 when
// code page 932 does not map it. Every one of them lies in the basic plane.
extern const char16_t kSjisToUnicode[kSjisLeads * 256];

// Code point to double-byte code, sorted by code point; where code page 932 has two codes
// for a character (NEC and IBM selections) the first one, which old files use.
struct UnicodeToSjis {
  char16_t codePoint;
  uint16_t code;
};
extern const UnicodeToSjis kUnicodeToSjis[];
extern const size_t kUnicodeToSjisCount;
