#include "entry/import_input.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/file_calls.h"
#include "platform/sjis.h"
#include "platform/text_encoding.h"

namespace {

constexpr size_t kReadChunk = 1 << 20;
// What is looked at to tell a text from anything else.
constexpr size_t kFirstBlock = 64 * 1024;
constexpr char kCtrlZ = 0x1A;

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Files that are plainly no text, whatever their first block holds besides.
bool IsOtherKnownFile(std::string_view s) {
  return StartsWith(s, "%PDF-") || StartsWith(s, "\x89PNG") || StartsWith(s, "\xFF\xD8\xFF") ||
         StartsWith(s, "GIF87a") || StartsWith(s, "GIF89a");
}

int ReadRaw(ImportInput& in, std::string& out, size_t want) {
  const size_t was = out.size();
  if (!in.stream) want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(want), in.limit - in.offset));
  if (want == 0) {
    in.atEnd = true;
    return kOk;
  }
  out.resize(was + want);
  size_t got = 0;
  const int rc = in.stream ? FileReadNext(in.file, out.data() + was, want, got)
                           : FileReadAt(in.file, in.offset, out.data() + was, want, got);
  out.resize(was + got);
  if (rc != kOk) return rc;
  in.offset += static_cast<int64_t>(got);
  if (got == 0) in.atEnd = true;
  // A file that became shorter while it was read ends where it ends now.
  if (!in.stream && got < want) in.limit = in.offset;
  return kOk;
}

unsigned Unit(const ImportInput& in, std::string_view b, size_t i) {
  const unsigned first = static_cast<unsigned char>(b[i]), second = static_cast<unsigned char>(b[i + 1]);
  return in.bigEndian ? (first << 8 | second) : (second << 8 | first);
}

// UTF-16 into the buffer as UTF-8; a character cut off by the end of what was read waits
// for the rest. A surrogate without its partner becomes U+FFFD (stored as "〓").
void DecodeUtf16(ImportInput& in, std::string_view raw) {
  in.undecoded.append(raw);
  const std::string_view b = in.undecoded;
  size_t i = 0;
  while (i + 2 <= b.size()) {
    const unsigned u = Unit(in, b, i);
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 4 > b.size()) break;
      const unsigned low = Unit(in, b, i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        AppendUtf8(in.buffer, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        i += 4;
        continue;
      }
      AppendUtf8(in.buffer, 0xFFFD);
      i += 2;
      continue;
    }
    AppendUtf8(in.buffer, u >= 0xDC00 && u <= 0xDFFF ? 0xFFFD : u);
    i += 2;
  }
  in.undecoded.erase(0, i);
  if (in.atEnd && !in.undecoded.empty()) {
    AppendUtf8(in.buffer, 0xFFFD);
    in.undecoded.clear();
  }
}

// Holds back a ^Z at the end of what was read, with the line ends around it, until it is
// known whether anything follows; at the end of the file it is dropped.
void HoldBackEnd(ImportInput& in) {
  const std::string& b = in.buffer;
  size_t k = b.size(), mark = std::string::npos;
  while (k > in.at && (b[k - 1] == kCtrlZ || b[k - 1] == '\r' || b[k - 1] == '\n')) {
    --k;
    if (b[k] == kCtrlZ) mark = k;
  }
  in.ready = b.size();
  if (mark == std::string::npos) return;
  if (in.atEnd) {
    in.buffer.resize(mark);
    in.ready = mark;
  } else if (b.size() - mark < kReadChunk) {
    // A run longer than a read is no end mark: it is taken as it is.
    in.ready = mark;
  }
}

void Take(ImportInput& in, std::string_view text) {
  if (in.utf16) DecodeUtf16(in, text);
  else in.buffer.append(text);
}

}  // namespace

int OpenImportInput(ImportInput& in, std::string_view name, bool pipes) {
  int rc = FileOpenInput(in.file, name, pipes, in.stream);
  if (rc != kOk) return rc;
  if (!in.stream) {
    rc = FileLength(in.file, in.limit);
    if (rc != kOk) return rc;
  }
  std::string first;
  while (first.size() < kFirstBlock && !in.atEnd) {
    rc = ReadRaw(in, first, kFirstBlock - first.size());
    if (rc != kOk) return rc;
  }
  in.buffer.reserve(kReadChunk + kReadChunk / 2);
  if (StartsWith(first, "PK\x03\x04") || StartsWith(first, "PK\x05\x06")) {
    in.kind = InputKind::Workbook;
    in.buffer = first;
    return kOk;
  }
  std::string_view text = first;
  if (StartsWith(text, "\xFF\xFE") || StartsWith(text, "\xFE\xFF")) {
    in.utf16 = true;
    in.bigEndian = text[0] == '\xFE';
    text.remove_prefix(2);
  } else if (StartsWith(text, kUtf8Mark)) {
    in.utf8 = true;
    text.remove_prefix(kUtf8Mark.size());
  }
  Take(in, text);
  if (IsOtherKnownFile(first) || in.buffer.find('\0') != std::string::npos) {
    in.kind = InputKind::Refused;
    return kOk;
  }
  HoldBackEnd(in);
  return kOk;
}

int MoreImportInput(ImportInput& in) {
  in.buffer.erase(0, in.at);
  in.ready -= std::min(in.ready, in.at);
  in.at = 0;
  if (in.atEnd) return kOk;
  std::string raw;
  std::string& into = in.utf16 ? raw : in.buffer;
  const int rc = ReadRaw(in, into, kReadChunk);
  if (rc != kOk) return rc;
  if (in.utf16) DecodeUtf16(in, raw);
  HoldBackEnd(in);
  return kOk;
}

int CopyImportInput(ImportInput& in, int fd) {
  std::string chunk = std::move(in.buffer);
  in.buffer.clear();
  for (;;) {
    for (std::string_view rest = chunk; !rest.empty();) {
      const ssize_t n = FileOs().write(fd, rest.data(), rest.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return n < 0 ? ErrnoToCode(errno) : kDeviceIo;
      rest.remove_prefix(static_cast<size_t>(n));
    }
    if (in.atEnd) return kOk;
    chunk.clear();
    const int rc = ReadRaw(in, chunk, kReadChunk);
    if (rc != kOk) return rc;
  }
}
