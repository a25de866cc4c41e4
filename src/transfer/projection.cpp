#include "transfer/projection.h"

#include "browser/search_conditions.h"
#include "entry/record_display.h"
#include "errors/errors.h"
#include "platform/console.h"
#include "platform/sjis.h"
#include "toolkit/draw.h"
#include "toolkit/help.h"
#include "toolkit/keys.h"
#include "toolkit/prompts.h"
#include "transfer/sort.h"

namespace {

constexpr int kHelpProjection = 14;

// Deletes the target's records at once, with the first bytes kept for its deleted ones.
void EraseTarget(Ui& ui, const CardDef& target) {
  ClearErrorFlag(ui);
  HandleError(ui, FileDelete(target.dataFile));
  if (!FileExists(target.dataFile)) FileDelete(DeletedBytesFileName(target.dataFile));
}

bool SortKeyUsable(const CardDef& card, int f) {
  return f >= 1 && f <= kMaxFields && f <= card.fieldCount && !Trim(card.field[f].name).empty() &&
         card.field[f].length > 0;
}

}  // namespace

int64_t CopyRecords(Tomosu& t, int n, const FieldMapping& mapping, const std::vector<int64_t>& order, bool sorted) {
  Ui& ui = t.ui;
  CardData& source = t.data;
  CardData target;
  SlotReader reader;
  if (!OpenDataFile(ui, target, t.other) || !OpenSlotReader(ui, reader, source)) {
    BeepUi(ui);
    return 0;
  }
  const int64_t length = source.recordLength;
  // Fixed before the first record is written: a card copied into itself stops at its own
  // last record of the start.
  const int64_t slots = length > 0 ? source.length / length : 0;
  const int64_t count = sorted ? static_cast<int64_t>(order.size()) : slots;
  ChildPlacement placement;
  DrawChildCardScreen(ui, t.other, CardName(ui, n), 1, placement);
  RecordAppender out;
  StartAppending(out, target);
  const std::string_view built(target.previous.data(), static_cast<size_t>(t.other.recordLength));
  Pace pace;
  int64_t written = 0, k = 0;
  bool shownLast = true;
  while (k < count) {
    if (PollKey(ui.console) == rawkey::kEsc) break;
    const int64_t slot = sorted ? order[static_cast<size_t>(k)] : k + 1;
    ++k;
    if (slot < 1 || slot > slots) continue;
    const bool show = PaceDue(pace);
    if (show) ShowCount(ui, k, count);
    ReadSlot(ui, source, reader, slot);
    if (!RecordFilter(t)) continue;
    TakeBackFirstByte(source, slot);
    BuildTargetRecord(mapping, t.current, source.record, t.other, target.previous, ui.env.wrapPosition);
    if (!AppendRecord(ui, target, out, built)) break;
    ++written;
    shownLast = show;
    if (show) ShowChildRecord(ui, t.other, target.previous, 1, placement);
  }
  ShowCount(ui, k, count);
  FinishAppending(ui, target, out);
  if (!shownLast) ShowChildRecord(ui, t.other, target.previous, 1, placement);
  CloseDataFile(target);
  RebuildTargetIndexes(t, n);
  return written;
}

void Projection(Tomosu& t, DrawMenuFrame frame) {
  Ui& ui = t.ui;
  const int title = Colour(ui, kCommentTitle);
  enum Step { kSource, kTarget, kErase, kConstraint, kSortKey, kOrder, kCopy, kEnd };
  Step step = kSource;
  int target = 0, key = 0, direction = 0;
  int erased = 0;  // the card whose records the erase question deleted
  FieldMapping mapping;
  while (step != kEnd && step != kCopy) {
    switch (step) {
      case kSource:
        step = AskSourceCard(t, Sjis("射影元カード番号"), kHelpProjection, frame) ? kTarget : kEnd;
        break;
      case kTarget: {
        const int n = NumberPrompt(ui, 24, 2, 0, 2, title, Sjis("射影先カード番号"));
        if (Accepting(ui)) {
          if (LoadTargetCard(t, n)) {
            target = n;
            step = kErase;
          } else {
            BeepUi(ui);
          }
        } else if (KeyGoesBack(ui)) {
          step = kSource;
        } else if (KeyIs(ui, "HELP")) {
          ShowHelp(ui, kHelpProjection);
          DrawMenuScreen(ui, frame);
        } else {
          BeepUi(ui);
        }
        break;
      }
      case kErase: {
        const std::string answer = TextPrompt(ui, 24, 2, "N", 0, title, Sjis("射影先カードを消去しますか？"));
        if (Accepting(ui)) {
          if (AnsweredYes(ui, answer)) {
            // Erasing the source would lose the very records to be copied.
            if (SameDataFile(t.current, t.other)) {
              BeepUi(ui);
              break;
            }
            EraseTarget(ui, t.other);
            erased = target;
          }
          mapping = BuildFieldMapping(t.current, t.other);
          step = kConstraint;
        } else if (KeyGoesBack(ui)) {
          step = kTarget;
        } else if (KeyIs(ui, "HELP")) {
          ShowHelp(ui, kHelpProjection);
          DrawMenuScreen(ui, frame);
        } else {
          BeepUi(ui);
        }
        break;
      }
      case kConstraint:
        SetConstraint(t);
        if (KeyGoesBack(ui)) {
          DrawMenuScreen(ui, frame);
          step = kTarget;
        } else {
          step = kSortKey;
        }
        break;
      case kSortKey:
        key = NumberPrompt(ui, 24, 2, 0, 2, title, Sjis("ソート（Y:キー番号 N:空打）"));
        if (Accepting(ui)) {
          if (key == 0) {
            step = kCopy;
          } else if (SortKeyUsable(t.current, key)) {
            step = kOrder;
          } else {
            BeepUi(ui);
          }
        } else if (KeyGoesBack(ui)) {
          step = kConstraint;
        } else if (KeyIs(ui, "HELP")) {
          ShowHelp(ui, kHelpProjection);
          DrawConstraintWindow(t);
        } else {
          BeepUi(ui);
        }
        break;
      case kOrder:
        direction = NumberPrompt(ui, 24, 2, 0, 1, title, Sjis("0:昇順 1:降順"));
        if (Accepting(ui)) {
          if (direction == 0 || direction == 1) step = kCopy;
          else BeepUi(ui);
        } else if (KeyGoesBack(ui)) {
          DrawConstraintWindow(t);
          step = kSortKey;
        } else if (KeyIs(ui, "HELP")) {
          ShowHelp(ui, kHelpProjection);
          DrawConstraintWindow(t);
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
    if (key != 0) order = SortSlots(ui, t.data, t.current, key, direction);
    CopyRecords(t, target, mapping, order, key != 0);
  }
  // Records erased and then not copied into: the indexes must say they are gone.
  if (erased != 0 && !(copied && erased == target)) RebuildTargetIndexes(t, erased);
  CloseDataFile(t.data);
}
