// How the bytes a terminal sends become raw keys of the key table.
#include "platform/terminal_keys.h"

#include <curses.h>

#include <optional>

#include "platform/key_table.h"
#include "platform/sjis.h"

namespace {

TerminalKey Table(Key k, std::string& raw) {
  raw = RawKey(k);
  return TerminalKey::Key;
}

}  // namespace

TerminalKey MapTerminalKey(bool isKeyCode, unsigned code, std::string& raw) {
  raw.clear();
  auto key = [&raw](Key k) { return Table(k, raw); };
  if (isKeyCode) {
    if (code >= static_cast<unsigned>(KEY_F(1)) && code <= static_cast<unsigned>(KEY_F(10)))
      return key(FunctionKey(1 + static_cast<int>(code - KEY_F(1))));
    switch (code) {
      case KEY_UP: return key(Key::Up);
      case KEY_LEFT: return key(Key::Left);
      case KEY_RIGHT: return key(Key::Right);
      case KEY_DOWN: return key(Key::Down);
      // HELP, CLR and the ROLL keys sit on End, Home and the page keys; the keypad's
      // corner keys and the Find/Select keys of VT220-style terminals are the same keys.
      case KEY_HOME: case KEY_A1: case KEY_FIND: return key(Key::Clr);
      case KEY_END: case KEY_C1: case KEY_SELECT: return key(Key::Help);
      case KEY_NPAGE: case KEY_C3: return key(Key::RollUp);
      case KEY_PPAGE: case KEY_A3: return key(Key::RollDown);
      case KEY_IC: return key(Key::Ins);
      case KEY_DC: return key(Key::Del);
      case KEY_BACKSPACE: return key(Key::Bs);
      case KEY_ENTER: return key(Key::Return);
      default: return TerminalKey::Drop;
    }
  }
  if (code == '\r' || code == '\n') return Table(Key::Return, raw);
  if (code == 0x7F || code == 0x08) return Table(Key::Bs, raw);
  // A lone zero byte would read as the start of an extended key.
  if (code == 0) return TerminalKey::Drop;
  if (code < 0x80) {
    raw.push_back(static_cast<char>(code));
    return TerminalKey::Key;
  }
  if (code < 0xA0) return TerminalKey::Drop;  // C1 controls
  if (!CodePointToSjis(static_cast<char32_t>(code), raw)) {
    raw.clear();
    return TerminalKey::Beep;
  }
  return TerminalKey::Key;
}

TerminalKey MapEscapeSequence(std::string_view seq, std::string& raw) {
  raw.clear();
  auto key = [&raw](Key k) { return Table(k, raw); };
  if (seq.size() < 2 || (seq[0] != '[' && seq[0] != 'O')) return TerminalKey::Drop;
  const char final = seq.back();
  // Keys held with Shift, Ctrl or Alt (a modifier after ';') are not keys of the table,
  // as they are not where the terminal description names them.
  if (seq.find(';') != std::string_view::npos) return TerminalKey::Drop;
  int number = 0;
  for (size_t i = 1; i < seq.size() && seq[i] >= '0' && seq[i] <= '9'; ++i)
    number = number * 10 + (seq[i] - '0');
  switch (final) {
    case 'A': return key(Key::Up);
    case 'B': return key(Key::Down);
    case 'C': return key(Key::Right);
    case 'D': return key(Key::Left);
    case 'H': return key(Key::Clr);
    case 'F': return key(Key::Help);
    case 'P': return key(Key::F1);
    case 'Q': return key(Key::F2);
    case 'R': return key(Key::F3);
    case 'S': return key(Key::F4);
    case 'M':
      if (seq[0] == 'O') return key(Key::Return);  // Enter on the keypad
      return TerminalKey::Drop;
    case '~':
      switch (number) {
        case 1: case 7: return key(Key::Clr);
        case 4: case 8: return key(Key::Help);
        case 2: return key(Key::Ins);
        case 3: return key(Key::Del);
        case 5: return key(Key::RollDown);
        case 6: return key(Key::RollUp);
        case 11: case 12: case 13: case 14: case 15: return key(FunctionKey(1 + number - 11));
        case 17: case 18: case 19: case 20: case 21: return key(FunctionKey(6 + number - 17));
        default: return TerminalKey::Drop;
      }
    default: return TerminalKey::Drop;
  }
}

std::string AltDigitKey(unsigned code) {
  if (code < '0' || code > '9') return {};
  return RawKey(FunctionKey(code == '0' ? 10 : static_cast<int>(code - '0')));
}

namespace {

// Length of the UTF-8 character a lead byte starts; 0 for a byte that starts none.
int Utf8Length(unsigned char b) {
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

Decoded FromMapped(TerminalKey k) {
  return k == TerminalKey::Key ? Decoded::Key : k == TerminalKey::Beep ? Decoded::Beep : Decoded::Nothing;
}

// A CSI (parameters up to a final byte) or SS3 (one byte) sequence at the front of in: a
// key, NeedMore, or nullopt when it is dropped whole (no key of the table, a report, or
// cut short).
std::optional<Decoded> DecodeControlSequence(std::string& in, bool timedOut, std::string& raw) {
  size_t end = 2;
  if (in[1] == '[')
    while (end < in.size() && end < 32 && static_cast<unsigned char>(in[end]) >= 0x20 &&
           static_cast<unsigned char>(in[end]) < 0x40)
      ++end;
  if (end >= in.size()) {
    if (!timedOut) return Decoded::NeedMore;
    in.erase(0, in.size());  // a sequence cut short: nothing of it is a key
    return std::nullopt;
  }
  std::string seq = in.substr(1, end);
  in.erase(0, end + 1);
  if (MapEscapeSequence(seq, raw) == TerminalKey::Key) return Decoded::Key;
  return std::nullopt;
}

// Input that starts with an escape: a key the terminal description names (whole or still
// arriving), Alt with a digit, a control sequence, or the escape key itself.
std::optional<Decoded> DecodeEscape(std::string& in, const std::vector<NamedSequence>& named, bool timedOut,
                                    std::string& raw) {
  bool prefix = false;
  for (const NamedSequence& n : named) {
    if (in.compare(0, n.bytes.size(), n.bytes) == 0) {
      raw = n.raw;
      in.erase(0, n.bytes.size());
      return Decoded::Key;
    }
    prefix = prefix || (in.size() < n.bytes.size() && n.bytes.compare(0, in.size(), in) == 0);
  }
  if (in.size() == 1) {
    if (!timedOut) return Decoded::NeedMore;
    in.erase(0, 1);
    raw = RawKey(Key::Esc);
    return Decoded::Key;
  }
  const unsigned char next = static_cast<unsigned char>(in[1]);
  std::string alt = AltDigitKey(next);
  if (!alt.empty()) {
    in.erase(0, 2);
    raw = alt;
    return Decoded::Key;
  }
  if (next == '[' || next == 'O') return DecodeControlSequence(in, timedOut, raw);
  if (prefix && !timedOut) return Decoded::NeedMore;
  // Escape and then another key: the escape is a key of its own.
  in.erase(0, 1);
  raw = RawKey(Key::Esc);
  return Decoded::Key;
}

// A UTF-8 character at the front of in: its key, a beep, NeedMore, or nullopt when it is
// dropped (a byte that starts no character, a character cut short or of no key).
std::optional<Decoded> DecodeCharacter(std::string& in, bool timedOut, std::string& raw) {
  const int len = Utf8Length(static_cast<unsigned char>(in[0]));
  if (len == 0) {
    in.erase(0, 1);  // a byte that starts no character
    return std::nullopt;
  }
  int have = 1;
  while (have < len && have < static_cast<int>(in.size()) && (static_cast<unsigned char>(in[have]) & 0xC0) == 0x80)
    ++have;
  if (have < len) {
    if (have == static_cast<int>(in.size()) && !timedOut) return Decoded::NeedMore;
    // Cut short: only its own bytes go.
    in.erase(0, static_cast<size_t>(have));
    return std::nullopt;
  }
  size_t i = 0;
  const char32_t cp = NextCodePoint(std::string_view(in).substr(0, static_cast<size_t>(len)), i);
  in.erase(0, static_cast<size_t>(len));
  if (cp == 0xFFFD) return std::nullopt;  // overlong or surrogate forms
  const Decoded d = FromMapped(MapTerminalKey(false, static_cast<unsigned>(cp), raw));
  if (d == Decoded::Nothing) return std::nullopt;
  return d;
}

}  // namespace

Decoded DecodeTerminalInput(std::string& in, const std::vector<NamedSequence>& named, bool timedOut,
                            std::string& raw) {
  raw.clear();
  while (!in.empty()) {
    const std::optional<Decoded> d =
        in[0] == '\x1b' ? DecodeEscape(in, named, timedOut, raw) : DecodeCharacter(in, timedOut, raw);
    if (d) return *d;
  }
  return Decoded::Nothing;
}
