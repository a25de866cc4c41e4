// The key table: every key the programs know by code, by name and by the raw bytes that
// stand for it. The terminal decoder, the key file reader and the names the screens
// compare all read this one table.
//
// A raw key is what a wait for a key returns: one byte (a character or a control key), a
// zero byte and the key's extended code (the function and cursor keys), or the two bytes
// of a double-byte character. The codes are those of the old keyboard, which the system's
// screens and help texts describe.
#pragma once
#include <iterator>
#include <string>
#include <string_view>

enum class Key {
  Return, Esc, Bs, Tab, CtrlC, CtrlE, CtrlL, CtrlZ,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10,
  Up, Left, Right, Down, Help, RollUp, RollDown, Clr, Ins, Del,
};

struct KeyTableEntry {
  Key key;
  bool extended;       // a zero byte, then the code
  unsigned char code;  // the control key's byte, or the extended code
  // As key files and the screens name it (UTF-8); "" for a key that has no name there
  // (the terminal's own controls, taken before any screen sees them).
  const char* name;
};

inline constexpr KeyTableEntry kKeyTable[] = {
    {Key::Return, false, 13, "RETURN"}, {Key::Esc, false, 27, "ESC"},
    {Key::Bs, false, 8, "BS"},          {Key::Tab, false, 9, "TAB"},
    {Key::CtrlC, false, 3, "CTRL-C"},   {Key::CtrlE, false, 5, "CTRL-E"},
    {Key::CtrlL, false, 12, ""},        {Key::CtrlZ, false, 26, ""},
    {Key::F1, true, 59, "F1"},          {Key::F2, true, 60, "F2"},
    {Key::F3, true, 61, "F3"},          {Key::F4, true, 62, "F4"},
    {Key::F5, true, 63, "F5"},          {Key::F6, true, 64, "F6"},
    {Key::F7, true, 65, "F7"},          {Key::F8, true, 66, "F8"},
    {Key::F9, true, 67, "F9"},          {Key::F10, true, 68, "F10"},
    {Key::Up, true, 72, "↑"},           {Key::Left, true, 75, "←"},
    {Key::Right, true, 77, "→"},        {Key::Down, true, 80, "↓"},
    {Key::Help, true, 79, "HELP"},      {Key::RollUp, true, 81, "UP"},
    {Key::RollDown, true, 73, "DOWN"},  {Key::Clr, true, 71, "CLR"},
    {Key::Ins, true, 82, "INS"},        {Key::Del, true, 83, "DEL"},
};

// The table is indexed by the key.
constexpr bool KeyTableInOrder() {
  for (size_t i = 0; i < std::size(kKeyTable); ++i)
    if (static_cast<size_t>(kKeyTable[i].key) != i) return false;
  return true;
}
static_assert(KeyTableInOrder());

// Key files may shorten RETURN.
inline constexpr std::string_view kReturnShort = "RET";

// The entry of a key.
const KeyTableEntry& KeyEntry(Key k);
// The raw bytes of a key.
std::string RawKey(Key k);
// F1 ... F10 by number.
Key FunctionKey(int n);
// The entry of the key whose raw bytes these are; null for a character.
const KeyTableEntry* KeyOfRaw(std::string_view raw);
// The entry a key file names (its UTF-8 name, or the short RET); null for none.
const KeyTableEntry* KeyOfName(std::string_view name);
// Whether a raw key is this key.
bool IsKey(std::string_view raw, Key k);

// The raw bytes of the named keys, for code that builds or compares raw keys.
namespace rawkey {
inline std::string F(int n) { return RawKey(FunctionKey(n)); }
inline const std::string kEsc = RawKey(Key::Esc), kReturn = RawKey(Key::Return), kBs = RawKey(Key::Bs),
                         kTab = RawKey(Key::Tab);
inline const std::string kUp = RawKey(Key::Up), kLeft = RawKey(Key::Left), kRight = RawKey(Key::Right),
                         kDown = RawKey(Key::Down);
inline const std::string kHelp = RawKey(Key::Help), kRollUp = RawKey(Key::RollUp),
                         kRollDown = RawKey(Key::RollDown);
inline const std::string kClr = RawKey(Key::Clr), kIns = RawKey(Key::Ins), kDel = RawKey(Key::Del);
}  // namespace rawkey
