#include "transfer/projection.h"

#include <algorithm>
#include <cstring>

#include "browser/search_conditions.h"
#include "entry/record_display.h"
#include "errors/errors.h"
#include "platform/console.h"
#include "platform/pace.h"
#include "platform/sjis.h"
#include "store/new_data_file.h"
#include "store/record_filter.h"
#include "store/record_scan.h"
#include "toolkit/dialogue.h"
#include "toolkit/draw.h"
#include "toolkit/help.h"
#include "toolkit/keys.h"
#include "toolkit/prompts.h"
#include "transfer/sort.h"

namespace {

// Deletes a target's records, with the first bytes kept for its deleted ones.
void EraseTarget(Ui& ui, const std::string& dataFile) {
  ClearErrorFlag(ui);
  HandleError(ui, FileDelete(dataFile));
  const std::string side = DeletedBytesFileName(dataFile);
  if (!FileExists(dataFile) && FileExists(side)) HandleError(ui, FileDelete(side));
}

bool PadLastRecord(Ui& ui, CardData& data) {
  const int64_t cut = data.recordLength > 0 ? data.length % data.recordLength : 0;
  if (cut == 0) return true;
  const std::string blanks(static_cast<size_t>(data.recordLength - cut), ' ');
  ClearErrorFlag(ui);
  if (!Succeeded(ui, FileWriteAt(data.file, data.length, blanks.data(), blanks.size()))) return false;
  data.length += static_cast<int64_t>(blanks.size());
  return true;
}

// Where both copies go: after the target's records, or, when the target is erased first,
// into a new data file that takes the old one's place once the copy is done, so that a
// failed write or a killed program leaves the target's old records as they were. And the
// target's window on the screen.
struct TargetCopy {
  CardData target;
  bool erased = false;
  RecordAppender appender{};
  NewDataFile file{};
  ChildPlacement placement{};
  int64_t written = 0;
  bool failed = false;
};

// Opens the target and draws its window; false when it cannot be written (the user is told).
bool BeginTargetCopy(Ui& ui, const CardDef& current, CardDef& other, int n, TargetCopy& t) {
  ClearErrorFlag(ui);
  if (!OpenDataFile(ui, t.target, other)) {
    BeepUi(ui);
    TellFlagError(ui);
    return false;
  }
  // Into itself, the copies would be appended over a cut-short last record before it is
  // read: it is made whole first, with the blanks it reads with.
  if (SameDataFile(current, other) && !PadLastRecord(ui, t.target)) {
    BeepUi(ui);
    TellFlagError(ui);
    CloseDataFile(t.target);
    return false;
  }
  DrawChildCardScreen(ui, other, CardName(ui, n), 1, t.placement);
  if (!t.erased) {
    StartAppending(t.appender, t.target);
    return true;
  }
  if (BeginNewDataFile(ui, t.file, t.target)) return true;
  TellFlagError(ui);
  CloseDataFile(t.target);
  return false;
}

// Writes one built record; false after a write error (reported).
bool CopyOne(Ui& ui, TargetCopy& t, std::string_view record) {
  t.failed = t.erased ? !AddRecord(ui, t.file, record) : !AppendRecord(ui, t.target, t.appender, record);
  if (t.failed) return false;
  ++t.written;
  std::memcpy(t.target.previous.data(), record.data(), record.size());
  return true;
}

// The end of either copy: what was copied stays, also after ESC (with the erase, the old
// records go with the new file in place); "done/count" on row 24, the last record written
// in the window, the target's indexes rebuilt. Returns the records written.
int64_t EndTargetCopy(Ui& ui, Catalogue& catalogue, const CardDef& other, int n, TargetCopy& t, int64_t done,
                      int64_t count) {
  ShowCount(ui, done, count);
  if (!t.failed) t.failed = t.erased ? !CommitNewDataFile(ui, t.file, t.target, other)
                                     : !FinishAppending(ui, t.target, t.appender);
  if (t.failed) TellFlagError(ui);
  if (t.written > 0) ShowChildRecord(ui, other, t.target.previous, 1, t.placement);
  CloseDataFile(t.target);
  RebuildTargetIndexes(ui, catalogue, n);
  return t.written;
}

// The record the copy makes of the source record in the record buffer (slot `slot`), in
// `built`; nothing for a record the filter leaves out. A deleted record is copied as the
// live record a restore would make of it.
std::string_view BuiltRecord(const Ui& ui, const CardDef& current, const CardDef& other, CardData& source,
                             int64_t slot, const Constraint& constraint, int showDeleted, const FieldMapping& mapping,
                             std::string& built) {
  if (!RecordFilter(source, current, constraint, showDeleted)) return {};
  TakeBackFirstByte(source, slot);
  BuildTargetRecord(mapping, current, source.record, other, built, ui.env.wrapPosition);
  return std::string_view(built.data(), static_cast<size_t>(other.recordLength));
}

}  // namespace

int64_t CopyRecords(Ui& ui, Catalogue& catalogue, CardDef& current, CardDef& other, CardData& data,
                    const Constraint& constraint, int showDeleted, int n, const FieldMapping& mapping,
                    bool eraseTarget) {
  CardData& source = data;
  TargetCopy t;
  t.erased = eraseTarget;
  if (!BeginTargetCopy(ui, current, other, n, t)) return 0;
  const int64_t length = source.recordLength;
  // Fixed before the first record is written: a card copied into itself stops at its own
  // last record of the start. A last record cut short (a file that is not a whole number
  // of records) is copied too, read with blanks where its bytes end.
  const int64_t slots = length > 0 ? (source.length + length - 1) / length : 0;
  std::string built(kMaxRecordLength, ' ');
  RecordScan scan;
  std::string_view record;
  StartLongWork(ui.console);
  int64_t done = 0;
  while (done < slots && !EscPressed(ui.console) && NextRecord(ui, source, scan, record)) {
    ++done;
    if (ProgressDue(ui.console)) ShowCount(ui, done, slots);
    TakeRecord(source, record);
    const std::string_view copy =
        BuiltRecord(ui, current, other, source, done, constraint, showDeleted, mapping, built);
    if (!copy.empty() && !CopyOne(ui, t, copy)) break;
  }
  return EndTargetCopy(ui, catalogue, other, n, t, done, slots);
}

int64_t CopySortedRecords(Ui& ui, Catalogue& catalogue, CardDef& current, CardDef& other, CardData& data,
                          const Constraint& constraint, int showDeleted, int n, const FieldMapping& mapping,
                          int key, int direction, bool eraseTarget) {
  std::string built(kMaxRecordLength, ' ');
  OrderedCopy order;
  const bool sorted = SortForCopy(ui, data, current, key, direction, [&](CardData& source, int64_t slot) {
    return BuiltRecord(ui, current, other, source, slot, constraint, showDeleted, mapping, built);
  }, order);
  TargetCopy t;
  t.erased = eraseTarget;
  if (!sorted || !BeginTargetCopy(ui, current, other, n, t)) {
    SortEnd(order.sort);
    return 0;
  }
  StartLongWork(ui.console);
  int64_t done = 0;
  SortItem item;
  int rc = kOk;
  while (done < order.limit && !EscPressed(ui.console) && SortNext(order.sort, item, rc)) {
    ++done;
    if (ProgressDue(ui.console)) ShowCount(ui, done, order.count);
    if (!item.payload.empty() && !CopyOne(ui, t, item.payload)) break;
  }
  // A run that cannot be read back: the copies so far are kept, as after ESC.
  HandleError(ui, rc);
  SortEnd(order.sort);
  return EndTargetCopy(ui, catalogue, other, n, t, done, order.count);
}

namespace {

// The projection dialogue: source card, target card, whether to erase the target, the
// constraint, the sort key and its direction.
struct ProjectionDialogue {
  Ui& ui;
  Catalogue& catalogue;
  CardDef& current;
  CardDef& other;
  CardData& data;
  Constraint& constraint;
  DrawMenuFrame frame;
  int title = Colour(ui, kCommentTitle);
  bool sourceChosen = false;
  int typed = 0;  // the card number just typed
  std::string answer{};
  int target = 0, key = 0, direction = 0;
  // The cards whose records the erase question took: the copy into one of them replaces its
  // records; the others lose theirs when the dialogue ends, even when the user backed out.
  std::vector<std::pair<int, std::string>> erased{};  // card, data file
  FieldMapping mapping{};
};

enum ProjectionStep { kSource, kTarget, kErase, kConstraint, kSortKey, kOrder };
enum ProjectionEnd { kLeft, kCopy };

using Step = DialogueStep<ProjectionDialogue>;

void RedrawMenu(ProjectionDialogue& p) { DrawMenuScreen(p.ui, p.frame); }
void RedrawConstraint(ProjectionDialogue& p) { DrawConstraintWindow(p.ui, p.current); }

void AskSource(ProjectionDialogue& p) {
  p.sourceChosen = AskSourceCard(p.ui, p.catalogue, p.current, p.data, Sjis("射影元カード番号"),
                                 HelpTopic::kProjection, p.frame);
}
DialogueNext CheckSource(ProjectionDialogue& p) { return p.sourceChosen ? GoToStep(kTarget) : LeaveDialogue(kLeft); }

void AskTarget(ProjectionDialogue& p) { p.typed = NumberPrompt(p.ui, 24, 2, 0, 2, p.title, Sjis("射影先カード番号")); }
DialogueNext CheckTarget(ProjectionDialogue& p) {
  if (!LoadTargetCard(p.ui, p.catalogue, p.other, p.typed)) {
    BeepUi(p.ui);
    return AskAgain();
  }
  p.target = p.typed;
  return GoToStep(kErase);
}

void AskErase(ProjectionDialogue& p) {
  p.answer = TextPrompt(p.ui, 24, 2, "N", 0, p.title, Sjis("射影先カードを消去しますか？"));
}
bool Erased(const ProjectionDialogue& p, int n) {
  return std::any_of(p.erased.begin(), p.erased.end(), [n](const auto& e) { return e.first == n; });
}

DialogueNext CheckErase(ProjectionDialogue& p) {
  if (AnsweredYes(p.ui, p.answer)) {
    // Erasing the source would lose the very records to be copied.
    if (SameDataFile(p.current, p.other)) {
      BeepUi(p.ui);
      return AskAgain();
    }
    if (!Erased(p, p.target)) p.erased.emplace_back(p.target, p.other.dataFile);
  }
  p.mapping = BuildFieldMapping(p.current, p.other);
  return GoToStep(kConstraint);
}

void AskConstraint(ProjectionDialogue& p) { SetConstraint(p.ui, p.current, p.constraint); }
DialogueNext CheckConstraint(ProjectionDialogue& p) {
  if (!KeyGoesBack(p.ui)) return GoToStep(kSortKey);
  RedrawMenu(p);
  return GoToStep(kTarget);
}

void AskSortKey(ProjectionDialogue& p) {
  p.key = NumberPrompt(p.ui, 24, 2, 0, 2, p.title, Sjis("ソート（Y:キー番号 N:空打）"));
}
DialogueNext CheckSortKey(ProjectionDialogue& p) {
  if (p.key == 0) return LeaveDialogue(kCopy);
  if (KeyFieldUsable(p.current, p.key)) return GoToStep(kOrder);
  BeepUi(p.ui);
  return AskAgain();
}

void AskOrder(ProjectionDialogue& p) { p.direction = NumberPrompt(p.ui, 24, 2, 0, 1, p.title, Sjis("0:昇順 1:降順")); }
DialogueNext CheckOrder(ProjectionDialogue& p) {
  if (p.direction == 0 || p.direction == 1) return LeaveDialogue(kCopy);
  BeepUi(p.ui);
  return AskAgain();
}

// The source card prompt and the constraint are dialogues of their own: they deal with
// every key, help and going back among them.
constexpr Step kProjectionSteps[] = {
    {.ask = AskSource, .check = CheckSource, .accepts = AnyKey},
    {.ask = AskTarget, .check = CheckTarget, .back = GoToStep(kSource), .help = HelpTopic::kProjection,
     .afterHelp = RedrawMenu},
    {.ask = AskErase, .check = CheckErase, .back = GoToStep(kTarget), .help = HelpTopic::kProjection,
     .afterHelp = RedrawMenu},
    {.ask = AskConstraint, .check = CheckConstraint, .accepts = AnyKey},
    {.ask = AskSortKey, .check = CheckSortKey, .back = GoToStep(kConstraint), .help = HelpTopic::kProjection,
     .afterHelp = RedrawConstraint},
    {.ask = AskOrder, .check = CheckOrder, .back = GoToStep(kSortKey), .beforeBack = RedrawConstraint,
     .help = HelpTopic::kProjection, .afterHelp = RedrawConstraint},
};

}  // namespace

void Projection(Ui& ui, Catalogue& catalogue, CardDef& current, CardDef& other, CardData& data,
                Constraint& constraint, int showDeleted, DrawMenuFrame frame) {
  ProjectionDialogue p{ui, catalogue, current, other, data, constraint, frame};
  const bool copied = RunDialogue<ProjectionDialogue>(ui, p, kProjectionSteps, kSource) == kCopy;
  if (copied) {
    // From here the target is the current card: the main menu highlights it afterwards.
    ui.env.currentCard = p.target;
    if (p.key != 0)
      CopySortedRecords(ui, catalogue, current, other, data, constraint, showDeleted, p.target, p.mapping, p.key,
                        p.direction, Erased(p, p.target));
    else
      CopyRecords(ui, catalogue, current, other, data, constraint, showDeleted, p.target, p.mapping,
                  Erased(p, p.target));
  }
  for (const auto& [n, dataFile] : p.erased) {
    if (copied && n == p.target) continue;
    EraseTarget(ui, dataFile);
    // Records erased and then not copied into: the indexes must say they are gone.
    RebuildTargetIndexes(ui, catalogue, n);
  }
  CloseDataFile(data);
}
