#include "store/pending_conversion.h"

#include <algorithm>
#include <charconv>

#include "errors/errors.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "store/index_file.h"
#include "store/own_files.h"

namespace {

constexpr std::string_view kHeader = "TOMOSU-CNV\n";
constexpr std::string_view kEnd = "END\n";

// The next line of the text without its line end; false at the end of the text.
bool NextLine(std::string_view& text, std::string_view& line) {
  const size_t end = text.find('\n');
  if (end == std::string_view::npos) return false;
  line = text.substr(0, end);
  text.remove_prefix(end + 1);
  return true;
}

template <typename Number>
bool ReadNumber(std::string_view& text, Number& n, char after) {
  const auto [rest, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || rest == text.data() + text.size() || *rest != after) return false;
  text.remove_prefix(static_cast<size_t>(rest - text.data()) + 1);
  return true;
}

// The card's design as the catalogue holds it now.
bool StoredCard(Ui& ui, Catalogue& cat, int n, CardDef& card) {
  std::string image, name;
  ClearErrorFlag(ui);
  if (n < 1 || n > std::min(CatalogueRecordCount(ui, cat), kMaxCards)) return false;
  if (!CatalogueReadImage(ui, cat, n, image)) return false;
  RecordToCard(image, card, name);
  return true;
}

}  // namespace

std::string ConvertedFileName(std::string_view dataFile) { return std::string(dataFile) + ".CNV"; }

std::string ConversionJournalText(const PendingConversion& p) {
  std::string text(kHeader);
  text += std::to_string(p.card) + "\n";
  text += p.dataFile + "\n";
  text += p.image + "\n";
  text += std::to_string(p.kept.size()) + "\n";
  for (const DeletedByte& k : p.kept)
    text += std::to_string(k.record) + " " + std::to_string(k.byte) + " " + std::to_string(k.next) + "\n";
  text += kEnd;
  return text;
}

bool ParseConversionJournal(std::string_view text, PendingConversion& p) {
  p = PendingConversion{};
  if (text.substr(0, kHeader.size()) != kHeader) return false;
  text.remove_prefix(kHeader.size());
  std::string_view line;
  if (!ReadNumber(text, p.card, '\n') || p.card < 1 || p.card > kMaxCards) return false;
  if (!NextLine(text, line) || line.empty()) return false;
  p.dataFile = std::string(line);
  if (text.size() < static_cast<size_t>(kCatalogueRecord) + 1 || text[kCatalogueRecord] != '\n') return false;
  p.image = std::string(text.substr(0, kCatalogueRecord));
  text.remove_prefix(kCatalogueRecord + 1);
  size_t count = 0;
  if (!ReadNumber(text, count, '\n') || count > text.size()) return false;
  p.kept.resize(count);
  for (DeletedByte& k : p.kept)
    if (!ReadNumber(text, k.record, ' ') || !ReadNumber(text, k.byte, ' ') || !ReadNumber(text, k.next, '\n'))
      return false;
  return text == kEnd;
}

int WriteConversionJournal(const PendingConversion& p) {
  return FileReplaceWhole(kConversionJournal, ConversionJournalText(p));
}

bool FinishConversion(Ui& ui, Catalogue& cat, const PendingConversion& p) {
  ClearErrorFlag(ui);
  if (!CatalogueWriteImage(ui, cat, p.card, p.image) || !Succeeded(ui, FileSync(cat.file))) return false;
  CardDef card;
  std::string name;
  RecordToCard(p.image, card, name);
  CardData side;
  side.name = p.dataFile;
  side.recordLength = card.recordLength;
  side.deletedBytes = p.kept;
  // In the same step as the records: kept bytes of the old layout would give a restored
  // record a wrong first byte. A side file that cannot be written stops the conversion here,
  // before the records are in place.
  if (!Succeeded(ui, SaveDeletedBytes(side))) return false;
  const std::string converted = ConvertedFileName(p.dataFile);
  if (FileExists(converted) && !Succeeded(ui, FileRename(converted, p.dataFile))) return false;
  // Gone for good: a journal that came back after a power cut would replay the conversion
  // over whatever was done since (the kept bytes of later deletions among it).
  return Succeeded(ui, FileDelete(kConversionJournal)) && Succeeded(ui, SyncDirectoryOf(kConversionJournal));
}

bool ConversionPending() {
  File f;
  return FileOpen(f, kConversionJournal, OpenMode::Read) != kFileNotFound;
}

namespace {

// Follows the journal, if there is one; false with the problem when it stands in the way.
bool SettleJournal(Ui& ui, Catalogue& cat, std::string& problem) {
  std::string text;
  const int rc = FileReadWhole(kConversionJournal, text, 1 << 20);
  if (rc == kFileNotFound) return true;
  // Without the journal nobody can tell whether the catalogue already holds the new design
  // over the old records: starting on it would show them shifted, and a write would store
  // records in the old layout under the new design.
  if (rc != kOk) {
    problem = std::string("the journal of a design conversion cut short cannot be read (") + ErrorCondition(rc) + ")";
    return false;
  }
  PendingConversion p;
  if (!ParseConversionJournal(text, p)) {
    problem = "the journal of a design conversion cut short is damaged";
    return false;
  }
  CardDef stored;
  if (!StoredCard(ui, cat, p.card, stored) || Trim(stored.dataFile) != p.dataFile || !MayBeDataFile(p.dataFile)) {
    // Only the card and data file it names together with the catalogue are this
    // directory's conversion; a journal for any other came from elsewhere.
    FileDelete(kConversionJournal);
    return true;
  }
  // The converted records are written before the journal and go only by taking the data
  // file's place, after the catalogue and the side file: without them the conversion is in
  // place, or the designer undid it and removed them but not the journal. Either way the
  // catalogue, the side file and the records agree, and carrying the journal out again would
  // write its design over a later one, or over the old records. It only has to go.
  const bool inPlace = !FileExists(ConvertedFileName(p.dataFile));
  ClearErrorFlag(ui);
  const bool settled = inPlace ? Succeeded(ui, FileDelete(kConversionJournal)) &&
                                     Succeeded(ui, SyncDirectoryOf(kConversionJournal))
                               : FinishConversion(ui, cat, p);
  if (!settled) {
    problem = std::string("a design conversion cut short cannot be finished (") + ErrorCondition(ui.errorCode) + ")";
    return false;
  }
  CardDef card = stored;
  std::string name;
  if (!inPlace) RecordToCard(p.image, card, name);
  CardData data;
  ClearErrorFlag(ui);
  if (OpenDataFile(ui, data, card)) RebuildSetIndexes(ui, p.card, card, data);
  CloseDataFile(data);
  return true;
}

}  // namespace

bool SettleConversions(Ui& ui, Catalogue& cat, std::string& problem) {
  const std::string flag = ui.errorFlag;
  problem.clear();
  if (!SettleJournal(ui, cat, problem)) {
    ui.errorFlag = flag;
    return false;
  }
  ClearErrorFlag(ui);
  const int records = std::min(CatalogueRecordCount(ui, cat), kMaxCards);
  for (int n = 1; n <= records; ++n) {
    CardDef card;
    if (!StoredCard(ui, cat, n, card)) continue;
    const std::string dataFile = Trim(card.dataFile);
    if (dataFile.empty() || !MayBeDataFile(dataFile)) continue;
    const std::string converted = ConvertedFileName(dataFile);
    if (FileExists(converted) && !FileExists(kConversionJournal)) FileDelete(converted);
  }
  ui.errorFlag = flag;
  return true;
}
