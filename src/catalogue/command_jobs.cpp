#include "catalogue/command_jobs.h"

#include <signal.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "browser/card_browser.h"
#include "catalogue/card_listing.h"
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
#include "store/card_directory.h"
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
  Fail(file, ui.errorCode != 0 ? ErrorCondition(ui.errorCode) : "could not be done");
  // Why, where the failure's own condition does not say it (a module that cannot be loaded).
  if (!ui.console.failureNote.empty()) std::fprintf(stderr, "tomosu: %s\n", ui.console.failureNote.c_str());
  return 1;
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

// The export's options from the job's, the environment's where the job gives none. A
// UTF-8 file starts with a byte-order mark, for the spreadsheets; standard output only when
// asked, for the programs that read it.
ExportOptions JobExportOptions(const CommandJob& job) {
  ExportOptions o = ScreenExportOptions(job.file);
  constexpr std::pair<const char*, ExportFormat> kFormats[] = {{"csv", ExportFormat::Csv},
                                                               {"tsv", ExportFormat::Tsv},
                                                               {"jsonl", ExportFormat::JsonLines},
                                                               {"xlsx", ExportFormat::Workbook}};
  for (const auto& [name, format] : kFormats)
    if (job.format == name) o.format = format;
  if (!job.encoding.empty()) o.utf8 = job.encoding == "utf-8";
  o.mark = job.bom || (o.utf8 && job.file != "-");
  o.header = o.header || job.header;
  o.trim = job.trim;
  return o;
}

int Export(Tomosu& t, const CommandJob& job) {
  Ui& ui = t.ui;
  int64_t count = 0;
  bool ok;
  const ExportOptions options = JobExportOptions(job);
  if (job.file == "-") {
    ui.console.jobFile = "standard output";
    ok = WriteExportStream(ui, t.current, t.data, 1, options, &count);
  } else {
    std::string name;
    if (!SystemName(job.file, name)) return Fail(job.file, "a name Shift-JIS cannot hold");
    if (Taken(t, name)) return Fail(job.file, kTaken);
    ok = WriteExport(ui, t.catalogue, t.current, t.data, name, options, &count);
  }
  if (!ok) return FailWithCode(ui, ui.console.jobFile);
  std::fprintf(stderr, "tomosu: %" PRId64 " records written to %s\n", count, ui.console.jobFile.c_str());
  return 0;
}

// `gathered`: the scratch copy of a named pipe that was read ahead, to be read instead of
// the name (messages still name what the user typed); empty for any other input.
int Import(Tomosu& t, const CommandJob& job, const std::string& gathered) {
  Ui& ui = t.ui;
  std::string name;
  const bool standardInput = job.file == "-";
  if (standardInput) {
    name = "-";
    ui.console.jobFile = "standard input";
    // A card's own file given as standard input (< CTBL1.DAT) is no CSV file either.
    if (Taken(t, "/dev/stdin")) return Fail(ui.console.jobFile, kTakenForReading);
  } else if (!gathered.empty()) {
    name = gathered;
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
  constexpr std::pair<const char*, ImportFormat> kFormats[] = {{"", ImportFormat::ByContent},
                                                               {"csv", ImportFormat::Csv},
                                                               {"tsv", ImportFormat::Tsv},
                                                               {"jsonl", ImportFormat::JsonLines},
                                                               {"xlsx", ImportFormat::Workbook}};
  for (const auto& [form, format] : kFormats)
    if (job.format == form) options.format = format;
  const CsvImport done = ReadCsv(ui, t.current, t.data, name, options);
  const std::string& file = ui.console.jobFile;
  if (done.refusal != Refusal::None) return Fail(file, RefusalReason(done, options.format));
  const bool failed = ErrorFlagSet(ui) || !done.complete;
  const int code = ui.errorCode;
  const std::string dataFile = SjisToUtf8(Trim(t.current.dataFile));
  // Records that went in before a failure are the card's now: its indexes must know them.
  // A rebuild that fails (and may end the job) says so for the index, with what is done: a
  // script must not take it for a failed import and import the records again.
  if (done.changed) {
    ClearErrorFlag(ui);
    ui.console.failureNote = std::to_string(done.counts.records) + " records read from " + file +
                         " are stored; the card's indexes are built again at its next search";
    RebuildSetIndexes(ui, ui.env.currentCard, t.current, t.data);
    if (ErrorFlagSet(ui) && !failed) {
      Fail(dataFile, "the indexes could not be rebuilt");
      std::fprintf(stderr, "tomosu: %s\n", ui.console.failureNote.c_str());
      return 1;
    }
    ui.console.failureNote.clear();
  }
  if (failed) {
    ui.errorCode = code;
    // A failure of the card's own file is told for it, with what went in before it (an
    // import that appends keeps those records): a script that took it for a failure to read
    // its file would import the same records again.
    if (done.changed && !job.replace) ui.console.failureNote = StoredBeforeFailure(done.counts.records, file);
    return FailWithCode(ui, done.cardFailed ? dataFile : file);
  }
  const bool lost = Losses(done.counts) > 0;
  const bool nothingStored = job.check || (job.strict && lost);
  const char* how = done.titled ? " (columns by their titles)" : "";
  if (job.check)
    std::fprintf(stderr, "tomosu: %" PRId64 " records would be read from %s%s; nothing was changed (--check)\n",
                 done.counts.records, file.c_str(), how);
  else if (job.strict && lost)
    std::fprintf(stderr, "tomosu: %s: values would be lost; nothing was changed (--strict)\n", file.c_str());
  else
    std::fprintf(stderr, "tomosu: %" PRId64 " records read from %s%s\n", done.counts.records, file.c_str(), how);
  for (const std::string& line : LossLines(t.current, done.counts, nothingStored))
    std::fprintf(stderr, "tomosu: %s: %s\n", file.c_str(), line.c_str());
  return lost ? kImportLostValues : 0;
}

// What a job writes to standard output, all of it or a message saying why not.
int WriteOut(const std::string& text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0) return 0;
  // In the words the other jobs use for a file that failed.
  const int code = ErrnoToCode(errno);
  return Fail("standard output", ErrorConditionWithCode(code));
}

int List(Tomosu& t, const CommandJob& job) {
  std::vector<CardEntry> cards;
  if (!ListCards(t.ui, t.catalogue, job.live, cards)) return FailWithCode(t.ui, cards.back().dataFile);
  return WriteOut(job.json ? CardListJson(cards, job.live) : CardListText(cards, job.live));
}

int Fields(Tomosu& t, const CommandJob& job, int n) {
  CardDef card;
  ClearErrorFlag(t.ui);
  if (!CatalogueReadOther(t.ui, t.catalogue, n, card) || ErrorFlagSet(t.ui))
    return Fail(job.card, "the card's definition cannot be read");
  return WriteOut(job.json ? FieldListJson(card) : FieldListText(card));
}

int Print(Tomosu& t, const CommandJob& job) {
  Ui& ui = t.ui;
  // The list mode for this job only: the table is not written.
  if (job.mode != 0) ui.env.listMode = job.mode;
  const int mode = ui.env.listMode;
  const bool toListFile = mode >= 4 && mode <= 6;
  if (job.file == "-") {
    ui.console.jobFile = "standard output";
    t.output.printer.stream = 1;
    t.output.printer.utf8 = job.encoding == "utf-8";
  } else {
    ui.console.jobFile = toListFile ? SjisToUtf8(ListFileName(ui.env.currentCard)) : PrinterTarget();
    // The whole printout, form feed and all, goes into the printer's file before another
    // job's may.
    t.output.printer.holdFile = true;
    if (Taken(t, toListFile ? ListFileName(ui.env.currentCard) : PrinterFileName()))
      return Fail(ui.console.jobFile, kTaken);
  }
  ClearErrorFlag(ui);
  const int64_t count = BulkOutput(ui, t.catalogue, t.output, t.current, t.data);
  FinishPrintout(ui, t.output);
  if (ErrorFlagSet(ui)) return FailWithCode(ui, ui.console.jobFile);
  std::fprintf(stderr, "tomosu: %" PRId64 " records put out to %s (list mode %d)\n", count,
               ui.console.jobFile.c_str(), mode);
  return 0;
}

}  // namespace

// The descriptor an input named so reads: standard input, or a descriptor the shell handed
// on (<(...)); -1 for another name.
int InputDescriptor(const std::string& name) {
  if (name == "-" || name == "/dev/stdin") return 0;
  for (const char* folder : {"/dev/fd/", "/proc/self/fd/"}) {
    const std::string_view prefix = folder;
    if (!name.starts_with(prefix)) continue;
    const std::string number = name.substr(prefix.size());
    if (number.empty() || number.size() > 6 || number.find_first_not_of("0123456789") != std::string::npos) return -1;
    return std::atoi(number.c_str());
  }
  return -1;
}

int RunCommandJob(const CommandJob& job, double waitSeconds, const MissingDescriptors& missing) {
  using Kind = CommandJob::Kind;
  std::string error;
  // /dev/null stands on a descriptor the job was started without, so that no file takes its
  // number: an export into it would report records written that went nowhere, an import
  // from it an empty file.
  const bool writesOut = job.kind == Kind::List || job.kind == Kind::Fields ||
                         ((job.kind == Kind::Export || job.kind == Kind::Print) && job.file == "-");
  const bool readsIn = job.kind == Kind::Import && InputDescriptor(job.file) == 0;
  if ((writesOut && missing.output) || (readsIn && missing.input)) {
    std::fprintf(stderr, "tomosu: standard %s is closed; nothing was done\n", readsIn ? "input" : "output");
    return 1;
  }
  // An import from a pipe reads all of it before it enters the directory: what writes into
  // the pipe may be a job of the same directory (tomosu --export A - | tomosu --import B -),
  // which holds the directory until it has written everything.
  // Which input is a pipe is told by what it is, not by its name: a FIFO made with mkfifo
  // is opened here (waiting for its writer, as any reader of a pipe does) and read ahead
  // the same way as standard input.
  int input = job.kind == Kind::Import ? InputDescriptor(job.file) : -1;
  File named;
  std::string gathered;
  if (job.kind == Kind::Import && input < 0) {
    std::string name;
    bool stream = false;
    if (SystemName(job.file, name) && FileOpenInput(named, name, true, stream) == kOk && stream) {
      input = named.fd;
      gathered = "/dev/fd/" + std::to_string(input);
    }
    if (!stream) FileClose(named);
  }
  if (input >= 0) {
    // The failure is the scratch file's as often as the pipe's (a full or missing TMPDIR).
    const int rc = GatherPipe(input);
    if (rc != kOk)
      return Fail(job.file == "-" ? "standard input" : job.file,
                  "cannot be read ahead into the temporary folder " + ScratchFolder() + " (" + ErrorCondition(rc) + ")");
  }
  // The state holds the screen model and the record buffers: too big for the stack.
  auto t = std::make_unique<Tomosu>();
  DirectoryRequest door;
  door.needCatalogue = true;
  door.lock = job.kind == Kind::Import ? LockKind::Exclusive : LockKind::Shared;
  door.waitSeconds = waitSeconds;
  if (!OpenCardDirectory(t->catalogue, door, error)) {
    std::fprintf(stderr, "tomosu: %s\n", error.c_str());
    return 2;
  }
  // A write past a file-size limit, or to a printer command that has gone, fails with an
  // error the job reports. A pipeline reading the job's standard output that stops early
  // ends the job quietly, as it ends any other program in a pipeline.
  signal(SIGXFSZ, SIG_IGN);
  const bool toStandardOutput = job.file == "-" || job.kind == Kind::List || job.kind == Kind::Fields;
  if (!toStandardOutput) signal(SIGPIPE, SIG_IGN);
  Ui& ui = t->ui;
  ConsoleOpenJob(ui.console, kCatalogueName);
  // The settings as the program starts with them; nothing is written back.
  ui.env.currentCard = 1;
  ui.env.listMode = 1;
  SetColourDefaults(ui.env);
  ReadEnvironment(ui);
  if (ui.env.listMode == 0) ui.env.listMode = 1;
  ClearLabelBuffer(ui, t->output);
  CatalogueOpen(ui, t->catalogue);
  if (job.kind == Kind::List) return List(*t, job);
  const int n = FindCard(ui, job.card);
  if (n == 0) return Fail(job.card, "no such card in this directory");
  ui.env.currentCard = n;
  if (job.kind == Kind::Fields) return Fields(*t, job, n);
  // Only an import writes: the other jobs read the card as it is and leave no file behind,
  // not even the empty data file of a card without records.
  const CardOpening opening = OpenCardFiles(ui, t->catalogue, t->current, t->data, n, job.kind != Kind::Import);
  if (opening != CardOpening::Open)
    return Fail(job.card, opening == CardOpening::NotFound ? "no such card in this directory"
                                                           : "the card's definition or data file cannot be used");
  ui.console.jobFile = job.file;
  int status = 1;
  switch (job.kind) {
    case Kind::Export: status = Export(*t, job); break;
    case Kind::Import: status = Import(*t, job, gathered); break;
    case Kind::Print: status = Print(*t, job); break;
    case Kind::None:
    case Kind::List:
    case Kind::Fields: break;
  }
  CloseDataFile(t->data);
  CatalogueClose(t->catalogue);
  return status;
}
