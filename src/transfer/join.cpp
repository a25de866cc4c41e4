#include "transfer/join.h"

#include <algorithm>
#include <cstring>

#include "browser/search_conditions.h"
#include "entry/record_display.h"
#include "errors/errors.h"
#include "platform/console.h"
#include "platform/pace.h"
#include "platform/sjis.h"
#include "store/new_data_file.h"
#include "store/record_scan.h"
#include "toolkit/dialogue.h"
#include "toolkit/draw.h"
#include "toolkit/help.h"
#include "toolkit/keys.h"
#include "toolkit/prompts.h"
#include "transfer/field_mapping.h"

namespace {

// Target records are read, replaced and written back in pieces of about this size.
constexpr size_t kTargetPiece = 256 * 1024;

// A deleted record's first byte is gone under the mark. Without the byte kept at its
// deletion (records deleted on the old machine, a side file lost) its key is unknown when
// the key's first value starts there: " 100" from "A100" must not match "100".
bool KeyUnknown(const CardDef& card, int field, std::string_view record) {
  return card.field[field].position == 1 && !record.empty() && record[0] == ' ';
}

// What the transfer writes: the target's records into a new file beside it, put in place
// at the end, so a kill or a full disk leaves the old records or the new ones, never a
// record half of each.
struct JoinOutput {
  NewDataFile fresh;
  std::vector<int64_t> revived;  // deleted target records made live that had a byte kept, in order
  std::string tail;              // bytes after the last whole target record
  int64_t replaced = 0;
  int64_t appended = 0;
};

// Slot and record numbers in the sorts' keys and payloads: eight bytes, most significant first,
// so that they sort as numbers.
std::string_view Number64(int64_t n, char (&bytes)[8]) {
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>(static_cast<uint64_t>(n) >> (56 - 8 * i));
  return {bytes, 8};
}

int64_t Number64(std::string_view bytes) {
  uint64_t n = 0;
  for (size_t i = 0; i < 8; ++i) n = n << 8 | static_cast<unsigned char>(bytes[i]);
  return static_cast<int64_t>(n);
}

// The join keeps nothing per record in memory: the keys of both cards and what is to be
// written go through sorts under one budget, each phase's sorts sharing it, and each card is
// read in file order.
//   sources  each source slot with a key: its key -> its slot (equal keys in slot order, so
//            the first of a key comes first);
//   targets  each target record with a key: its key -> its record number;
//   pairs    each target record whose key a source has: the source's slot -> the record
//            number, so that the sources are read once, in file order;
//   matched  the same by the target's record number -> the record built from the source
//            and the source's slot, which the writing of the target takes in file order;
//   used     the source slots that replaced a record, for the appending of the others.
// Only the records built for matches go through a sort: the keys' sorts stay small.
struct JoinWork {
  Ui& ui;
  CardDef& current;
  CardDef& other;
  CardData& source;
  CardData& target;
  int sourceKey, targetKey;
  const FieldMapping& mapping;
  size_t budget = SortMemoryBudget();
  size_t stride = 0;  // the longer of the two key fields
  ExternalSort sources{}, targets{}, pairs{}, matched{}, used{};
  int64_t matchedUpTo = 0;  // target records before this one were matched (ESC stops it)
};

bool Told(Ui& ui, int rc) { return Succeeded(ui, rc); }

// The key table: every source slot in file order (a last one cut short too: what it lacks
// reads as blanks, as it shows), "k" on row 24. ESC stops it: the slots not read match
// nothing.
bool ReadSourceKeys(JoinWork& w) {
  Ui& ui = w.ui;
  CardData& data = w.source;
  const int64_t length = data.recordLength;
  const int64_t slots = length > 0 ? (data.length + length - 1) / length : 0;
  if (!Told(ui, SortBegin(w.sources, data.name, w.stride + 2, w.budget))) return false;
  RecordScan scan;
  std::string_view record;
  std::string key;
  char number[8];
  StartLongWork(ui.console);
  int64_t k = 0;
  while (k < slots && !EscPressed(ui.console) && NextRecord(ui, data, scan, record)) {
    ++k;
    if (ProgressDue(ui.console)) PrintAt(ui, 24, 2, NumberText(k));
    // A deleted record is keyed by its own text, as it was before the deletion.
    std::string_view keyed = record;
    if (IsDeletedRecord(record)) {
      TakeRecord(data, record);
      TakeBackFirstByte(data, k);
      keyed = std::string_view(data.record.data(), record.size());
      if (KeyUnknown(w.current, w.sourceKey, keyed)) continue;
    }
    const std::string_view value = JoinKey(w.current, keyed, w.sourceKey);
    if (value.empty()) continue;
    EncodeSortKey(value, w.stride, 0, key);
    if (!Told(ui, SortAdd(w.sources, key, Number64(k, number)))) return false;
  }
  if (k > 0) PrintAt(ui, 24, 2, NumberText(k));
  return Told(ui, SortFinish(w.sources, w.budget / 4));
}

// The matching's pass over the target records in file order, "k/n" on row 24: the key of
// each. ESC stops it there; the records from that one on stay as they are.
bool ReadTargetKeys(JoinWork& w) {
  Ui& ui = w.ui;
  CardData& target = w.target;
  const size_t length = static_cast<size_t>(target.recordLength);
  const int64_t slots = target.length / target.recordLength;
  if (!Told(ui, SortBegin(w.targets, target.name, w.stride + 2, w.budget / 2))) return false;
  const int64_t perPiece = static_cast<int64_t>(std::max<size_t>(1, kTargetPiece / length));
  std::string piece(static_cast<size_t>(perPiece) * length, ' ');
  std::string key;
  char number[8];
  StartLongWork(ui.console);
  w.matchedUpTo = slots + 1;
  for (int64_t first = 1; first <= slots && w.matchedUpTo > slots; first += perPiece) {
    const int64_t count = std::min(perPiece, slots - first + 1);
    size_t got = 0;
    const size_t bytes = static_cast<size_t>(count) * length;
    if (!Told(ui, FileReadAt(target.file, (first - 1) * static_cast<int64_t>(length), piece.data(), bytes, got)))
      return false;
    if (got < bytes) std::memset(piece.data() + got, ' ', bytes - got);
    for (int64_t done = 0; done < count; ++done) {
      const int64_t record = first + done;
      if (EscPressed(ui.console)) {
        w.matchedUpTo = record;
        break;
      }
      if (ProgressDue(ui.console)) ShowCount(ui, record, slots);
      std::string_view keyed(piece.data() + static_cast<size_t>(done) * length, length);
      if (static_cast<unsigned char>(keyed[0]) == 255) {
        // A deleted record is keyed by its own text, as a deleted source record is.
        std::memcpy(target.record.data(), keyed.data(), length);
        target.record[0] = KeptFirstByte(target, record);
        keyed = std::string_view(target.record.data(), length);
        if (KeyUnknown(w.other, w.targetKey, keyed)) continue;
      }
      const std::string_view value = JoinKey(w.other, keyed, w.targetKey);
      if (value.empty()) continue;
      EncodeSortKey(value, w.stride, 0, key);
      if (!Told(ui, SortAdd(w.targets, key, Number64(record, number)))) return false;
    }
    if (w.matchedUpTo > slots) ShowCount(ui, first + count - 1, slots);
  }
  return Told(ui, SortFinish(w.targets, w.budget / 4));
}

// Both key tables side by side in key order: each target record gets the first source of
// its key.
bool MatchKeys(JoinWork& w) {
  Ui& ui = w.ui;
  if (!Told(ui, SortBegin(w.pairs, w.source.name, 8, w.budget / 2))) return false;
  SortItem source, target;
  int rc = kOk;
  bool haveSource = SortNext(w.sources, source, rc);
  while (rc == kOk && haveSource && SortNext(w.targets, target, rc)) {
    while (haveSource && source.key < target.key) haveSource = SortNext(w.sources, source, rc);
    if (!haveSource || source.key != target.key) continue;
    rc = SortAdd(w.pairs, source.payload, target.payload);
  }
  SortEnd(w.sources);
  SortEnd(w.targets);
  return Told(ui, rc) && Told(ui, SortFinish(w.pairs, w.budget / 2));
}

// The source records of the matches, read in file order (each once, however many target
// records take it), each built into a target record and sorted by the records it replaces.
bool BuildMatches(JoinWork& w) {
  Ui& ui = w.ui;
  SlotReader reader;
  if (!Told(ui, SortBegin(w.matched, w.target.name, 8, w.budget / 2)) || !OpenSlotReader(ui, reader, w.source))
    return false;
  const auto built = static_cast<size_t>(w.other.recordLength);
  std::string payload(built + 8, ' ');
  SortItem pair;
  int rc = kOk;
  int64_t last = 0;
  while (rc == kOk && SortNext(w.pairs, pair, rc)) {
    const int64_t slot = Number64(pair.key);
    if (slot != last) {
      ReadSlot(ui, w.source, reader, slot);
      TakeBackFirstByte(w.source, slot);
      // The record built from the slot, then the slot's number.
      BuildTargetRecord(w.mapping, w.current, w.source.record, w.other, payload, ui.env.wrapPosition);
      std::memcpy(payload.data() + built, pair.key.data(), 8);
      last = slot;
    }
    rc = SortAdd(w.matched, pair.payload, std::string_view(payload.data(), built + 8));
  }
  SortEnd(w.pairs);
  return Told(ui, rc) && Told(ui, SortFinish(w.matched, w.budget / 2));
}

// Whether the side file keeps the first byte of deleted record `record`: only those lines
// go when the record is made live, so the list of them is never longer than the side file.
bool HasKeptByte(const CardData& data, int64_t record) {
  const auto& kept = data.deletedBytes;
  const auto at = std::lower_bound(kept.begin(), kept.end(), record,
                                   [](const DeletedByte& d, int64_t r) { return d.record < r; });
  return at != kept.end() && at->record == record;
}

// Copies every target record into the new file, the matched ones replaced, and notes the
// source slots used. False after a read or write error (reported; the new file is gone).
bool WriteTargets(JoinWork& w, const ChildPlacement& placement, bool unmatchedToo, JoinOutput& out) {
  Ui& ui = w.ui;
  CardData& target = w.target;
  const size_t length = static_cast<size_t>(target.recordLength);
  const int64_t slots = target.length / target.recordLength;
  if (unmatchedToo && !Told(ui, SortBegin(w.used, w.source.name, 8, w.budget / 2))) {
    AbandonNewDataFile(out.fresh);
    return false;
  }
  const int64_t perPiece = static_cast<int64_t>(std::max<size_t>(1, kTargetPiece / length));
  std::string piece(static_cast<size_t>(perPiece) * length, ' ');
  SortItem next;
  int rc = kOk;
  bool have = SortNext(w.matched, next, rc);
  for (int64_t first = 1; first <= slots && rc == kOk; first += perPiece) {
    const int64_t count = std::min(perPiece, slots - first + 1);
    size_t got = 0;
    const size_t bytes = static_cast<size_t>(count) * length;
    rc = FileReadAt(target.file, (first - 1) * static_cast<int64_t>(length), piece.data(), bytes, got);
    if (rc != kOk) break;
    if (got < bytes) std::memset(piece.data() + got, ' ', bytes - got);
    const char* last = nullptr;
    for (; have && Number64(next.key) < first + count; have = SortNext(w.matched, next, rc)) {
      const int64_t record = Number64(next.key);
      char* at = piece.data() + static_cast<size_t>(record - first) * length;
      if (static_cast<unsigned char>(at[0]) == 255 && HasKeptByte(target, record)) out.revived.push_back(record);
      std::memcpy(at, next.payload.data(), length);
      last = at;
      if (unmatchedToo && (rc = SortAdd(w.used, next.payload.substr(length, 8), {})) != kOk) break;
      ++out.replaced;
    }
    if (rc != kOk) break;
    if (last != nullptr) std::memcpy(target.previous.data(), last, length);
    if (!AddRecord(ui, out.fresh, std::string_view(piece.data(), bytes))) return false;
  }
  if (rc == kOk && unmatchedToo) rc = SortFinish(w.used, w.budget / 2);
  SortEnd(w.matched);
  if (rc != kOk) {
    AbandonNewDataFile(out.fresh);
    HandleError(ui, rc);
    return false;
  }
  // The last record replaced, in the target's window.
  if (out.replaced > 0) ShowChildRecord(ui, w.other, target.previous, 1, placement);
  // A partial record at the end is no record; it stays unless records are appended over it.
  const int64_t whole = slots * static_cast<int64_t>(length);
  if (target.length > whole) {
    out.tail.assign(static_cast<size_t>(target.length - whole), ' ');
    size_t got = 0;
    if (!Succeeded(ui, FileReadAt(target.file, whole, out.tail.data(), out.tail.size(), got))) {
      AbandonNewDataFile(out.fresh);
      return false;
    }
    out.tail.resize(got);
  }
  return true;
}

// The source records that matched nothing, added after the target's records unless deleted
// or blank once built; ESC stops between records. False after a read or write error
// (reported; the new file is gone).
bool AppendUnmatched(JoinWork& w, const ChildPlacement& placement, JoinOutput& out) {
  Ui& ui = w.ui;
  CardData& source = w.source;
  const int64_t slots = source.length / source.recordLength;
  const size_t length = static_cast<size_t>(w.other.recordLength);
  const std::string_view built(w.target.previous.data(), length);
  SortItem used;
  int rc = kOk;
  bool haveUsed = SortNext(w.used, used, rc);
  RecordScan scan;
  std::string_view record;
  StartLongWork(ui.console);
  bool shownLast = true;
  for (int64_t i = 1; i <= slots && rc == kOk; ++i) {
    // ESC stops here too: the records appended so far stay.
    if (EscPressed(ui.console) || !NextRecord(ui, source, scan, record)) break;
    while (haveUsed && Number64(used.key) < i) haveUsed = SortNext(w.used, used, rc);
    if ((haveUsed && Number64(used.key) == i) || IsDeletedRecord(record)) continue;
    BuildTargetRecord(w.mapping, w.current, record, w.other, w.target.previous, ui.env.wrapPosition);
    if (built.find_first_not_of(' ') == std::string_view::npos) continue;
    if (!AddRecord(ui, out.fresh, built)) {
      SortEnd(w.used);
      return false;
    }
    ++out.appended;
    shownLast = ProgressDue(ui.console);
    if (shownLast) ShowChildRecord(ui, w.other, w.target.previous, 1, placement);
  }
  SortEnd(w.used);
  if (rc != kOk) {
    AbandonNewDataFile(out.fresh);
    HandleError(ui, rc);
    return false;
  }
  if (!shownLast) ShowChildRecord(ui, w.other, w.target.previous, 1, placement);
  return true;
}

// Puts the new file in place of the target's data file, when it differs from it. The bytes
// kept for restoring the records made live belong to records that are no longer there; the
// side file loses them only after the new records are in place, so a kill in between
// leaves a line for a live record, which its next deletion writes over.
bool CommitJoin(Ui& ui, CardDef& other, CardData& target, JoinOutput& out) {
  if (out.replaced == 0 && out.appended == 0) {
    AbandonNewDataFile(out.fresh);
    return true;
  }
  if (out.appended == 0 && !out.tail.empty() && !AddRecord(ui, out.fresh, out.tail)) return false;
  if (!CommitRewrittenDataFile(ui, out.fresh, target, other)) return false;
  if (!out.revived.empty() && !target.deletedBytes.empty()) {
    auto& kept = target.deletedBytes;
    kept.erase(std::remove_if(kept.begin(), kept.end(),
                              [&](const DeletedByte& d) {
                                return std::binary_search(out.revived.begin(), out.revived.end(), d.record);
                              }),
               kept.end());
    if (!Succeeded(ui, SaveDeletedBytes(target))) return false;
  }
  return true;
}

}  // namespace

// Blanks inside the key count, those around it do not: "  AB 1 " gives "AB 1". A right-aligned
// number thus equals the same digits stored left-aligned.
std::string_view JoinKey(const CardDef& card, std::string_view record, int field) {
  std::string_view v = FieldValue(card, record, field, 1);
  while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
  while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
  return v;
}

JoinCounts TransferByKey(Ui& ui, Catalogue& catalogue, CardDef& current, CardDef& other, CardData& data,
                         int n, int sourceKey, int targetKey, bool unmatchedToo) {
  JoinCounts counts;
  const FieldMapping mapping = BuildFieldMapping(current, other);
  CardData target;
  ClearErrorFlag(ui);
  if (!OpenDataFile(ui, target, other)) {
    BeepUi(ui);
    TellFlagError(ui);
    return counts;
  }
  JoinWork w{ui, current, other, data, target, sourceKey, targetKey, mapping};
  w.stride = static_cast<size_t>(std::max(current.field[sourceKey].length, other.field[targetKey].length));
  ChildPlacement placement;
  JoinOutput out;
  bool read = ReadSourceKeys(w);
  if (read) DrawChildCardScreen(ui, other, CardName(ui, n), 1, placement);
  read = read && ReadTargetKeys(w) && MatchKeys(w) && BuildMatches(w);
  const bool written = read && BeginNewDataFile(ui, out.fresh, target) &&
                       WriteTargets(w, placement, unmatchedToo, out) &&
                       (!unmatchedToo || AppendUnmatched(w, placement, out)) && CommitJoin(ui, other, target, out);
  // A failure leaves the target as it was, and the user hears of it.
  if (written) counts = {out.replaced, out.appended};
  else TellFlagError(ui);
  CloseDataFile(target);
  RebuildTargetIndexes(ui, catalogue, n);
  return counts;
}

namespace {

// The join dialogue: source card, target card, the key field of each, and whether the
// source records that match nothing are appended.
struct JoinDialogue {
  Ui& ui;
  Catalogue& catalogue;
  CardDef& current;
  CardDef& other;
  CardData& data;
  DrawMenuFrame frame;
  int title = Colour(ui, kCommentTitle);
  bool sourceChosen = false;
  int typed = 0;  // the number just typed
  std::string answer{};
  int source = 0, target = 0, sourceKey = 0, targetKey = 0;
  bool unmatchedToo = false;
};

enum JoinStep { kSource, kTarget, kSourceKey, kTargetKey, kUnmatched };
enum JoinEnd { kLeft, kTransfer };

using Step = DialogueStep<JoinDialogue>;

void RedrawMenu(JoinDialogue& j) { DrawMenuScreen(j.ui, j.frame); }
void RedrawFrame(JoinDialogue& j) { j.frame(j.ui); }

DialogueNext NoSuchField(JoinDialogue& j) {
  BeepUi(j.ui);
  TextPrompt(j.ui, 24, 2, "", 0, j.title, Sjis("その項目はありません"));
  return AskAgain();
}

void AskSource(JoinDialogue& j) {
  j.sourceChosen = AskSourceCard(j.ui, j.catalogue, j.current, j.data, Sjis("結合元カード番号"), HelpTopic::kJoin,
                                 j.frame);
  j.source = j.ui.env.currentCard;
}
DialogueNext CheckSource(JoinDialogue& j) { return j.sourceChosen ? GoToStep(kTarget) : LeaveDialogue(kLeft); }

void AskTarget(JoinDialogue& j) { j.typed = NumberPrompt(j.ui, 24, 2, 0, 2, j.title, Sjis("結合先カード番号")); }
DialogueNext CheckTarget(JoinDialogue& j) {
  if (!LoadTargetCard(j.ui, j.catalogue, j.other, j.typed)) {
    BeepUi(j.ui);
    NumberPrompt(j.ui, 24, 2, 0, 0, j.title, Sjis("カードがありません"));
    return AskAgain();
  }
  if (SameDataFile(j.current, j.other)) {
    // Records built from blank buffers over the very records the keys come from would
    // lose every hidden value and co-process command of the card.
    BeepUi(j.ui);
    return AskAgain();
  }
  j.target = j.typed;
  return GoToStep(kSourceKey);
}

void AskSourceKey(JoinDialogue& j) {
  ScreenClearText(j.ui.console.screen);
  FieldList(j.ui, j.current, CardName(j.ui, j.source));
  j.typed = NumberPrompt(j.ui, 24, 2, 0, 2, j.title, Sjis("結合元キー番号"));
}
DialogueNext CheckSourceKey(JoinDialogue& j) {
  if (!KeyFieldUsable(j.current, j.typed)) return NoSuchField(j);
  j.sourceKey = j.typed;
  return GoToStep(kTargetKey);
}

void AskTargetKey(JoinDialogue& j) {
  ScreenClearText(j.ui.console.screen);
  OtherFieldList(j.ui, j.other, CardName(j.ui, j.target));
  j.typed = NumberPrompt(j.ui, 24, 2, 0, 2, j.title, Sjis("結合先キー番号"));
}
DialogueNext CheckTargetKey(JoinDialogue& j) {
  if (!KeyFieldUsable(j.other, j.typed) || j.other.field[j.typed].type == kHidden) return NoSuchField(j);
  j.targetKey = j.typed;
  return GoToStep(kUnmatched);
}

void AskUnmatched(JoinDialogue& j) {
  // The last question before the target's records are rewritten: what a rewritten record
  // keeps is said here, where the user can still go back.
  Ui& ui = j.ui;
  SetColour(ui, Colour(ui, kKeyHelp));
  PrintAt(ui, 21, 2, Sjis("一致した結合先のカードは空白から作り直されます。結合元にない項目・"), true);
  PrintAt(ui, 22, 2, Sjis("隠し項目・コプロセスのコマンドは空白になります。"), true);
  j.answer = TextPrompt(ui, 24, 2, "N", 0, j.title, Sjis("キーの一致しないカードも転送しますか？"));
}
DialogueNext CheckUnmatched(JoinDialogue& j) {
  j.unmatchedToo = AnsweredYes(j.ui, j.answer);
  Blank(j.ui, 21, 1, 80);
  Blank(j.ui, 22, 1, 80);
  return LeaveDialogue(kTransfer);
}

// The source card prompt is a dialogue of its own: it deals with every key.
constexpr Step kJoinSteps[] = {
    {.ask = AskSource, .check = CheckSource, .accepts = AnyKey},
    {.ask = AskTarget, .check = CheckTarget, .back = GoToStep(kSource), .beforeBack = RedrawMenu,
     .help = HelpTopic::kJoin, .afterHelp = RedrawMenu},
    {.ask = AskSourceKey, .check = CheckSourceKey, .back = GoToStep(kTarget), .beforeBack = RedrawMenu,
     .help = HelpTopic::kJoin, .afterHelp = RedrawFrame},
    {.ask = AskTargetKey, .check = CheckTargetKey, .back = GoToStep(kSourceKey), .help = HelpTopic::kJoin,
     .afterHelp = RedrawFrame},
    {.ask = AskUnmatched, .check = CheckUnmatched, .back = GoToStep(kTargetKey), .help = HelpTopic::kJoin,
     .afterHelp = RedrawFrame},
};

}  // namespace

void Join(Ui& ui, Catalogue& catalogue, CardDef& current, CardDef& other, CardData& data,
          DrawMenuFrame frame) {
  JoinDialogue j{ui, catalogue, current, other, data, frame};
  if (RunDialogue<JoinDialogue>(ui, j, kJoinSteps, kSource) == kTransfer) {
    // From here the target is the current card: the main menu highlights it afterwards.
    ui.env.currentCard = j.target;
    TransferByKey(ui, catalogue, current, other, data, j.target, j.sourceKey, j.targetKey, j.unmatchedToo);
  }
  CloseDataFile(data);
}
