/*
 * Both functions append a quoted JSON string to `out`; the Shift-JIS one converts straight into
 * `out` and hands over to the UTF-8 one only when the result needs escaping.
 */
#include "platform/json_text.h"

#include "platform/sjis.h"

void AppendJsonString(std::string& out, std::string_view utf8) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  size_t plain = 0;  // start of the run of bytes that need no escape
  for (size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    // The bytes of a multi-byte UTF-8 character are all 0x80 or above, so none is mistaken for a
    // quote or backslash.
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(utf8.data() + plain, i - plain);
    plain = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
  }
  out.append(utf8.data() + plain, utf8.size() - plain);
  out += '"';
}

void AppendSjisAsJsonString(std::string& out, std::string_view sjis) {
  out += '"';
  const size_t start = out.size();
  AppendSjisAsUtf8(out, sjis);
  for (size_t i = start; i < out.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(out[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    // Rare: a character to escape. The text is taken out and written again, escaped.
    const std::string text = out.substr(start);
    // Cuts the opening quote off too, as AppendJsonString writes its own.
    out.resize(start - 1);
    AppendJsonString(out, text);
    return;
  }
  out += '"';
}
