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

uint64_t HashKey(std::string_view key) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : key) h = (h ^ c) * 1099511628211ull;
  return h ^ (h >> 29);
}

void ReadJoinKeys(Ui& ui, CardData& data, const CardDef& card, int field, KeyTable& keys) {
  const int64_t length = data.recordLength;
  // A last record cut short is keyed too: what it lacks reads as blanks, as it shows.
  const int64_t slots = length > 0 ? (data.length + length - 1) / length : 0;
  StartKeyTable(keys, card.field[field].length, slots);
  StartLongWork(ui.console);
  for (int64_t k = 1; k <= slots; ++k) {
    if (EscPressed(ui.console)) break;
    if (ProgressDue(ui.console)) PrintAt(ui, 24, 2, NumberText(k));
    ReadRecord(ui, data, (k - 1) * length + 1);
    // A deleted record is keyed by its own text, as it was before the deletion.
    const bool deleted = IsDeleted(data);
    TakeBackFirstByte(data, k);
    AddKey(keys, deleted && KeyUnknown(card, field, data.record) ? std::string_view()
                                                                        : JoinKey(card, data.record, field));
  }
  if (keys.Count() > 0) PrintAt(ui, 24, 2, NumberText(keys.Count()));
}

// What the transfer writes: the target's records into a new file beside it, put in place
// at the end, so a kill or a full disk leaves the old records or the new ones, never a
// record half of each.
struct JoinOutput {
  NewDataFile fresh;
  std::vector<int64_t> revived;  // deleted target records made live, in order
  std::string tail;              // bytes after the last whole target record
  int64_t replaced = 0;
  int64_t appended = 0;
};

// Copies every target record into the new file, the ones whose key is in the table replaced,
// and marks the source slots used. ESC stops the matching between records; the records not
// reached are copied as they are. False after a read or write error (reported; the new
// file is gone).
bool MatchTargets(Ui& ui, CardDef& current, CardDef& other, CardData& data, CardData& target,
                  const JoinKeys& table, int targetKey, const FieldMapping& mapping,
                  std::vector<uint8_t>& matched, const ChildPlacement& placement, JoinOutput& out) {
  CardData& source = data;
  SlotReader reader;
  if (!OpenSlotReader(ui, reader, source)) {
    AbandonNewDataFile(out.fresh);
    return false;
  }
  const size_t length = static_cast<size_t>(target.recordLength);
  const int64_t slots = target.length / target.recordLength;
  const int64_t perPiece = static_cast<int64_t>(std::max<size_t>(1, kTargetPiece / length));
  std::string piece(static_cast<size_t>(perPiece) * length, ' ');
  StartLongWork(ui.console);
  bool stopped = false, shownLast = true;
  for (int64_t first = 1; first <= slots; first += perPiece) {
    const int64_t count = std::min(perPiece, slots - first + 1);
    size_t got = 0;
    const size_t bytes = static_cast<size_t>(count) * length;
    if (!Succeeded(ui, FileReadAt(target.file, (first - 1) * static_cast<int64_t>(length), piece.data(), bytes, got))) {
      AbandonNewDataFile(out.fresh);
      return false;
    }
    if (got < bytes) std::memset(piece.data() + got, ' ', bytes - got);
    for (int64_t done = 0; done < count && !stopped; ++done) {
      if (EscPressed(ui.console)) {
        stopped = true;
        break;
      }
      const int64_t record = first + done;
      const bool show = ProgressDue(ui.console);
      if (show) ShowCount(ui, record, slots);
      char* at = piece.data() + static_cast<size_t>(done) * length;
      std::string_view keyed(at, length);
      if (static_cast<unsigned char>(at[0]) == 255) {
        // A deleted record is keyed by its own text, as a deleted source record is.
        std::memcpy(target.record.data(), at, length);
        target.record[0] = KeptFirstByte(target, record);
        keyed = std::string_view(target.record.data(), length);
        if (KeyUnknown(other, targetKey, keyed)) continue;
      }
      const int64_t slot = FindFirstSlot(table, JoinKey(other, keyed, targetKey));
      if (slot == 0) continue;
      if (static_cast<unsigned char>(at[0]) == 255) out.revived.push_back(record);
      ReadSlot(ui, source, reader, slot);
      TakeBackFirstByte(source, slot);
      BuildTargetRecord(mapping, current, source.record, other, target.previous, ui.env.wrapPosition);
      std::memcpy(at, target.previous.data(), length);
      matched[static_cast<size_t>(slot)] = 1;
      ++out.replaced;
      shownLast = show;
      if (show) ShowChildRecord(ui, other, target.previous, 1, placement);
    }
    if (!AddRecord(ui, out.fresh, std::string_view(piece.data(), bytes))) return false;
    if (!stopped) ShowCount(ui, first + count - 1, slots);
  }
  if (!shownLast) ShowChildRecord(ui, other, target.previous, 1, placement);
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
// or blank once built; ESC stops between records. False after a write error (reported; the
// new file is gone).
bool AppendUnmatched(Ui& ui, CardDef& current, CardDef& other, CardData& data, CardData& target,
                     const FieldMapping& mapping, const std::vector<uint8_t>& matched,
                     const ChildPlacement& placement, JoinOutput& out) {
  CardData& source = data;
  const int64_t slots = source.length / source.recordLength;
  const size_t length = static_cast<size_t>(other.recordLength);
  const std::string_view built(target.previous.data(), length);
  StartLongWork(ui.console);
  bool shownLast = true;
  for (int64_t i = 1; i <= slots; ++i) {
    // ESC stops here too: the records appended so far stay.
    if (EscPressed(ui.console)) break;
    if (matched[static_cast<size_t>(i)] != 0) continue;
    ReadRecord(ui, source, (i - 1) * source.recordLength + 1);
    if (IsDeleted(source)) continue;
    BuildTargetRecord(mapping, current, source.record, other, target.previous, ui.env.wrapPosition);
    if (built.find_first_not_of(' ') == std::string_view::npos) continue;
    if (!AddRecord(ui, out.fresh, built)) return false;
    ++out.appended;
    shownLast = ProgressDue(ui.console);
    if (shownLast) ShowChildRecord(ui, other, target.previous, 1, placement);
  }
  if (!shownLast) ShowChildRecord(ui, other, target.previous, 1, placement);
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

std::string_view JoinKey(const CardDef& card, std::string_view record, int field) {
  std::string_view v = FieldValue(card, record, field, 1);
  while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
  while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
  return v;
}

void BuildJoinKeys(JoinKeys& table) {
  const int64_t n = table.keys.Count();
  uint64_t size = 16;
  while (size < static_cast<uint64_t>(n) * 2) size <<= 1;
  table.first.assign(size, 0);
  table.mask = size - 1;
  for (int64_t k = 1; k <= n; ++k) {
    const std::string_view key = table.keys.Key(k);
    if (key.empty()) continue;
    // Only the first slot of a key goes in: that is the one a key matches.
    for (uint64_t h = HashKey(key) & table.mask;; h = (h + 1) & table.mask) {
      int64_t& e = table.first[h];
      if (e == 0) {
        e = k;
        break;
      }
      if (table.keys.Key(e) == key) break;
    }
  }
}

int64_t FindFirstSlot(const JoinKeys& table, std::string_view key) {
  if (key.empty() || table.first.empty()) return 0;
  for (uint64_t h = HashKey(key) & table.mask;; h = (h + 1) & table.mask) {
    const int64_t e = table.first[h];
    if (e == 0) return 0;
    if (table.keys.Key(e) == key) return e;
  }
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
  JoinKeys table;
  ReadJoinKeys(ui, data, current, sourceKey, table.keys);
  BuildJoinKeys(table);
  ChildPlacement placement;
  DrawChildCardScreen(ui, other, CardName(ui, n), 1, placement);
  // One flag for every slot, a last one cut short included (its key is in the table).
  const int64_t sourceSlots = (data.length + data.recordLength - 1) / data.recordLength;
  std::vector<uint8_t> matched(static_cast<size_t>(sourceSlots) + 1, 0);
  JoinOutput out;
  const bool written =
      BeginNewDataFile(ui, out.fresh, target) &&
      MatchTargets(ui, current, other, data, target, table, targetKey, mapping, matched, placement, out) &&
      (!unmatchedToo || AppendUnmatched(ui, current, other, data, target, mapping, matched, placement, out)) &&
      CommitJoin(ui, other, target, out);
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
