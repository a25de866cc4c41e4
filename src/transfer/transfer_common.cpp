/*
 * Supports jobs that copy records from one card's data file to another, from choosing the cards to
 * refreshing indexes afterwards. A slot reader fills the record buffer in CardData, and an
 * appender gathers records in memory before writing them to the file's end. StartAppending must
 * come before the first AppendRecord and FinishAppending after the last, or the final partial
 * piece never reaches the file. Screen state, card names and the error flag travel in the shared
 * Ui.
 */
#include "transfer/transfer_common.h"

#include <algorithm>
#include <cstring>

#include "errors/errors.h"
#include "platform/console.h"
#include "platform/sjis.h"
#include "store/index_file.h"
#include "store/own_files.h"
#include "toolkit/draw.h"
#include "toolkit/help.h"
#include "toolkit/keys.h"
#include "toolkit/prompts.h"

namespace {

// Appended records leave in pieces of this size: one system call per some thousand records.
constexpr size_t kAppendPiece = 256 * 1024;

// A card that can be chosen: a slot with a name and a record in the catalogue.
bool CardDefined(Ui& ui, Catalogue& catalogue, int n) {
  // The range test comes first because n indexes cardName, which has entries only up to 45.
  if (n < 1 || n > kMaxCards || Trim(ui.env.cardName[n]).empty()) return false;
  ClearErrorFlag(ui);
  return n <= CatalogueRecordCount(ui, catalogue);
}

}  // namespace

void DrawMenuScreen(Ui& ui, DrawMenuFrame frame) {
  frame(ui);
  DrawCardList(ui);
}

// An answer ended by a named key is not a yes, even if its text is Y.
bool AnsweredYes(const Ui& ui, const std::string& answer) {
  return ui.lastKey.empty() && (answer == "Y" || answer == "y");
}

std::string CardName(const Ui& ui, int n) { return n >= 1 && n <= kMaxCards ? ui.env.cardName[n] : ""; }

bool AskSourceCard(Ui& ui, Catalogue& catalogue, CardDef& current, CardData& data, const std::string& title,
                   HelpTopic helpTopic, DrawMenuFrame frame) {
  BeepUi(ui);
  for (;;) {
    const int n = NumberPrompt(ui, 24, 2, 0, 2, Colour(ui, kCommentTitle), title);
    if (Accepted(ui)) {
      // The tests run left to right and stop at the first failure; a refused number beeps and
      // prompts again, so current and data count only once true is returned.
      if (CardDefined(ui, catalogue, n) && CatalogueRead(ui, catalogue, n, current) && OpenDataFile(ui,
          data, current)) {
        ui.env.currentCard = n;
        return true;
      }
      BeepUi(ui);
    } else if (KeyIs(ui, "ESC")) {
      ui.env.currentCard = 1;
      return false;
    } else if (KeyIs(ui, "HELP")) {
      ShowHelp(ui, helpTopic);
      DrawMenuScreen(ui, frame);
    } else {
      BeepUi(ui);
    }
  }
}

bool LoadTargetCard(Ui& ui, Catalogue& catalogue, CardDef& other, int n) {
  if (!CardDefined(ui, catalogue, n) || !CatalogueReadOther(ui, catalogue, n,
      other) || !CardIsUsable(other)) return false;
  CardData probe;
  if (!OpenDataFile(ui, probe, other)) return false;
  CloseDataFile(probe);
  return true;
}

// The limits on f are checked before field[f] is touched, and kMaxFields holds even if fieldCount
// is larger.
bool KeyFieldUsable(const CardDef& card, int f) {
  return f >= 1 && f <= kMaxFields && f <= card.fieldCount && !Trim(card.field[f].name).empty() &&
         card.field[f].length > 0;
}

bool OpenSlotReader(Ui& ui, SlotReader& reader, const CardData& data) {
  // A negative last marks that nothing has been read yet, which sends the first read through the
  // window.
  reader.last = -1;
  return Succeeded(ui, FileOpen(reader.direct, data.name, OpenMode::Read));
}

void ReadSlot(Ui& ui, CardData& data, SlotReader& reader, int64_t slot) {
  const int64_t length = data.recordLength;
  // Positions are 1-based: with 82-byte records, slot 3 starts at 2 * 82 + 1 = 165, which is
  // offset 164 for FileReadAt below.
  const int64_t position = (slot - 1) * length + 1;
  // Slots a little ahead of the last one come through the window; a jump reads just the
  // record, where refilling the window would copy far more than is used of it.
  const int64_t windowRecords = static_cast<int64_t>(data.file.windowSize) / length;
  const int64_t ahead = slot - reader.last;
  // If the window holds 800 records, slots 1 to 50 ahead count as a run. The minimum of 1 keeps
  // the very next slot in the run when records are large; the same slot again or an earlier one is
  // read directly.
  const bool inRun = reader.last < 0 || (ahead > 0 && ahead <= std::max<int64_t>(1, windowRecords / 16));
  // Updated on both paths, so the slot following a jump counts as a run again.
  reader.last = slot;
  if (inRun) {
    ReadRecord(ui, data, position);
    return;
  }
  size_t got = 0;
  const int rc = FileReadAt(reader.direct, position - 1, data.record.data(), static_cast<size_t>(length), got);
  // A failed read counts as no bytes, so the whole record turns blank instead of keeping the
  // previous one's text.
  if (rc != kOk) got = 0;
  // What the file cannot give reads as blanks, as ReadRecord has it.
  if (got < static_cast<size_t>(length)) std::memset(data.record.data() + got, ' ', static_cast<size_t>(length) - got);
  HandleError(ui, rc);
}

// Changes only the buffer; the record in the file keeps its deletion mark.
void TakeBackFirstByte(CardData& data, int64_t slot) {
  if (IsDeleted(data)) data.record[0] = KeptFirstByte(data, slot);
}

void StartAppending(RecordAppender& out, const CardData& data) {
  out.pending.clear();
  // Pending stays below one piece between calls, so room for one more record avoids reallocation.
  out.pending.reserve(kAppendPiece + kMaxRecordLength);
  out.position = AppendPosition(data);
}

bool FinishAppending(Ui& ui, CardData& data, RecordAppender& out) {
  if (out.pending.empty()) return true;
  // On failure the pending records are dropped and position stays put, so they are not retried.
  const int rc = FileWriteAt(data.file, out.position - 1, out.pending.data(), out.pending.size());
  if (!Succeeded(ui, rc)) {
    out.pending.clear();
    return false;
  }
  out.position += static_cast<int64_t>(out.pending.size());
  // With position 165 and 82 bytes pending, position becomes 247 and the length 246; the maximum
  // keeps the length from shrinking.
  data.length = std::max(data.length, out.position - 1);
  out.pending.clear();
  return true;
}

bool AppendRecord(Ui& ui, CardData& data, RecordAppender& out, std::string_view record) {
  out.pending.append(record);
  return out.pending.size() < kAppendPiece || FinishAppending(ui, data, out);
}

void ShowCount(Ui& ui, int64_t k, int64_t n) { PrintAt(ui, 24, 2, NumberText(k) + "/" + NumberText(n)); }

bool SameDataFile(const CardDef& a, const CardDef& b) { return SameFile(a.dataFile, b.dataFile); }

namespace {

void RebuildIndexesOf(Ui& ui, int n, const CardDef& def) {
  // A card without index fields returns before its data file is opened.
  if (def.indexField[1] == 0 && def.indexField[2] == 0 && def.indexField[3] == 0) return;
  CardData data;
  if (!OpenDataFile(ui, data, def)) return;
  RebuildSetIndexes(ui, n, def, data);
  CloseDataFile(data);
}

bool StoredCard(Ui& ui, Catalogue& catalogue, int n, CardDef& def) {
  std::string image, name;
  ClearErrorFlag(ui);
  if (!CatalogueReadImage(ui, catalogue, n, image)) return false;
  RecordToCard(image, def, name);
  return true;
}

}  // namespace

void RebuildTargetIndexes(Ui& ui, Catalogue& catalogue, int n) {
  CardDef target;
  if (!StoredCard(ui, catalogue, n, target)) return;
  RebuildIndexesOf(ui, n, target);
  // Another card kept on the same data file reads the same records: its indexes are as
  // stale. By name too, for a data file that was erased.
  ClearErrorFlag(ui);
  // The cap keeps m within cardName even if the catalogue holds more records.
  const int cards = std::min(kMaxCards, CatalogueRecordCount(ui, catalogue));
  for (int m = 1; m <= cards; ++m) {
    CardDef other;
    if (m == n || Trim(ui.env.cardName[m]).empty() || !StoredCard(ui, catalogue, m, other)) continue;
    if (SameFileOrName(Trim(other.dataFile), Trim(target.dataFile))) RebuildIndexesOf(ui, m, other);
  }
}
