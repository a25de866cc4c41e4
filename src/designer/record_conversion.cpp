#include "designer/record_conversion.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "store/data_file.h"
#include "store/index_file.h"
#include "designer/designer.h"
#include "entry/record_display.h"
#include "errors/errors.h"
#include "platform/console.h"
#include "platform/sjis.h"
#include "toolkit/draw.h"
#include "toolkit/help.h"
#include "toolkit/keys.h"
#include "toolkit/prompts.h"
#include "transfer/field_mapping.h"

namespace {

constexpr int kCoProcessLength = 50;
constexpr int kLayoutHelp = 12;
constexpr size_t kWritePiece = 256 * 1024;

struct FieldBytes {
  int position = 0, length = 0, values = 0;
  bool operator==(const FieldBytes&) const = default;
};

FieldBytes BytesOf(const CardDef& card, int i) {
  if (i > card.fieldCount) return {};
  const FieldDef& f = card.field[i];
  return {f.position, f.length, Repeats(f)};
}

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

// The old design with its hidden fields as text ones: hidden fields hold values too, and
// move by name like the others.
CardDef AllFieldsCopied(const CardDef& card) {
  CardDef from = card;
  for (FieldDef& f : from.field)
    if (f.type == kHidden) f.type = kText;
  return from;
}

// A field renamed in the same design change has no namesake: its values go to the field
// of the same number when neither of the two has a namesake on the other side, as a rename
// alone leaves them in place. Otherwise a renamed field would lose every value.
void KeepRenamedFields(const CardDef& before, const CardDef& after, FieldMapping& mapping) {
  std::array<bool, kMaxFields + 1> received{};
  for (int i = 1; i <= kMaxFields; ++i)
    if (mapping.target[i] != 0) received[static_cast<size_t>(mapping.target[i])] = true;
  const int fields = std::min({before.fieldCount, after.fieldCount, kMaxFields});
  for (int i = 1; i <= fields; ++i) {
    if (mapping.target[i] != 0 || received[static_cast<size_t>(i)]) continue;
    if (Trim(before.field[i].name).empty() || Trim(after.field[i].name).empty()) continue;
    mapping.target[i] = i;
  }
}

enum class Answer { Convert, Keep, Back };

// The question stands below the card screen of the layout confirmation (its last page);
// HELP shows the layout topic over it and draws it again.
Answer AskToConvert(Designer& d, int page) {
  Ui& ui = d.ui;
  BeepUi(ui);
  for (;;) {
    const std::string answer =
        TextPrompt(ui, 24, 2, "Y", 0, 6, Sjis("データも新しい項目配置に変換しますか？(Y/N ESC)"));
    if (KeyIs(ui, "ESC")) return Answer::Back;
    if (KeyIs(ui, "RETURN") || answer == "Y" || answer == "y") return Answer::Convert;
    if (ui.lastKey.empty() && (answer == "N" || answer == "n")) return Answer::Keep;
    if (KeyIs(ui, "HELP")) {
      ShowHelp(ui, kLayoutHelp);
      DrawCardScreen(ui, d.def, d.card >= 1 && d.card <= kMaxCards ? ui.env.cardName[d.card] : "", page);
    } else {
      BeepUi(ui);
    }
  }
}

std::string ConversionFileName(const std::string& dataFile) { return dataFile + ".CNV"; }

// Writes every record of `old` (opened by `before`) rebuilt for `after` into the file
// `into`; the kept first bytes of its deleted records go to `kept`. False on ESC or a
// failed write, with the file removed.
bool ConvertInto(Ui& ui, CardData& old, const CardDef& before, const CardDef& after, const std::string& into,
                 std::vector<DeletedByte>& kept) {
  const CardDef from = AllFieldsCopied(before);
  FieldMapping mapping = BuildFieldMapping(from, after);
  KeepRenamedFields(from, after, mapping);
  const bool coProcess = before.coProcess == 1 && after.coProcess == 1;
  const size_t length = static_cast<size_t>(after.recordLength);
  File out;
  if (!Succeeded(ui, FileOpen(out, into, OpenMode::Create))) return false;
  // A partial record at the end is converted as well: nothing of the file is dropped.
  const int64_t slots = (old.length + old.recordLength - 1) / old.recordLength;
  std::string piece;
  piece.reserve(kWritePiece + length);
  std::string& built = old.previous;
  int64_t written = 0;
  bool ok = true;
  PrintAt(ui, 24, 1, Sjis("データ変換中:"));
  for (int64_t k = 1; k <= slots && ok; ++k) {
    if (PollKey(ui.console) == rawkey::kEsc) {
      ok = false;
      break;
    }
    if ((k & 1023) == 1 || k == slots) PrintAt(ui, 24, 14, NumberText(k) + "/" + NumberText(slots));
    ReadRecord(ui, old, (k - 1) * old.recordLength + 1);
    const bool deleted = IsDeleted(old);
    if (deleted) old.record[0] = KeptFirstByte(old, k);
    BuildTargetRecord(mapping, from, old.record, after, built, ui.env.wrapPosition);
    if (coProcess)
      std::memcpy(built.data() + length - kCoProcessLength,
                  old.record.data() + before.recordLength - kCoProcessLength, kCoProcessLength);
    if (deleted) {
      // Deleted stays deleted; its first byte is kept for a restore, as a delete keeps it.
      const unsigned char first = static_cast<unsigned char>(built[0]);
      if (first != ' ') kept.push_back({k, first, length > 1 ? static_cast<unsigned char>(built[1]) : -1});
      built[0] = static_cast<char>(255);
    }
    piece.append(built.data(), length);
    if (piece.size() >= kWritePiece || k == slots) {
      ok = Succeeded(ui, FileWriteAt(out, written, piece.data(), piece.size()));
      written += static_cast<int64_t>(piece.size());
      piece.clear();
    }
  }
  ok = ok && Succeeded(ui, FileSync(out));
  FileClose(out);
  if (!ok) FileDelete(into);
  return ok;
}

// The new records take the old ones' place; false when the rename failed (nothing moved).
bool PutInPlace(Designer& d, const std::string& into, std::vector<DeletedByte>& kept) {
  Ui& ui = d.ui;
  if (std::rename(OsName(into).c_str(), OsName(Trim(d.def.dataFile)).c_str()) != 0) return false;
  CardData data;
  ClearErrorFlag(ui);
  if (!OpenDataFile(ui, data, d.def)) return true;
  data.deletedBytes = std::move(kept);
  SaveDeletedBytes(data);
  for (int k = 1; k <= 3; ++k) {
    const int f = d.def.indexField[k];
    if (f >= 1 && f <= d.def.fieldCount && d.def.field[f].length > 0) BuildIndex(ui, d.card, d.def, data, f);
  }
  CloseDataFile(data);
  return true;
}

}  // namespace

bool LayoutChanged(const CardDef& before, const CardDef& after) {
  if (Trim(before.dataFile) != Trim(after.dataFile)) return false;
  if (before.recordLength != after.recordLength) return true;
  const int fields = std::clamp(std::max(before.fieldCount, after.fieldCount), 0, kMaxFields);
  for (int i = 1; i <= fields; ++i)
    if (!(BytesOf(before, i) == BytesOf(after, i))) return true;
  // The same bytes by number, yet a field of a name may now lie where another one lay (a
  // row deleted and one added, two rows exchanged): its records would read another's bytes.
  const CardDef from = AllFieldsCopied(before);
  const FieldMapping mapping = BuildFieldMapping(from, after);
  for (int i = 1; i <= kMaxFields; ++i) {
    const int j = mapping.target[i];
    if (j != 0 && !(BytesOf(before, i) == BytesOf(after, j))) return true;
  }
  return false;
}

SaveOutcome SaveConvertingRecords(Designer& d, int page) {
  Ui& ui = d.ui;
  CardDef before;
  CardData old;
  std::string storedImage;
  const std::string dataFile = Trim(d.def.dataFile);
  const bool convertible = !dataFile.empty() && StoredDefinition(d, before, storedImage) &&
                           LayoutChanged(before, d.def) && CardIsUsable(d.def) && FileExists(dataFile);
  if (convertible) {
    ClearErrorFlag(ui);
    if (OpenDataFile(ui, old, before) && old.length == 0) CloseDataFile(old);
  }
  if (!FileIsOpen(old.file)) return SaveDefinition(d) ? SaveOutcome::Saved : SaveOutcome::Refused;

  const Answer answer = AskToConvert(d, page);
  if (answer == Answer::Back) return SaveOutcome::Back;
  if (answer == Answer::Keep) {
    CloseDataFile(old);
    return SaveDefinition(d) ? SaveOutcome::Saved : SaveOutcome::Refused;
  }
  const std::string into = ConversionFileName(dataFile);
  std::vector<DeletedByte> kept;
  const bool converted = ConvertInto(ui, old, before, d.def, into, kept);
  CloseDataFile(old);
  if (!converted) return SaveOutcome::Back;
  // The catalogue first: until the new records are in place, the old ones keep their name.
  if (!SaveDefinition(d)) {
    FileDelete(into);
    return SaveOutcome::Refused;
  }
  if (PutInPlace(d, into, kept)) return SaveOutcome::Saved;
  // The records could not take their new place: the stored design goes back with them, so
  // that they stay readable, and the user hears of it.
  FileDelete(into);
  ClearErrorFlag(ui);
  CatalogueWriteImage(ui, d.catalogue, d.card, storedImage);
  d.image = storedImage;
  BeepUi(ui);
  TextPrompt(ui, 24, 2, "", 0, 6, Sjis("データを変換できませんでした。"));
  return SaveOutcome::Back;
}
