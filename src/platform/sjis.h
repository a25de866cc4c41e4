// Shift-JIS (code page 932) text: the system keeps every text as Shift-JIS bytes and meets
// UTF-8 only at the edges (terminal, keyboard, file names, shell, help sources).
#pragma once
#include <string>
#include <string_view>

// 0x81-0x9F and 0xE0-0xFC start a double-byte character; the byte after it belongs to it.
inline bool IsLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Number of bytes of the character that starts at text[i]: 2 for a lead byte followed by
// another byte, else 1.
inline size_t CharLength(std::string_view text, size_t i) {
  return (IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) ? 2 : 1;
}

// The Unicode code point of one Shift-JIS character (one or two bytes), or 0 when code page
// 932 does not map it (control bytes map to themselves; callers decide how to show them).
char32_t SjisToCodePoint(unsigned char lead, unsigned char trail);
char32_t SjisByteToCodePoint(unsigned char b);

// Appends the Shift-JIS bytes of a code point; false when code page 932 cannot hold it.
bool CodePointToSjis(char32_t cp, std::string& out);

// Whole-text conversions. SjisToUtf8 shows bytes it cannot map as '?', so its result is
// always valid UTF-8. Utf8ToSjis returns false when a character cannot be held (out then
// has the convertible rest); Sjis() is the form for the system's own literal screen texts.
std::string SjisToUtf8(std::string_view sjis);
// The same, appended to `out` (no string of its own for each value of a long export).
void AppendSjisAsUtf8(std::string& out, std::string_view sjis);
bool Utf8ToSjis(std::string_view utf8, std::string& out);
std::string Sjis(std::string_view utf8);

// Decodes one UTF-8 character at utf8[i]; advances i. Returns 0xFFFD for a bad sequence.
char32_t NextCodePoint(std::string_view utf8, size_t& i);
void AppendUtf8(std::string& out, char32_t cp);

// Drops trailing blanks (byte 32), as the readers of every fixed-width field do.
std::string TrimRight(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string Trim(std::string_view s);
// Cuts a text to at most n bytes without splitting a double-byte character.
std::string CutToBytes(std::string_view s, size_t n);
