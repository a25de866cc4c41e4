// The bytes an import reads: a file, a pipe or standard input, taken for what its content
// is. A CSV file (Shift-JIS, UTF-8, UTF-16 with a byte-order mark) is read in pieces with
// flat memory whatever its size; a workbook is handed to the workbook reader whole; anything
// else (a zip file that is no workbook, a PDF, an image, a file with NUL bytes) is refused
// before anything of the card is touched.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"

enum class InputKind { Text, Workbook, Refused };

struct ImportInput {
  File file;
  bool stream = false;   // a pipe or standard input: read in order, once
  int64_t offset = 0;    // a regular file: where the next read goes
  int64_t limit = 0;     // a regular file: its length when it was opened, what is read
  bool atEnd = false;    // nothing more comes from the file
  InputKind kind = InputKind::Text;
  bool utf8 = false;     // the text started with a UTF-8 byte-order mark
  bool utf16 = false;    // the text is UTF-16 (`bigEndian` or not), read as UTF-8
  bool bigEndian = false;
  // The text read and not yet taken: [at, ready) may be taken; [ready, end) is held back,
  // a ^Z at the end of what was read, which ends the file when nothing follows it.
  std::string buffer;
  size_t at = 0, ready = 0;
  std::string undecoded;  // UTF-16 bytes of a character not yet whole
};

// Opens the input and looks at its first block to tell what it is (in.kind). `pipes`: a
// pipe may be named, and "-" is standard input.
int OpenImportInput(ImportInput& in, std::string_view name, bool pipes);
// Reads more of the text into the buffer, after what is still to be taken (the bytes taken
// before go). At the end of the file a final ^Z (DOS's end of a text file) is dropped.
int MoreImportInput(ImportInput& in);
// The whole input from its start into `fd` (a scratch file), for a workbook that came
// through a pipe: a zip file is read from its end.
int CopyImportInput(ImportInput& in, int fd);
