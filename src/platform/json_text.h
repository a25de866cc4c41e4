// JSON text as the jobs for scripts write it: a UTF-8 string quoted and escaped where JSON
// needs it, appended to what is being written.
#pragma once
#include <string>
#include <string_view>

// `utf8` as a JSON string: quotes, backslashes and control characters escaped; every other
// byte as it is (the text must already be valid UTF-8).
void AppendJsonString(std::string& out, std::string_view utf8);

// Shift-JIS text as a JSON string in UTF-8 (bytes without a character shown as '?'), made
// in place in `out` without a copy of its own for each value of a long export.
void AppendSjisAsJsonString(std::string& out, std::string_view sjis);
