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

// Where the copies go: after the target's records, or, when the target is erased first,
// into a new data file that takes the old one's place once the copy is done, so that a
// failed write or a killed program leaves the target's old records as they were.
struct TargetOutput {
  CardData& target;
  bool erased;
  RecordAppender appender{};
  NewDataFile file{};
};

bool StartOutput(Ui& ui, TargetOutput& out) {
  if (!out.erased) {
    StartAppending(out.appender, out.target);
    return true;
  }
  return BeginNewDataFile(ui, out.file, out.target);
}

bool Output(Ui& ui, TargetOutput& out, std::string_view record) {
  return out.erased ? AddRecord(ui, out.file, record) : AppendRecord(ui, out.target, out.appender, record);
}

// What was copied stays, also after ESC; the old records go with the new file in place.
bool FinishOutput(Ui& ui, TargetOutput& out, const CardDef& card) {
  if (out.erased) return CommitNewDataFile(ui, out.file, out.target, card);
  return FinishAppending(ui, out.target, out.appender);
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

// One batch of the order: its records built at their places, and how far it got.
struct CopyBatch {
  size_t size = 0;  // of a target record
  std::string built;
  std::vector<uint8_t> state;
  std::vector<Pick> picks;
};

// The slots of places [first, first + places) of the order, in file order when sorted.
void PickBatch(CopyBatch& batch, const std::vector<int64_t>& order, bool sorted, int64_t slots, int64_t first,
               int64_t places) {
  batch.picks.clear();
  for (int64_t p = 0; p < places; ++p) {
    const int64_t slot = sorted ? order[static_cast<size_t>(first + p)] : first + p + 1;
    const bool valid = slot >= 1 && slot <= slots;
    batch.state[static_cast<size_t>(p)] = valid ? kUnread : kSkipped;
    if (valid) batch.picks.push_back({slot, p});
  }
  if (sorted)
    std::sort(batch.picks.begin(), batch.picks.end(), [](const Pick& a, const Pick& b) { return a.slot < b.slot; });
}

// What the copy works from, handed to its steps.
struct ProjectionCopy {
  Ui& ui;
  CardDef& current;
  CardDef& other;
  CardData& source;
  CardData& target;
  SlotReader& reader;
  const Constraint& constraint;
  int showDeleted;
  const FieldMapping& mapping;
  int64_t count;  // places of the order
  int64_t read = 0;
};

// Reads the batch's records and builds those that pass the filter; false when ESC stopped it.
bool BuildBatch(ProjectionCopy& copy, CopyBatch& batch) {
  Ui& ui = copy.ui;
  for (const Pick& pick : batch.picks) {
    if (EscPressed(ui.console)) return false;
    ++copy.read;
    if (ProgressDue(ui.console)) ShowCount(ui, copy.read, copy.count);
    ReadSlot(ui, copy.source, copy.reader, pick.slot);
    uint8_t& s = batch.state[static_cast<size_t>(pick.place)];
    s = kSkipped;
    if (!RecordFilter(copy.source, copy.current, copy.constraint, copy.showDeleted)) continue;
    TakeBackFirstByte(copy.source, pick.slot);
    char* at = batch.built.data() + static_cast<size_t>(pick.place) * batch.size;
    BuildTargetRecord(copy.mapping, copy.current, copy.source.record, copy.other, copy.target.previous,
                      ui.env.wrapPosition);
    std::memcpy(at, copy.target.previous.data(), batch.size);
    s = kBuilt;
  }
  return true;
}

// Appends the built records of the batch in the order's sequence, as far as every record
// before them was read: after an ESC the target gets a beginning of the order, as a copy
// record by record would leave it. Returns the places done; failed is set by a write that
// failed.
int64_t WriteBatch(ProjectionCopy& copy, CopyBatch& batch, TargetOutput& out, int64_t places, int64_t& written,
                   bool& failed) {
  const size_t size = batch.size;
  int64_t p = 0;
  for (; p < places && batch.state[static_cast<size_t>(p)] != kUnread; ++p) {
    if (batch.state[static_cast<size_t>(p)] != kBuilt) continue;
    const std::string_view record(batch.built.data() + static_cast<size_t>(p) * size, size);
    failed = !Output(copy.ui, out, record);
    if (failed) break;
    ++written;
    std::memcpy(copy.target.previous.data(), record.data(), size);
  }
  return p;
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

}  // namespace

int64_t CopyRecords(Ui& ui, Catalogue& catalogue, CardDef& current, CardDef& other, CardData& data,
                    const Constraint& constraint, int showDeleted, int n, const FieldMapping& mapping,
                    const std::vector<int64_t>& order, bool sorted, bool eraseTarget) {
  CardData& source = data;
  CardData target;
  SlotReader reader;
  ClearErrorFlag(ui);
  if (!OpenDataFile(ui, target, other) || !OpenSlotReader(ui, reader, source)) {
    BeepUi(ui);
    TellFlagError(ui);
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
  CopyBatch batch;
  batch.size = static_cast<size_t>(other.recordLength);
  const int64_t perBatch = std::max<int64_t>(1, static_cast<int64_t>(kBatchBytes / batch.size));
  ChildPlacement placement;
  DrawChildCardScreen(ui, other, CardName(ui, n), 1, placement);
  TargetOutput out{target, eraseTarget};
  if (!StartOutput(ui, out)) {
    TellFlagError(ui);
    CloseDataFile(target);
    return 0;
  }
  batch.built.assign(static_cast<size_t>(perBatch) * batch.size, ' ');
  batch.state.resize(static_cast<size_t>(perBatch));
  ProjectionCopy copy{ui, current, other, source, target, reader, constraint, showDeleted, mapping, count};
  StartLongWork(ui.console);
  int64_t written = 0, done = 0;
  bool stopped = false, failed = false;
  for (int64_t first = 0; first < count && !stopped && !failed; first += perBatch) {
    const int64_t places = std::min(perBatch, count - first);
    PickBatch(batch, order, sorted, slots, first, places);
    stopped = !BuildBatch(copy, batch);
    done = first + WriteBatch(copy, batch, out, places, written, failed);
  }
  ShowCount(ui, done, count);
  if (!failed && !FinishOutput(ui, out, other)) failed = true;
  if (failed) TellFlagError(ui);
  if (written > 0) ShowChildRecord(ui, other, target.previous, 1, placement);
  CloseDataFile(target);
  RebuildTargetIndexes(ui, catalogue, n);
  return written;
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
    std::vector<int64_t> order;
    if (p.key != 0) order = SortSlots(ui, data, current, p.key, p.direction);
    CopyRecords(ui, catalogue, current, other, data, constraint, showDeleted, p.target, p.mapping, order,
                p.key != 0, Erased(p, p.target));
  }
  for (const auto& [n, dataFile] : p.erased) {
    if (copied && n == p.target) continue;
    EraseTarget(ui, dataFile);
    // Records erased and then not copied into: the indexes must say they are gone.
    RebuildTargetIndexes(ui, catalogue, n);
  }
  CloseDataFile(data);
}
