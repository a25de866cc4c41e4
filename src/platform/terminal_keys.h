// How the keys a terminal delivers become the raw keys of the key table. Kept apart from
// the presenter so the mapping can be checked without a terminal.
#pragma once
#include <string>
#include <string_view>

enum class TerminalKey {
  Key,   // raw holds the raw key
  Drop,  // a key the system has no use for
  Beep,  // a character code page 932 cannot hold
};

// One key as the terminal library reports it: a function key code (isKeyCode) or a
// character (a Unicode code point).
TerminalKey MapTerminalKey(bool isKeyCode, unsigned code, std::string& raw);

// Escape followed at once by a digit is Alt+digit, which stands for F1 ... F10 (Alt+0 is
// F10) on terminals that keep the function keys for themselves. "" for any other key.
std::string AltDigitKey(unsigned code);

// An escape sequence the terminal description did not name (bytes after the escape, e.g.
// "OM" or "[1;5A"): the keys of the table that terminals commonly send this way, the rest
// dropped, so that no sequence ever arrives as an escape followed by typed characters.
TerminalKey MapEscapeSequence(std::string_view seq, std::string& raw);
