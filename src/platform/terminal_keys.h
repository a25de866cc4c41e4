// How the keys a terminal delivers become the raw keys of the key table. Kept apart from
// the presenter so the mapping can be checked without a terminal.
#pragma once
#include <string>
#include <string_view>
#include <vector>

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

// A key the terminal description names by its byte sequence (F1 "\033OP" ...), and the raw
// key of the table it stands for.
struct NamedSequence {
  std::string bytes;
  std::string raw;
};

enum class Decoded {
  Key,       // raw holds a key
  Beep,      // a character code page 932 cannot hold was taken
  NeedMore,  // the bytes at the front begin a key that has not arrived whole
  Nothing,   // no bytes
};

// Takes one key from the front of the bytes the terminal sent. `timedOut`: the bytes have
// waited long enough that what has begun is all there is (a lone escape is ESC). Bytes
// that make no key are dropped; a character cut short is dropped alone, and what follows
// it is read as it is, so the next typed character is never lost with it.
Decoded DecodeTerminalInput(std::string& in, const std::vector<NamedSequence>& named, bool timedOut,
                            std::string& raw);
