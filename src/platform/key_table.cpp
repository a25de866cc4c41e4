/*
 * Turns keys into their raw bytes and back through kKeyTable, which is indexed by Key one way and
 * scanned in order the other, so the first matching entry wins.
 */
#include "platform/key_table.h"

namespace {

// An extended key is a zero byte followed by its code.
bool Matches(const KeyTableEntry& e, std::string_view raw) {
  if (e.extended) return raw.size() == 2 && raw[0] == '\0' && static_cast<unsigned char>(raw[1]) == e.code;
  return raw.size() == 1 && static_cast<unsigned char>(raw[0]) == e.code;
}

}  // namespace

const KeyTableEntry& KeyEntry(Key k) { return kKeyTable[static_cast<size_t>(k)]; }

std::string RawKey(Key k) {
  const KeyTableEntry& e = KeyEntry(k);
  if (e.extended) return std::string{'\0', static_cast<char>(e.code)};
  return std::string(1, static_cast<char>(e.code));
}

// `n` counts from 1: 3 gives the value of F1 plus 2.
Key FunctionKey(int n) { return static_cast<Key>(static_cast<int>(Key::F1) + n - 1); }

const KeyTableEntry* KeyOfRaw(std::string_view raw) {
  if (raw.empty() || raw.size() > 2) return nullptr;
  for (const KeyTableEntry& e : kKeyTable)
    if (Matches(e, raw)) return &e;
  return nullptr;
}

const KeyTableEntry* KeyOfName(std::string_view name) {
  if (name == kReturnShort) return &KeyEntry(Key::Return);
  // Entries without a name are skipped, so an empty `name` cannot match them.
  for (const KeyTableEntry& e : kKeyTable)
    if (*e.name != '\0' && name == e.name) return &e;
  return nullptr;
}

bool IsKey(std::string_view raw, Key k) { return Matches(KeyEntry(k), raw); }
