#include "store/index_file.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "errors/errors.h"
#include "platform/console.h"
#include "platform/pace.h"
#include "platform/sjis.h"
#include "store/match.h"
#include "toolkit/draw.h"

namespace {

// Index searches read block after block: a window spares a system call per block.
constexpr size_t kIndexReadAhead = 256 * 1024;
// A build writes its blocks in pieces of this size.
constexpr size_t kIndexPiece = 1 << 20;

std::string_view TrimBlanks(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && s[a] == ' ') ++a;
  while (b > a && s[b - 1] == ' ') --b;
  return s.substr(a, b - a);
}

// The blocks of the index being replaced from block `after` + 1 on, added to the new one.
int KeepBlocksAfter(ReplacingFile& index, const std::string& name, int64_t after) {
  File old;
  if (FileOpen(old, name, OpenMode::Read) != kOk) return kOk;  // none: nothing to keep
  std::string chunk(kIndexPiece, '\0');
  for (int64_t at = after * kIndexBlock;;) {
    size_t got = 0;
    int rc = FileReadAt(old, at, chunk.data(), chunk.size(), got);
    if (rc == kOk && got > 0) rc = ReplaceWrite(index, std::string_view(chunk.data(), got));
    if (rc != kOk || got == 0) return rc;
    at += static_cast<int64_t>(got);
  }
}

// While an index is built, a command-line job's messages name it.
struct NamedInJobMessages {
  Console& console;
  std::string before;
  NamedInJobMessages(Console& c, const std::string& name) : console(c), before(c.jobFile) { c.jobFile = name; }
  ~NamedInJobMessages() { console.jobFile = before; }
};

// An index that could not be built is older than its data, and a search builds it again;
// the user hears of the failure all the same.
int Failed(Ui& ui, int rc) {
  HandleError(ui, rc);
  TellFlagError(ui);
  return rc;
}

}  // namespace

std::string IndexFileName(int card, int field) {
  return "IX" + std::to_string(card) + "X" + std::to_string(field) + ".INX";
}

void RebuildSetIndexes(Ui& ui, int card, const CardDef& def, CardData& data) {
  for (int k = 1; k <= 3; ++k)
    if (def.indexField[k] != 0) BuildIndex(ui, card, def, data, def.indexField[k]);
}

bool OpenIndex(Ui& ui, File& index, int card, int field) {
  if (!Succeeded(ui, FileOpen(index, IndexFileName(card, field), OpenMode::ReadWrite))) return false;
  FileSetReadAhead(index, kIndexReadAhead);
  return true;
}

int BuildIndex(Ui& ui, int card, const CardDef& def, CardData& data, int field) {
  // A field without length would make every block hold an endless number of entries.
  if (field < 1 || field > kMaxFields || def.field[field].length <= 0) {
    HandleError(ui, kDivisionByZero);
    return kDivisionByZero;
  }
  const int len = def.field[field].length;
  const int recordLength = data.recordLength;
  if (len > kIndexBlock || recordLength <= 0) {
    HandleError(ui, kIllegalFunctionCall);
    return kIllegalFunctionCall;
  }
  // Written whole beside the old index and put in its place at the end, so that a failure
  // or a kill leaves the old index, which is then older than its data and built again
  // before the next search through it (BringIndexUpToDate).
  const std::string name = IndexFileName(card, field);
  const NamedInJobMessages named(ui.console, name);
  // The index describes the records on disk: after a power cut an index that reached the
  // disk must not lead to records that did not.
  // (A card without a data file has no records to describe.)
  int rc = FileIsOpen(data.file) ? FileSync(data.file) : kOk;
  if (rc != kOk) return Failed(ui, rc);
  ReplacingFile index;
  rc = ReplaceBegin(index, name);
  if (rc != kOk) return Failed(ui, rc);

  const int perBlock = kIndexBlock / len;
  std::string piece;
  piece.reserve(kIndexPiece + kIndexBlock);
  int64_t position = 1;
  int64_t block = 1;
  PrintAt(ui, 24, 1, Sjis("索引編成中:") + NumberText(field), true);
  StartLongWork(ui.console);
  bool complete = false;
  for (;;) {
    piece.append(kIndexBlock, ' ');
    char* blockBytes = piece.data() + piece.size() - kIndexBlock;
    size_t slot = 0;
    int count = 1;
    for (;;) {
      if (EscPressed(ui.console)) break;
      if (position > data.length) {
        complete = true;
        break;
      }
      ReadRecord(ui, data, position);
      std::string_view value = TrimBlanks(FieldValue(def, data.record, field, 1));
      // A field that lies past the end of the record has no bytes at all (not even an
      // address): its slot stays blank.
      if (!value.empty())
        std::memcpy(blockBytes + slot, value.data(), std::min(value.size(), static_cast<size_t>(len)));
      slot += static_cast<size_t>(len);
      position += recordLength;
      if (++count > perBlock) break;
    }
    const bool last = count <= perBlock;  // stopped inside this block
    if (piece.size() >= kIndexPiece || last) {
      rc = ReplaceWrite(index, piece);
      if (rc != kOk) return Failed(ui, rc);
      piece.clear();
    }
    if (last) break;
    ++block;
  }
  // Blocks of an earlier, longer build would only give candidates that the data file no
  // longer has; a build stopped by ESC keeps them, as they still lead to later records.
  if (!complete) rc = KeepBlocksAfter(index, name, block);
  if (rc == kOk) rc = ReplaceCommit(index);
  return rc == kOk ? kOk : Failed(ui, rc);
}

bool IndexIsCurrent(int card, int field, const CardData& data) {
  return FileWrittenAfter(IndexFileName(card, field), data.name);
}

void BringIndexUpToDate(Ui& ui, int card, const CardDef& def, CardData& data, int field) {
  if (!IndexIsCurrent(card, field, data)) BuildIndex(ui, card, def, data, field);
}

bool IndexSearch(Ui& ui, File& index, int fieldLength, int recordLength, const std::string& text,
                 int64_t& block, int& searchPosition, std::string& blockBuffer, int64_t& candidate,
                 bool* stopped) {
  if (stopped) *stopped = false;
  if (fieldLength <= 0) {
    HandleError(ui, kDivisionByZero);
    return false;
  }
  if (fieldLength > kIndexBlock || recordLength <= 0) {
    HandleError(ui, kIllegalFunctionCall);
    return false;
  }
  int64_t length = 0;
  if (!Succeeded(ui, FileLength(index, length))) return false;
  const int64_t blocks = length / kIndexBlock;
  const int perBlock = kIndexBlock / fieldLength;
  if (block < 1) block = 1;
  if (blockBuffer.size() < static_cast<size_t>(kIndexBlock)) blockBuffer.resize(kIndexBlock, ' ');
  for (bool between = false; block <= blocks; between = true) {
    if (between && EscPressed(ui.console)) {
      if (stopped) *stopped = true;
      return false;
    }
    size_t got = 0;
    if (!Succeeded(ui, FileReadAt(index, (block - 1) * kIndexBlock, blockBuffer.data(), kIndexBlock, got)))
      return false;
    std::string_view bytes(blockBuffer.data(), got);
    size_t from = searchPosition < 1 ? 0 : static_cast<size_t>(searchPosition - 1);
    size_t j = from <= bytes.size() && (!text.empty() || from < bytes.size()) ? FindBytes(bytes, text, from)
                                                                              : std::string_view::npos;
    // The blank tail after the last slot belongs to no record.
    if (j != std::string_view::npos && static_cast<int64_t>(j / fieldLength) < perBlock) {
      int64_t entry = static_cast<int64_t>(j / fieldLength) + 1;
      int64_t record = (block - 1) * perBlock + entry;
      candidate = (record - 1) * recordLength + 1;
      searchPosition = static_cast<int>(j) + 1 + fieldLength;
      return true;
    }
    searchPosition = 1;
    ++block;
  }
  return false;
}
