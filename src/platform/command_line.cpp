#include "platform/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>

namespace {

using Kind = CommandJob::Kind;

// What an option goes with, a bit per kind of job; the session on the screens is the job
// of kind None.
constexpr unsigned Bit(Kind kind) { return 1u << static_cast<unsigned>(kind); }
constexpr unsigned kScreens = Bit(Kind::None);
constexpr unsigned kExport = Bit(Kind::Export), kImport = Bit(Kind::Import), kPrint = Bit(Kind::Print),
                   kList = Bit(Kind::List), kFields = Bit(Kind::Fields);

struct JobOption {
  Kind kind;
  const char* name;
  const char* value;  // what its value is, for the message when it has none; null: a flag
  size_t files;       // how many file words besides the options it needs
  size_t mostFiles;   // and takes
};

constexpr JobOption kJobs[] = {
    {Kind::Export, "--export", "a card and a file", 1, 1},
    {Kind::Import, "--import", "a card and a file", 1, 1},
    {Kind::Print, "--print", "a card", 0, 1},
    {Kind::List, "--list", nullptr, 0, 0},
    {Kind::Fields, "--fields", "a card", 0, 0},
};

const JobOption& JobOf(Kind kind) {
  for (const JobOption& j : kJobs)
    if (j.kind == kind) return j;
  return kJobs[0];
}

// "--export or --import": the jobs an option goes with, for the message when it is used
// with another.
std::string JobList(unsigned goes) {
  std::vector<std::string> names;
  for (const JobOption& j : kJobs)
    if (goes & Bit(j.kind)) names.push_back(j.name);
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) out += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
  return out;
}

struct Known {
  CLI::Option* option;
  unsigned goes;
  const char* value;  // what its value is ("a card"), for the message when it has none
};

// The parser's own complaint about an option's values, said as this program says it.
std::string ValueMessage(const CLI::ParseError& e, const std::vector<Known>& known) {
  const std::string what = e.what();
  const std::string name = what.substr(0, what.find(':'));
  for (const Known& k : known)
    if (k.option->get_name() == name) {
      if (what.find("At Most") != std::string::npos) return name + " is given more than once";
      return name + " needs " + k.value;
    }
  return what;
}

bool Number(const std::string& text, size_t& n) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  n = static_cast<size_t>(std::strtoull(text.c_str(), nullptr, 10));
  return true;
}

// Seconds as a person writes them (3, 0.5); far beyond any wait is as long as a wait goes.
bool Seconds(const std::string& text, double& seconds) {
  constexpr double kLongest = 1e9;
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return false;
  char* end = nullptr;
  seconds = std::strtod(text.c_str(), &end);
  if (*end != '\0') return false;
  seconds = std::min(seconds, kLongest);
  return true;
}

// A file name's ending, in any letter case.
bool EndsWith(const std::string& name, std::string_view ending) {
  return name.size() >= ending.size() &&
         std::equal(ending.begin(), ending.end(), name.end() - static_cast<std::ptrdiff_t>(ending.size()),
                    [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

// The export's form from the file name when --format does not give it.
std::string FormatByName(const std::string& file) {
  constexpr std::pair<std::string_view, const char*> kEndings[] = {
      {".xlsx", "xlsx"}, {".tsv", "tsv"}, {".tab", "tsv"}, {".jsonl", "jsonl"}, {".ndjson", "jsonl"}};
  for (const auto& [ending, format] : kEndings)
    if (EndsWith(file, ending)) return format;
  return "csv";
}

// A value out of a list, as people spell it: any letter case, some other names.
bool OneOf(std::string& value, const std::vector<std::pair<const char*, const char*>>& spellings) {
  std::string lower;
  for (char c : value) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const auto& [spelling, meant] : spellings)
    if (lower == spelling) {
      value = meant;
      return true;
    }
  return false;
}

// The options of an export that fit one form only, and the form itself.
bool CheckFormat(CommandJob& job, std::string& error) {
  if (!job.format.empty() &&
      !OneOf(job.format, {{"csv", "csv"}, {"tsv", "tsv"}, {"jsonl", "jsonl"}, {"ndjson", "jsonl"}, {"xlsx", "xlsx"}})) {
    error = "--format needs csv, tsv, jsonl or xlsx";
    return false;
  }
  if (!job.encoding.empty() && !OneOf(job.encoding, {{"shift-jis", "shift-jis"}, {"shift_jis", "shift-jis"},
                                                     {"sjis", "shift-jis"}, {"cp932", "shift-jis"},
                                                     {"utf-8", "utf-8"}, {"utf8", "utf-8"}})) {
    error = "--encoding needs shift-jis or utf-8";
    return false;
  }
  if (job.kind == Kind::Print) {
    if (!job.encoding.empty() && job.file != "-") {
      error = "--encoding goes with a printout to standard output (--print CARD -)";
      return false;
    }
    return true;
  }
  if (job.kind != Kind::Export) return true;
  if (job.format.empty()) job.format = FormatByName(job.file);
  const bool text = job.format == "csv" || job.format == "tsv";
  const char* refused = !text && !job.encoding.empty() && !(job.format == "jsonl" && job.encoding == "utf-8")
                            ? "--encoding"
                        : !text && job.bom    ? "--bom"
                        : !text && job.header ? "--header"
                                              : nullptr;
  if (refused) {
    error = std::string(refused) + " does not go with " + (job.format == "xlsx" ? "a workbook" : "JSON Lines");
    return false;
  }
  if (job.bom && job.encoding == "shift-jis") {
    error = "--bom goes with UTF-8";
    return false;
  }
  if (job.format == "xlsx" && job.file == "-") {
    error = "a workbook goes to a file, not to standard output";
    return false;
  }
  return true;
}

// The job the options name, at most one.
bool TakeJob(const std::vector<Known>& jobs, const std::vector<std::string>& cards, CommandJob& job,
             std::string& error) {
  for (size_t i = 0; i < jobs.size(); ++i) {
    if (jobs[i].option->count() == 0) continue;
    if (job.kind != Kind::None) {
      error = "only one of --export, --import, --print, --list and --fields at a time";
      return false;
    }
    job.kind = kJobs[i].kind;
    job.card = cards[i];
  }
  return true;
}

// The words that are no option: the file of a job, or the card name to open.
bool TakeWords(Program program, std::vector<std::string>& words, CommandLine& line, std::string& error) {
  CommandJob& job = line.job;
  if (job.kind == Kind::None) {
    if (program == Program::Tomosovl && !words.empty()) {
      error = "unexpected " + words.front() + ": tomosovl takes no card name";
      return false;
    }
    line.words = std::move(words);
    return true;
  }
  const JobOption& j = JobOf(job.kind);
  if (words.size() < j.files) {
    error = std::string(j.name) + " needs " + j.value;
    return false;
  }
  // A printout goes to the printer, or to standard output.
  const bool printout = job.kind == Kind::Print;
  if (words.size() > j.mostFiles || (printout && !words.empty() && words.front() != "-")) {
    const char* takes = printout  ? " takes a card, and - for standard output"
                        : j.files ? " takes a card and one file"
                        : j.value ? " takes a card and no file"
                                  : " takes no file";
    error = "unexpected " + words[printout ? 0 : j.mostFiles] + ": " + j.name + takes;
    return false;
  }
  if (!words.empty()) job.file = words.front();
  if ((j.value && job.card.empty()) || (j.files && job.file.empty())) {
    error = "the card and the file must not be empty";
    return false;
  }
  return true;
}

}  // namespace

const char* ProgramName(Program program) { return program == Program::Tomosovl ? "tomosovl" : "tomosu"; }

bool ParseCommandLine(int argc, const char* const* argv, Program program, CommandLine& line, std::string& error) {
  line = CommandLine{};
  line.program = program;
  CommandJob& job = line.job;
  CLI::App app;
  // Help is printed by the program from its own text; an unknown option is ours to name.
  app.set_help_flag();
  app.allow_extras();
  app.add_flag("-h,--help", line.help);
  app.add_flag("--version", line.version);
  std::vector<Known> known, jobs;
  known.push_back({app.add_option("--keys", line.console.keyFile), kScreens, "a file"});
  std::string keysFrom;
  known.push_back({app.add_option("--keys-from", keysFrom), kScreens, "a number"});
  known.push_back({app.add_flag("--headless", line.console.headless), kScreens, ""});
  std::string wait;
  known.push_back({app.add_option("--wait", wait), ~0u, "a number of seconds"});
  std::vector<std::string> cards(std::size(kJobs));
  std::string mode;
  if (program == Program::Tomosu) {
    for (size_t i = 0; i < std::size(kJobs); ++i) {
      const JobOption& j = kJobs[i];
      jobs.push_back({j.value ? app.add_option(j.name, cards[i]) : app.add_flag(j.name), Bit(j.kind), j.value});
      known.push_back(jobs.back());
    }
    known.push_back({app.add_flag("--replace", job.replace), kImport, ""});
    known.push_back({app.add_flag("--check", job.check), kImport, ""});
    known.push_back({app.add_flag("--strict", job.strict), kImport, ""});
    known.push_back({app.add_flag("--drop-extra", job.dropExtra), kImport, ""});
    known.push_back({app.add_flag("--json", job.json), kList | kFields, ""});
    known.push_back({app.add_flag("--live", job.live), kList, ""});
    known.push_back({app.add_option("--format", job.format), kExport | kImport, "csv, tsv, jsonl or xlsx"});
    known.push_back({app.add_option("--encoding", job.encoding), kExport | kPrint, "shift-jis or utf-8"});
    known.push_back({app.add_option("--mode", mode), kPrint, "a list mode 1-7"});
    known.push_back({app.add_flag("--header", job.header), kExport, ""});
    known.push_back({app.add_flag("--bom", job.bom), kExport, ""});
    known.push_back({app.add_flag("--trim", job.trim), kExport, ""});
  }
  std::vector<std::string> words;
  app.add_option("words", words);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    error = ValueMessage(e, known);
    return false;
  }
  for (const std::string& word : app.remaining())
    if (word != "--") {
      error = "unknown option " + word.substr(0, word.find('='));
      return false;
    }
  if (line.help || line.version) return true;

  if (!TakeJob(jobs, cards, job, error)) return false;
  for (const Known& k : known) {
    if (k.option->count() == 0 || (k.goes & Bit(job.kind))) continue;
    const std::string name = k.option->get_name();
    if (job.kind != Kind::None && (k.goes & kScreens)) error = name + " does not go with " + JobOf(job.kind).name;
    else error = name + " goes with " + JobList(k.goes);
    return false;
  }
  if (!keysFrom.empty() && !Number(keysFrom, line.console.keysFrom)) {
    error = "--keys-from needs a number";
    return false;
  }
  if (!mode.empty()) {
    if (mode.size() != 1 || mode[0] < '1' || mode[0] > '7') {
      error = "--mode needs a list mode 1-7";
      return false;
    }
    job.mode = mode[0] - '0';
  }
  if (!wait.empty() && !Seconds(wait, line.waitSeconds)) {
    error = "--wait needs a number of seconds";
    return false;
  }
  if (line.console.headless && line.console.keyFile.empty()) {
    error = "--headless needs --keys FILE";
    return false;
  }
  return TakeWords(program, words, line, error) && CheckFormat(job, error);
}
