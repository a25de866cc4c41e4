#include "catalogue/command_jobs.h"

#include <signal.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "browser/card_browser.h"
#include "catalogue/startup.h"
#include "catalogue/tomosu_state.h"
#include "entry/csv_import.h"
#include "entry/import_report.h"
#include "errors/errors.h"
#include "output/csv_export.h"
#include "output/extended_menu.h"
#include "output/labels.h"
#include "output/list_output.h"
#include "platform/files.h"
#include "platform/printer.h"
#include "platform/sjis.h"
#include "store/catalogue.h"
#include "store/data_file.h"
#include "store/environment_table.h"
#include "store/files_in_use.h"
#include "store/index_file.h"
#include "store/own_files.h"

namespace {

int Fail(const std::string& file, const std::string& why) {
  std::fprintf(stderr, "tomosu: %s: %s\n", file.c_str(), why.c_str());
  return 1;
}

int FailWithCode(const Ui& ui, const std::string& file) {
  return Fail(file, ui.errorCode != 0 ? ErrorCondition(ui.errorCode) : "could not be done");
}

// A card by its name, as a name on the command line opens it, or else by its slot number.
int FindCard(const Ui& ui, const std::string& word) {
  const std::string name = StartArgument({word});
  if (!name.empty())
    for (int n = 1; n <= kMaxCards; ++n)
      if (ui.env.cardName[n] == name) return n;
  if (word.empty() || word.size() > 2 || word.find_first_not_of("0123456789") != std::string::npos) return 0;
  const int n = std::atoi(word.c_str());
  return n >= 1 && n <= kMaxCards && !Trim(ui.env.cardName[n]).empty() ? n : 0;
}

// The operations refuse such a name with an access error and tell why on the screen; a job
// has no screen, so its message tells why.
bool Taken(Tomosu& t, const std::string& name) { return !name.empty() && IsOwnFile(t.ui, t.catalogue, t.data, name); }
constexpr const char* kTaken = "a card's data or a file the system lives on; nothing was written";
constexpr const char* kTakenForReading = "a card's data or a file the system lives on; nothing was read";

// The file name as the system's operations take it (Shift-JIS).
bool SystemName(const std::string& file, std::string& name) { return Utf8ToSjis(file, name) && !name.empty(); }

int Export(Tomosu& t, const CommandJob& job) {
  Ui& ui = t.ui;
  int64_t count = 0;
  bool ok;
  if (job.file == "-") {
    ui.console.jobFile = "standard output";
    ok = WriteCsvStream(ui, t.current, t.data, 1, &count);
  } else {
    std::string name;
    if (!SystemName(job.file, name)) return Fail(job.file, "a name Shift-JIS cannot hold");
    if (Taken(t, name)) return Fail(job.file, kTaken);
    ok = WriteCsv(ui, t.catalogue, t.current, t.data, name, &count);
  }
  if (!ok) return FailWithCode(ui, ui.console.jobFile);
  std::fprintf(stderr, "tomosu: %" PRId64 " records written to %s\n", count, ui.console.jobFile.c_str());
  return 0;
}

int Import(Tomosu& t, const CommandJob& job) {
  Ui& ui = t.ui;
  std::string name;
  const bool standardInput = job.file == "-";
  if (standardInput) {
    name = "-";
    ui.console.jobFile = "standard input";
    // A card's own file given as standard input (< CTBL1.DAT) is no CSV file either.
    if (Taken(t, "/dev/stdin")) return Fail(ui.console.jobFile, kTakenForReading);
  } else {
    if (!SystemName(job.file, name)) return Fail(job.file, "a name Shift-JIS cannot hold");
    if (Taken(t, name)) return Fail(job.file, kTakenForReading);
  }
  ImportOptions options;
  options.replace = job.replace;
  options.check = job.check;
  options.strict = job.strict;
  options.dropExtra = job.dropExtra;
  options.pipes = true;
  const CsvImport done = ReadCsv(ui, t.current, t.data, name, options);
  const std::string& file = ui.console.jobFile;
  if (done.refusal != Refusal::None) return Fail(file, RefusalReason(done));
  const bool failed = ErrorFlagSet(ui) || !done.complete;
  const int code = ui.errorCode;
  // Records that went in before a failure are the card's now: its indexes must know them.
  if (done.changed) {
    ClearErrorFlag(ui);
    RebuildSetIndexes(ui, ui.env.currentCard, t.current, t.data);
    if (ErrorFlagSet(ui) && !failed) return Fail(t.current.dataFile, "the indexes could not be rebuilt");
  }
  if (failed) {
    ui.errorCode = code;
    return FailWithCode(ui, file);
  }
  const bool lost = Losses(done.counts) > 0;
  const char* how = done.titled ? " (columns by their titles)" : "";
  if (job.check)
    std::fprintf(stderr, "tomosu: %" PRId64 " records would be read from %s%s; nothing was changed (--check)\n",
                 done.counts.records, file.c_str(), how);
  else if (job.strict && lost)
    std::fprintf(stderr, "tomosu: %s: values would be lost; nothing was changed (--strict)\n", file.c_str());
  else
    std::fprintf(stderr, "tomosu: %" PRId64 " records read from %s%s\n", done.counts.records, file.c_str(), how);
  for (const std::string& line : LossLines(t.current, done.counts))
    std::fprintf(stderr, "tomosu: %s: %s\n", file.c_str(), line.c_str());
  return lost ? kImportLostValues : 0;
}

int Print(Tomosu& t) {
  Ui& ui = t.ui;
  const int mode = ui.env.listMode;
  const bool toListFile = mode >= 4 && mode <= 6;
  ui.console.jobFile = toListFile ? SjisToUtf8(ListFileName(ui.env.currentCard)) : PrinterTarget();
  if (Taken(t, toListFile ? ListFileName(ui.env.currentCard) : PrinterFileName()))
    return Fail(ui.console.jobFile, kTaken);
  ClearErrorFlag(ui);
  const int64_t count = BulkOutput(ui, t.catalogue, t.output, t.current, t.data);
  FinishPrintout(ui, t.output);
  if (ErrorFlagSet(ui)) return FailWithCode(ui, ui.console.jobFile);
  std::fprintf(stderr, "tomosu: %" PRId64 " records put out to %s (list mode %d)\n", count,
               ui.console.jobFile.c_str(), mode);
  return 0;
}

}  // namespace

bool ParseCommandJob(int argc, char** argv, CommandJob& job, std::string& error) {
  job = CommandJob{};
  std::vector<std::string> words(argv + 1, argv + argc);
  bool replace = false, check = false, strict = false, dropExtra = false;
  std::vector<std::string> other;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    CommandJob::Kind kind = CommandJob::Kind::None;
    size_t values = 0;
    if (w == "--export") {
      kind = CommandJob::Kind::Export;
      values = 2;
    } else if (w == "--import") {
      kind = CommandJob::Kind::Import;
      values = 2;
    } else if (w == "--print") {
      kind = CommandJob::Kind::Print;
      values = 1;
    }
    bool* flag = w == "--replace" ? &replace : w == "--check" ? &check : w == "--strict" ? &strict
                                                               : w == "--drop-extra" ? &dropExtra : nullptr;
    if (flag) {
      *flag = true;
      continue;
    }
    if (kind == CommandJob::Kind::None) {
      other.push_back(w);
      continue;
    }
    if (job.kind != CommandJob::Kind::None) {
      error = "only one of --export, --import and --print at a time";
      return false;
    }
    if (i + values >= words.size()) {
      error = w + (values == 2 ? " needs a card and a file" : " needs a card");
      return false;
    }
    job.kind = kind;
    job.card = words[i + 1];
    if (values == 2) job.file = words[i + 2];
    i += values;
  }
  const char* importOnly = replace ? "--replace" : check ? "--check" : strict ? "--strict" : dropExtra ? "--drop-extra" : nullptr;
  if (importOnly && job.kind != CommandJob::Kind::Import) {
    error = std::string(importOnly) + " goes with --import";
    return false;
  }
  if (job.kind == CommandJob::Kind::None) return true;
  job.replace = replace;
  job.check = check;
  job.strict = strict;
  job.dropExtra = dropExtra;
  if (!other.empty()) {
    error = "unexpected " + other.front() + ": a command-line job takes no other argument";
    return false;
  }
  if (job.card.empty() || (job.kind != CommandJob::Kind::Print && job.file.empty())) {
    error = "the card and the file must not be empty";
    return false;
  }
  return true;
}

int RunCommandJob(const CommandJob& job) {
  std::string error;
  // A directory without cards is not made into one by a script that got its path wrong.
  if (!FileExists("TOMOSU.FMR")) {
    std::fprintf(stderr, "tomosu: no card catalogue (TOMOSU.FMR) in this directory; nothing was changed\n");
    return 2;
  }
  // The state holds the screen model and the record buffers: too big for the stack.
  auto t = std::make_unique<Tomosu>();
  if (!EnvironmentReadable(error) || !CatalogueLock(t->catalogue, error)) {
    std::fprintf(stderr, "tomosu: %s\n", error.c_str());
    return 2;
  }
  // A write past a file-size limit, or to a printer command that has gone, fails with an
  // error the job reports. A pipeline reading the export on standard output that stops
  // early ends the job quietly, as it ends any other program in a pipeline.
  signal(SIGXFSZ, SIG_IGN);
  if (!(job.kind == CommandJob::Kind::Export && job.file == "-")) signal(SIGPIPE, SIG_IGN);
  Ui& ui = t->ui;
  ConsoleOpenJob(ui.console, "TOMOSU.FMR");
  // The settings as the program starts with them; nothing is written back.
  ui.env.currentCard = 1;
  ui.env.listMode = 1;
  SetColourDefaults(ui.env);
  ReadEnvironment(ui);
  if (ui.env.listMode == 0) ui.env.listMode = 1;
  ClearLabelBuffer(ui, t->output);
  CatalogueOpen(ui, t->catalogue);
  const int n = FindCard(ui, job.card);
  if (n == 0) return Fail(job.card, "no such card in this directory");
  ui.env.currentCard = n;
  // A card without records may have no data file yet; opening the card makes one, which an
  // export or a printout must not leave behind.
  bool hadDataFile = true;
  if (job.kind != CommandJob::Kind::Import && CatalogueRead(ui, t->catalogue, n, t->current) &&
      !Trim(t->current.dataFile).empty())
    hadDataFile = FileExists(t->current.dataFile);
  const CardOpening opening = OpenCardFiles(ui, t->catalogue, t->current, t->data, n);
  if (opening != CardOpening::Open)
    return Fail(job.card, opening == CardOpening::NotFound ? "no such card in this directory"
                                                           : "the card's definition or data file cannot be used");
  ui.console.jobFile = job.file;
  int status = 1;
  switch (job.kind) {
    case CommandJob::Kind::Export: status = Export(*t, job); break;
    case CommandJob::Kind::Import: status = Import(*t, job); break;
    case CommandJob::Kind::Print: status = Print(*t); break;
    case CommandJob::Kind::None: break;
  }
  const bool empty = t->data.length == 0;
  CloseDataFile(t->data);
  if (!hadDataFile && empty) FileDelete(t->current.dataFile);
  CatalogueClose(t->catalogue);
  return status;
}
