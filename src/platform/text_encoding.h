// Telling the two encodings of text files from outside apart: Shift-JIS, the system's own,
// and UTF-8, what most programs of today write.
#pragma once
#include <string_view>

// The UTF-8 byte-order mark some programs put at the start of a text file.
inline constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// Whether the bytes are valid UTF-8; a sequence cut off by the end counts as valid when
// `more` says more bytes follow.
bool ValidUtf8(std::string_view bytes, bool more);

// Whether a text file whose first bytes these are (as many as were read; `more` when the
// file goes on) is UTF-8. A byte-order mark says so. Without one, Shift-JIS is the answer
// unless the bytes are valid UTF-8 and make less sense as Shift-JIS: half-width katakana
// pairs such as ﾈｺ are valid UTF-8 too, and a file of the system's own is never taken for
// anything but what it is.
bool ReadsAsUtf8(std::string_view start, bool more);
