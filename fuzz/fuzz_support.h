// What every fuzz target shares: a scratch directory for the files it writes, a fresh
// headless Ui with scripted keys, and the input cut into pieces.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "types/ui.h"

// The first call makes an empty directory of its own and moves into it (removed at exit);
// every later call empties it again, so that no input sees the files of another.
void EnterScratchDirectory();
// A Ui as the programs start it: default colours, nothing drawn, the keys of the script.
void FreshUi(Ui& ui, std::string_view keys);
void PutFile(const std::string& name, std::string_view bytes);

// Reads an input front to back: small numbers and pieces of bytes, zero or empty once the
// input is used up.
struct InputReader {
  std::string_view rest;
  InputReader(const uint8_t* data, size_t size) : rest(reinterpret_cast<const char*>(data), size) {}
  unsigned Byte();
  unsigned Word();  // two bytes, low first
  std::string_view Take(size_t n);
};

// An import from outside: a card of fuzzed shape on CTBL1.DAT (up to 8 fields of every
// type, repeated or not, with or without the co-process area; the byte after the field
// count says whether the import replaces the records), the rest of the input the file it
// reads in `format`. `namedApart`: the fields are named F1, F2 ... (for readers that go by
// titles), else all F.
enum class ImportFormat;
void FuzzImport(InputReader& in, bool namedApart, ImportFormat format);
