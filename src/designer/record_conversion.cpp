#include "designer/record_conversion.h"

#include <algorithm>
#include <string>
#include <vector>

#include "designer/designer.h"
#include "designer/record_conversion_rules.h"
#include "errors/errors.h"
#include "platform/console.h"
#include "platform/pace.h"
#include "platform/sjis.h"
#include "store/data_file.h"
#include "store/index_file.h"
#include "store/pending_conversion.h"
#include "toolkit/blanks.h"
#include "toolkit/draw.h"
#include "toolkit/help.h"
#include "toolkit/keys.h"
#include "toolkit/prompts.h"

namespace {

constexpr size_t kWritePiece = 1 << 20;
constexpr int kEntriesPerColumn = 20;

// The definition the records in the data file were written with: the card's record in the
// catalogue as it stands before this save.
bool StoredDefinition(Designer& d, CardDef& stored, std::string& image) {
  ClearErrorFlag(d.ui);
  if (d.card < 1 || d.card > CatalogueRecordCount(d.ui, d.catalogue)) return false;
  std::string name;
  if (!CatalogueReadImage(d.ui, d.catalogue, d.card, image)) return false;
  RecordToCard(image, stored, name);
  return CardIsUsable(stored);
}

// The other cards whose design reads the same data file: they keep their layout, and so
// read the converted records shifted. The user hears of them before answering.
std::vector<int> CardsSharing(Designer& d, const std::string& dataFile) {
  Ui& ui = d.ui;
  std::vector<int> cards;
  ClearErrorFlag(ui);
  const int records = std::min(CatalogueRecordCount(ui, d.catalogue), kMaxCards);
  for (int k = 1; k <= records; ++k) {
    if (k == d.card || Trim(ui.env.cardName[k]).empty()) continue;
    std::string image, name;
    CardDef other;
    if (!CatalogueReadImage(ui, d.catalogue, k, image)) continue;
    RecordToCard(image, other, name);
    const std::string file = Trim(other.dataFile);
    if (!file.empty() && (SameFile(file, dataFile) || file == dataFile)) cards.push_back(k);
  }
  ClearErrorFlag(ui);
  return cards;
}

// Writes every record of `old` rebuilt by the plan into `out`; the kept first bytes of its
// deleted records go to `kept`. False on ESC or a failed write.
bool ConvertInto(Ui& ui, CardData& old, const ConversionPlan& plan, ReplacingFile& out,
                 std::vector<DeletedByte>& kept, ConversionCounts& counts) {
  const size_t length = static_cast<size_t>(plan.after.recordLength);
  // A partial record at the end is converted as well: nothing of the file is dropped.
  const int64_t slots = (old.length + old.recordLength - 1) / old.recordLength;
  std::string piece;
  piece.reserve(kWritePiece + length);
  std::string& built = old.previous;
  PrintAt(ui, 24, 1, Sjis("データ変換中:") + std::string(50, ' '));
  StartLongWork(ui.console);
  ClearErrorFlag(ui);
  for (int64_t k = 1; k <= slots; ++k) {
    if (EscPressed(ui.console)) return false;
    if (ProgressDue(ui.console) || k == slots) PrintAt(ui, 24, 14, NumberText(k) + "/" + NumberText(slots));
    if (!ReadRecord(ui, old, (k - 1) * old.recordLength + 1)) return false;
    const bool deleted = IsDeleted(old);
    if (deleted) old.record[0] = KeptFirstByte(old, k);
    ConvertRecord(plan, old.record, built, deleted || IsEmpty(old) ? nullptr : &counts);
    if (deleted) {
      // Deleted stays deleted; its first byte is kept for a restore, as a delete keeps it.
      const unsigned char first = static_cast<unsigned char>(built[0]);
      if (first != ' ') kept.push_back({k, first, length > 1 ? static_cast<unsigned char>(built[1]) : -1});
      built[0] = static_cast<char>(255);
    }
    piece.append(built.data(), length);
    if (piece.size() >= kWritePiece || k == slots) {
      if (!Succeeded(ui, ReplaceWrite(out, piece))) return false;
      piece.clear();
    }
  }
  return true;
}

std::string CountNote(const char* mark, int64_t n) { return n > 0 ? Sjis(mark) + Digits(n) : ""; }

// One line of the mapping: stored field k, the new field it goes to (or that its values are
// dropped), and what happens to values that do not go along whole.
std::string MappingEntry(const ConversionPlan& plan, const ConversionCounts& counts, int k) {
  std::string line = RightAligned(k, 2) + " " + PadToBytes(plan.before.field[k].name, 10) + Sjis("→");
  int to = 0;
  for (int i = 1; i <= plan.after.fieldCount && to == 0; ++i)
    if (plan.origin[i] == k) to = i;
  std::string note;
  if (to != 0) {
    line += RightAligned(to, 2) + " " + PadToBytes(plan.after.field[to].name, 10);
    note = CountNote("＊", counts.tooLong[static_cast<size_t>(to)]) + CountNote("切", counts.cut[static_cast<size_t>(to)]);
  } else {
    line += PadToBytes(Sjis("（捨てる）"), 13);
  }
  note += CountNote("捨", counts.dropped[static_cast<size_t>(k)]);
  return line + " " + CutToBytes(note, 10);
}

// The screen before the question: what goes where, what is lost, and who else reads the file.
void DrawMapping(Designer& d, const ConversionPlan& plan, const ConversionCounts& counts,
                 const std::vector<int>& sharing) {
  Ui& ui = d.ui;
  ClearScreen(ui, Colour(ui, kScreenBackground));
  SetColour(ui, Colour(ui, kKeyHelp));
  PrintAt(ui, 1, 1, Sjis("データの変換  ") + NumberText(counts.records) + Sjis("件  旧項目 → 新項目"));
  PrintAt(ui, 2, 1, Sjis("＊:桁が入らず＊で埋める数値  切:短く切る文字  捨:捨てる値 (件数)"));
  SetColour(ui, 7);
  const int fields = std::min(plan.before.fieldCount, 2 * kEntriesPerColumn);
  for (int k = 1; k <= fields; ++k) {
    const int row = 3 + (k - 1) % kEntriesPerColumn;
    const int col = k <= kEntriesPerColumn ? 1 : 41;
    PrintAt(ui, row, col, MappingEntry(plan, counts, k));
  }
  if (!plan.coProcess && plan.before.coProcess == 1)
    PrintAt(ui, 23, 1, Sjis("コプロセス欄は捨てます。"));
  if (!sharing.empty()) {
    SetColour(ui, Colour(ui, kKeyHelp));
    std::string names;
    for (int k : sharing) names += Sjis("「") + TrimRight(ui.env.cardName[k]) + Sjis("」");
    PrintAt(ui, 23, 1, CutToBytes(names + Sjis("も同じデータファイルを読み、古い項目配置のままです。"), 79));
  }
}

enum class Answer { Convert, Keep, Back };

Answer AskToConvert(Designer& d, const ConversionPlan& plan, const ConversionCounts& counts,
                    const std::vector<int>& sharing) {
  Ui& ui = d.ui;
  DrawMapping(d, plan, counts, sharing);
  BeepUi(ui);
  for (;;) {
    const std::string answer =
        TextPrompt(ui, 24, 2, "Y", 0, 6, Sjis("データも新しい項目配置に変換しますか？(Y/N ESC)"));
    if (KeyIs(ui, "ESC")) return Answer::Back;
    if (KeyIs(ui, "RETURN") || answer == "Y" || answer == "y") return Answer::Convert;
    if (ui.lastKey.empty() && (answer == "N" || answer == "n")) return Answer::Keep;
    if (KeyIs(ui, "HELP")) {
      ShowHelp(ui, HelpTopic::kPageLayout);
      DrawMapping(d, plan, counts, sharing);
    } else {
      BeepUi(ui);
    }
  }
}

SaveOutcome CouldNotConvert(Ui& ui) {
  BeepUi(ui);
  TextPrompt(ui, 24, 2, "", 0, 6, Sjis("データを変換できませんでした。"));
  return SaveOutcome::Back;
}

// Puts the converted records in place with the new design (see pending_conversion.h):
// first the records complete beside the data file, then the journal, then the rest.
SaveOutcome PutInPlace(Designer& d, ReplacingFile& out, const CardDef& before, const std::string& storedImage,
                       std::vector<DeletedByte> kept, const std::vector<DeletedByte>& keptBefore) {
  Ui& ui = d.ui;
  const std::string dataFile = Trim(d.def.dataFile);
  const std::string converted = ConvertedFileName(dataFile);
  PendingConversion p;
  p.card = d.card;
  p.dataFile = dataFile;
  p.image = CardToRecord(d.def, ui.env.cardName[d.card]);
  p.kept = std::move(kept);
  ClearErrorFlag(ui);
  // A journal an earlier conversion could not remove must go before these records take
  // their name: a kill between the two would have it carry its design out over them.
  if (ConversionPending() &&
      (!Succeeded(ui, FileDelete(kConversionJournal)) || !Succeeded(ui, SyncDirectoryOf(kConversionJournal)))) {
    ReplaceAbandon(out);
    return CouldNotConvert(ui);
  }
  if (!Succeeded(ui, ReplaceCommit(out))) return CouldNotConvert(ui);
  if (!Succeeded(ui, WriteConversionJournal(p))) {
    FileDelete(converted);
    return CouldNotConvert(ui);
  }
  int journalLeft = 0;
  if (!FinishConversion(ui, d.catalogue, p)) {
    // Nothing is half done while the converted file has not replaced the data file: the
    // stored design goes back, so that the old records stay readable, and the user hears of
    // it. Past that, the records are converted under the new design and only the journal
    // could not be removed (or the folder not synced): the save is done, and the next start
    // removes the journal, touching nothing else.
    // The journal goes only once the old design and side file are back, and the converted
    // file after it: a kill in between leaves a state the next start settles either way.
    if (FileExists(converted)) {
      ClearErrorFlag(ui);
      CatalogueWriteImage(ui, d.catalogue, d.card, storedImage);
      FileSync(d.catalogue.file);
      CardData side;
      side.name = dataFile;
      side.recordLength = before.recordLength;
      side.deletedBytes = keptBefore;
      SaveDeletedBytes(side);
      FileDelete(kConversionJournal);
      SyncDirectoryOf(kConversionJournal);
      FileDelete(converted);
      d.image = storedImage;
      return CouldNotConvert(ui);
    }
    journalLeft = ui.errorCode;
  }
  d.image = p.image;
  CardData data;
  ClearErrorFlag(ui);
  if (OpenDataFile(ui, data, d.def)) RebuildSetIndexes(ui, d.card, d.def, data);
  CloseDataFile(data);
  if (journalLeft != 0) {
    BeepUi(ui);
    TextPrompt(ui, 24, 2, "", 0, 6,
               Sjis("データは変換しました。") + kConversionJournal + Sjis("を削除できません(ERROR-CODE: ") +
                   std::to_string(journalLeft) + ")");
  }
  return SaveOutcome::Saved;
}

}  // namespace

void FollowFieldsByName(Designer& d) {
  CardDef stored;
  std::string image;
  d.origin.fill(0);
  if (!StoredDefinition(d, stored, image)) return;
  std::array<bool, kMaxFields + 1> taken{};
  for (int i = 1; i <= std::min(d.def.fieldCount, kMaxFields); ++i) {
    const std::string name = Trim(d.def.field[i].name);
    if (name.empty()) continue;
    for (int k = 1; k <= std::min(stored.fieldCount, kMaxFields); ++k) {
      if (taken[static_cast<size_t>(k)] || Trim(stored.field[k].name) != name) continue;
      taken[static_cast<size_t>(k)] = true;
      d.origin[i] = k;
      break;
    }
  }
}

namespace {

SaveOutcome SaveConverting(Designer& d) {
  Ui& ui = d.ui;
  CardDef before;
  CardData old;
  std::string storedImage;
  const std::string dataFile = Trim(d.def.dataFile);
  const bool convertible = !dataFile.empty() && StoredDefinition(d, before, storedImage) &&
                           LayoutChanged(before, d.def, d.origin) && CardIsUsable(d.def) && FileExists(dataFile);
  if (convertible) {
    ClearErrorFlag(ui);
    if (OpenDataFile(ui, old, before) && old.length == 0) CloseDataFile(old);
  }
  if (!FileIsOpen(old.file)) return SaveDefinition(d) ? SaveOutcome::Saved : SaveOutcome::Refused;

  // The records are converted first, into a file beside the data file that only takes its
  // place on Y: the mapping screen can then say how many values would not go along whole.
  const ConversionPlan plan = PlanConversion(before, d.def, d.origin);
  ConversionCounts counts;
  std::vector<DeletedByte> kept;
  ReplacingFile out;
  ClearErrorFlag(ui);
  // The converted records take the data file's place with its owner, group and rights.
  const bool converted = Succeeded(ui, ReplaceBegin(out, ConvertedFileName(dataFile))) &&
                         Succeeded(ui, ReplaceLike(out, dataFile)) && ConvertInto(ui, old, plan, out, kept, counts);
  const std::vector<DeletedByte> keptBefore = old.deletedBytes;
  CloseDataFile(old);
  if (!converted) {
    ReplaceAbandon(out);
    return ErrorFlagSet(ui) ? CouldNotConvert(ui) : SaveOutcome::Back;
  }
  const Answer answer = AskToConvert(d, plan, counts, CardsSharing(d, dataFile));
  if (answer == Answer::Back) return SaveOutcome::Back;
  if (answer == Answer::Keep) {
    ReplaceAbandon(out);
    return SaveDefinition(d) ? SaveOutcome::Saved : SaveOutcome::Refused;
  }
  return PutInPlace(d, out, before, storedImage, std::move(kept), keptBefore);
}

}  // namespace

SaveOutcome SaveConvertingRecords(Designer& d) {
  // Index fields are kept by number: moved with their fields only for this save, so that a
  // run that goes back to the field table still holds the stored numbers.
  const auto indexes = d.def.indexField;
  CardDef stored;
  std::string image;
  if (StoredDefinition(d, stored, image) && Trim(stored.dataFile) == Trim(d.def.dataFile))
    FollowIndexFields(stored, d.def, d.origin);
  const SaveOutcome outcome = SaveConverting(d);
  if (outcome != SaveOutcome::Saved) d.def.indexField = indexes;
  return outcome;
}
