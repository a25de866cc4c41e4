// Shared by the screen tests: a fresh Ui with scripted keys, and a fresh working directory.
#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/types.h>

#include "types/card_definition.h"
#include "types/ui.h"

// Keys in the key file notation ({RETURN}, {F1}, {↑} ..., UTF-8 text types characters).
std::vector<std::string> Keys(const std::string& script);

// A Ui with the default colours, an empty card name list and the given keys; nothing is
// drawn. Extra keys for the looks of long work go to ui.console.keys.waiting.
void ResetUi(Ui& ui, const std::string& script = "");

// The text of a screen row as UTF-8, trailing blanks removed.
std::string Row(const Ui& ui, int row);
// Columns [col, col + n) of a row as UTF-8.
std::string RowPart(const Ui& ui, int row, int col, int n);
// The whole visible screen (rows 1-24), for failure messages.
std::string ScreenDump(const Ui& ui);

// Shift-JIS from a UTF-8 literal, and back.
std::string SJ(const std::string& utf8);
std::string U8(const std::string& sjis);

// Every test that touches files runs in a directory of its own, removed afterwards.
struct TempDir {
  std::filesystem::path path;
  std::filesystem::path previous;
  std::string outerBefore;  // the enclosing test directory, for tests that make a second one
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};

// A card of one text field filling the whole record, on the data file `file`.
CardDef OneFieldCard(const std::string& file, int length);

// Reads and writes whole files in the current directory (names in UTF-8).
std::string ReadBytes(const std::string& name);
void WriteBytes(const std::string& name, const std::string& bytes);
// A file of tests/data copied into the current directory under its own name (or `as`).
void CopyTestData(const std::string& relative, const std::string& as = "");

// Permissions do not bind the superuser. Run as root (as CI does), the body runs in a child
// process as an unprivileged user and its result comes back through the exit status; run
// as anyone else, it simply runs.
// A test's own directory (TempDir) is handed to that user first.
void AsUnprivileged(const std::function<void()>& body);
// The body in a child process as user `uid` (primary group the same number) with the
// supplementary `groups`, for tests of folders shared by a group. Skipped unless run as the
// superuser.
void AsUser(uid_t uid, const std::vector<gid_t>& groups, const std::function<void()>& body);

// The address sanitizer reserves terabytes of address space for its shadow memory, so a test
// that limits the address space of a child to see a read stay small cannot run under it.
#if defined(__SANITIZE_ADDRESS__)
#define SKIP_UNDER_ADDRESS_SANITIZER() GTEST_SKIP() << "the address space limit cannot hold the sanitizer"
#else
#define SKIP_UNDER_ADDRESS_SANITIZER() static_cast<void>(0)
#endif
