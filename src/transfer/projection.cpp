#include "transfer/projection.h"

#include <algorithm>
#include <cstring>

#include "browser/search_conditions.h"
#include "entry/record_display.h"
#include "errors/errors.h"
#include "platform/console.h"
#include "platform/pace.h"
#include "platform/sjis.h"
#include "store/record_filter.h"
#include "toolkit/draw.h"
#include "toolkit/help.h"
#include "toolkit/keys.h"
#include "toolkit/prompts.h"
#include "transfer/sort.h"

namespace {


// Deletes the target's records at once, with the first bytes kept for its deleted ones.
void EraseTarget(Ui& ui, const CardDef& target) {
  ClearErrorFlag(ui);
  HandleError(ui, FileDelete(target.dataFile));
  if (!FileExists(target.dataFile)) FileDelete(DeletedBytesFileName(target.dataFile));
}

// The copy takes the order in batches: the records of a batch are read in file order (a
// forward sweep through the read-ahead window rather than a read per record), built into a
// buffer at their places and appended in the order's sequence. A batch holds at most this
// many bytes of built records, whatever the size of the card.
constexpr size_t kBatchBytes = 8 << 20;

struct Pick {
  int64_t slot;
  int64_t place;  // in the batch
};

enum : uint8_t { kUnread, kSkipped, kBuilt };

bool PadLastRecord(Ui& ui, CardData& data) {
  const int64_t cut = data.recordLength > 0 ? data.length % data.recordLength : 0;
  if (cut == 0) return true;
  const std::string blanks(static_cast<size_t>(data.recordLength - cut), ' ');
  ClearErrorFlag(ui);
  if (!Succeeded(ui, FileWriteAt(data.file, data.length, blanks.data(), blanks.size()))) return false;
  data.length += static_cast<int64_t>(blanks.size());
  return true;
}

}  // namespace

int64_t CopyRecords(Ui& ui, Catalogue& catalogue, CardDef& current, CardDef& other, CardData& data,
                    const Constraint& constraint, int showDeleted, int n, const FieldMapping& mapping,
                    const std::vector<int64_t>& order, bool sorted) {
  CardData& source = data;
  CardData target;
  SlotReader reader;
  if (!OpenDataFile(ui, target, other) || !OpenSlotReader(ui, reader, source)) {
    BeepUi(ui);
    return 0;
  }
  const int64_t length = source.recordLength;
  // Fixed before the first record is written: a card copied into itself stops at its own
  // last record of the start. A last record cut short (a file that is not a whole number
  // of records) is copied too, read with blanks where its bytes end.
  const int64_t slots = length > 0 ? (source.length + length - 1) / length : 0;
  // Into itself, the copies would be appended over that cut-short record before it is
  // read: it is made whole first, with the blanks it reads with.
  if (SameDataFile(current, other) && !PadLastRecord(ui, target)) {
    BeepUi(ui);
    CloseDataFile(target);
    return 0;
  }
  const int64_t count = sorted ? static_cast<int64_t>(order.size()) : slots;
  const size_t size = static_cast<size_t>(other.recordLength);
  const int64_t batch = std::max<int64_t>(1, static_cast<int64_t>(kBatchBytes / size));
  ChildPlacement placement;
  DrawChildCardScreen(ui, other, CardName(ui, n), 1, placement);
  RecordAppender out;
  StartAppending(out, target);
  std::string built(static_cast<size_t>(batch) * size, ' ');
  std::vector<uint8_t> state(static_cast<size_t>(batch));
  std::vector<Pick> picks;
  StartLongWork(ui.console);
  int64_t written = 0, done = 0, read = 0;
  bool stopped = false, failed = false;
  for (int64_t first = 0; first < count && !stopped && !failed; first += batch) {
    const int64_t places = std::min(batch, count - first);
    picks.clear();
    for (int64_t p = 0; p < places; ++p) {
      const int64_t slot = sorted ? order[static_cast<size_t>(first + p)] : first + p + 1;
      const bool valid = slot >= 1 && slot <= slots;
      state[static_cast<size_t>(p)] = valid ? kUnread : kSkipped;
      if (valid) picks.push_back({slot, p});
    }
    if (sorted) std::sort(picks.begin(), picks.end(), [](const Pick& a, const Pick& b) { return a.slot < b.slot; });
    for (const Pick& pick : picks) {
      if (EscPressed(ui.console)) {
        stopped = true;
        break;
      }
      ++read;
      if (ProgressDue(ui.console)) ShowCount(ui, read, count);
      ReadSlot(ui, source, reader, pick.slot);
      uint8_t& s = state[static_cast<size_t>(pick.place)];
      s = kSkipped;
      if (!RecordFilter(data, current, constraint, showDeleted)) continue;
      TakeBackFirstByte(source, pick.slot);
      char* at = built.data() + static_cast<size_t>(pick.place) * size;
      BuildTargetRecord(mapping, current, source.record, other, target.previous, ui.env.wrapPosition);
      std::memcpy(at, target.previous.data(), size);
      s = kBuilt;
    }
    // The order goes on only as far as every record before it was read: after an ESC the
    // target gets a beginning of the order, as a copy record by record would leave it.
    int64_t p = 0;
    for (; p < places && state[static_cast<size_t>(p)] != kUnread && !failed; ++p) {
      if (state[static_cast<size_t>(p)] != kBuilt) continue;
      const std::string_view record(built.data() + static_cast<size_t>(p) * size, size);
      failed = !AppendRecord(ui, target, out, record);
      if (failed) break;
      ++written;
      std::memcpy(target.previous.data(), record.data(), size);
    }
    done = first + p;
  }
  ShowCount(ui, done, count);
  FinishAppending(ui, target, out);
  if (written > 0) ShowChildRecord(ui, other, target.previous, 1, placement);
  CloseDataFile(target);
  RebuildTargetIndexes(ui, catalogue, n);
  return written;
}

void Projection(Ui& ui, Catalogue& catalogue, CardDef& current, CardDef& other, CardData& data,
                Constraint& constraint, int showDeleted, DrawMenuFrame frame) {
  const int title = Colour(ui, kCommentTitle);
  enum Step { kSource, kTarget, kErase, kConstraint, kSortKey, kOrder, kCopy, kEnd };
  Step step = kSource;
  int target = 0, key = 0, direction = 0;
  std::vector<int> erased;  // the cards whose records the erase question deleted
  FieldMapping mapping;
  while (step != kEnd && step != kCopy) {
    switch (step) {
      case kSource:
        step = AskSourceCard(ui, catalogue, current, data, Sjis("射影元カード番号"), HelpTopic::kProjection,
                             frame) ? kTarget : kEnd;
        break;
      case kTarget: {
        const int n = NumberPrompt(ui, 24, 2, 0, 2, title, Sjis("射影先カード番号"));
        if (Accepted(ui)) {
          if (LoadTargetCard(ui, catalogue, other, n)) {
            target = n;
            step = kErase;
          } else {
            BeepUi(ui);
          }
        } else if (KeyGoesBack(ui)) {
          step = kSource;
        } else if (KeyIs(ui, "HELP")) {
          ShowHelp(ui, HelpTopic::kProjection);
          DrawMenuScreen(ui, frame);
        } else {
          BeepUi(ui);
        }
        break;
      }
      case kErase: {
        const std::string answer = TextPrompt(ui, 24, 2, "N", 0, title, Sjis("射影先カードを消去しますか？"));
        if (Accepted(ui)) {
          if (AnsweredYes(ui, answer)) {
            // Erasing the source would lose the very records to be copied.
            if (SameDataFile(current, other)) {
              BeepUi(ui);
              break;
            }
            EraseTarget(ui, other);
            if (std::find(erased.begin(), erased.end(), target) == erased.end()) erased.push_back(target);
          }
          mapping = BuildFieldMapping(current, other);
          step = kConstraint;
        } else if (KeyGoesBack(ui)) {
          step = kTarget;
        } else if (KeyIs(ui, "HELP")) {
          ShowHelp(ui, HelpTopic::kProjection);
          DrawMenuScreen(ui, frame);
        } else {
          BeepUi(ui);
        }
        break;
      }
      case kConstraint:
        SetConstraint(ui, current, constraint);
        if (KeyGoesBack(ui)) {
          DrawMenuScreen(ui, frame);
          step = kTarget;
        } else {
          step = kSortKey;
        }
        break;
      case kSortKey:
        key = NumberPrompt(ui, 24, 2, 0, 2, title, Sjis("ソート（Y:キー番号 N:空打）"));
        if (Accepted(ui)) {
          if (key == 0) {
            step = kCopy;
          } else if (KeyFieldUsable(current, key)) {
            step = kOrder;
          } else {
            BeepUi(ui);
          }
        } else if (KeyGoesBack(ui)) {
          step = kConstraint;
        } else if (KeyIs(ui, "HELP")) {
          ShowHelp(ui, HelpTopic::kProjection);
          DrawConstraintWindow(ui, current);
        } else {
          BeepUi(ui);
        }
        break;
      case kOrder:
        direction = NumberPrompt(ui, 24, 2, 0, 1, title, Sjis("0:昇順 1:降順"));
        if (Accepted(ui)) {
          if (direction == 0 || direction == 1) step = kCopy;
          else BeepUi(ui);
        } else if (KeyGoesBack(ui)) {
          DrawConstraintWindow(ui, current);
          step = kSortKey;
        } else if (KeyIs(ui, "HELP")) {
          ShowHelp(ui, HelpTopic::kProjection);
          DrawConstraintWindow(ui, current);
        } else {
          BeepUi(ui);
        }
        break;
      default:
        break;
    }
  }
  const bool copied = step == kCopy;
  if (copied) {
    // From here the target is the current card: the main menu highlights it afterwards.
    ui.env.currentCard = target;
    std::vector<int64_t> order;
    if (key != 0) order = SortSlots(ui, data, current, key, direction);
    CopyRecords(ui, catalogue, current, other, data, constraint, showDeleted, target, mapping, order,
                key != 0);
  }
  // Records erased and then not copied into: the indexes must say they are gone.
  for (int n : erased)
    if (!(copied && n == target)) RebuildTargetIndexes(ui, catalogue, n);
  CloseDataFile(data);
}
