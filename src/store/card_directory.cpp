#include "store/card_directory.h"

#include <algorithm>
#include <memory>
#include <set>

#include "errors/errors.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "store/environment_table.h"
#include "store/own_files.h"
#include "store/pending_conversion.h"
#include "types/ui.h"

namespace {

// The folder part of a data file's name ("" in the card directory); the old separator
// 0x5C counts, but not as the trail byte of a double-byte character.
std::string FolderOf(std::string_view name) {
  size_t end = 0;
  for (size_t i = 0; i < name.size();) {
    const size_t len = CharLength(name, i);
    if (len == 1 && (name[i] == '/' || name[i] == '\\')) end = i;
    i += len;
  }
  return std::string(name.substr(0, end));
}

}  // namespace

void SweepDeadTemporaries(Ui& ui, Catalogue& cat) {
  const std::string flag = ui.errorFlag;
  std::set<std::string> folders{""};
  const int records = std::min(CatalogueRecordCount(ui, cat), kMaxCards);
  for (int n = 1; n <= records; ++n) {
    std::string image, name;
    CardDef card;
    if (!CatalogueReadImage(ui, cat, n, image)) continue;
    RecordToCard(image, card, name);
    const std::string file = Trim(card.dataFile);
    if (!file.empty() && MayBeDataFile(file)) folders.insert(FolderOf(file));
  }
  for (const std::string& folder : folders) RemoveDeadTemporaries(folder);
  ui.errorFlag = flag;
}

bool OpenCardDirectory(Catalogue& cat, const DirectoryRequest& request, std::string& message) {
  if (!EnvironmentReadable(message)) {
    CatalogueClose(cat);
    return false;
  }
  // A directory without cards is not made into one by a script that got its path wrong.
  if (request.needCatalogue && !FileIsOpen(cat.file) && !FileExists(kCatalogueName)) {
    message = std::string("no card catalogue (") + kCatalogueName + ") in this directory; nothing was changed";
    return false;
  }
  const int64_t start = MonotonicNs();
  if (!CatalogueLock(cat, request.lock, request.waitSeconds, message)) return false;
  if (request.lock == LockKind::Shared) {
    if (!ConversionPending()) return true;
    CatalogueClose(cat);
    const double left = request.waitSeconds - static_cast<double>(MonotonicNs() - start) / 1e9;
    // Why it cannot be had matters: another program may end soon, a directory the user may
    // only read stays so.
    if (!CatalogueLock(cat, LockKind::Exclusive, std::max(left, 0.0), message)) {
      message = std::string(kConversionJournal) + ": a design conversion cut short is to be finished first, but " +
                message + "; nothing was changed";
      return false;
    }
  }
  // The work here has no screen yet: a failure the error handler cannot let pass ends the
  // program with its message on standard error, naming the journal being followed.
  auto ui = std::make_unique<Ui>();
  ConsoleOpenJob(ui->console, kConversionJournal);
  ui->console.program = request.program;
  std::string problem;
  if (!SettleConversions(*ui, cat, problem)) {
    CatalogueClose(cat);
    message = std::string(kConversionJournal) + ": " + problem + "; no card is opened while it stands";
    return false;
  }
  SweepDeadTemporaries(*ui, cat);
  return true;
}
