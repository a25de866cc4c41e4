#include "platform/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdlib>

namespace {

using Kind = CommandJob::Kind;

// What an option goes with, a bit per kind of job; the session on the screens is the job
// of kind None.
constexpr unsigned Bit(Kind kind) { return 1u << static_cast<unsigned>(kind); }
constexpr unsigned kScreens = Bit(Kind::None);
constexpr unsigned kExport = Bit(Kind::Export), kImport = Bit(Kind::Import), kList = Bit(Kind::List),
                   kFields = Bit(Kind::Fields);

struct JobOption {
  Kind kind;
  const char* name;
  const char* value;  // what its value is, for the message when it has none; null: a flag
  size_t files;       // how many file words besides the options it takes
};

constexpr JobOption kJobs[] = {
    {Kind::Export, "--export", "a card and a file", 1},
    {Kind::Import, "--import", "a card and a file", 1},
    {Kind::Print, "--print", "a card", 0},
    {Kind::List, "--list", nullptr, 0},
    {Kind::Fields, "--fields", "a card", 0},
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
  if (words.size() > j.files) {
    const char* takes = j.files ? " takes a card and one file" : j.value ? " takes a card and no file" : " takes no file";
    error = "unexpected " + words[j.files] + ": " + j.name + takes;
    return false;
  }
  if (j.files) job.file = words.front();
  if ((j.value && job.card.empty()) || (j.files && job.file.empty())) {
    error = "the card and the file must not be empty";
    return false;
  }
  return true;
}

}  // namespace

bool ParseCommandLine(int argc, const char* const* argv, Program program, CommandLine& line, std::string& error) {
  line = CommandLine{};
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
  if (program == Program::Tomosu) {
    for (size_t i = 0; i < std::size(kJobs); ++i) {
      const JobOption& j = kJobs[i];
      jobs.push_back({j.value ? app.add_option(j.name, cards[i]) : app.add_flag(j.name), Bit(j.kind), j.value});
      known.push_back(jobs.back());
    }
    known.push_back({app.add_flag("--replace", job.replace), kImport, ""});
    known.push_back({app.add_flag("--json", job.json), kList | kFields, ""});
    known.push_back({app.add_flag("--live", job.live), kList, ""});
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
  if (!wait.empty() && !Seconds(wait, line.waitSeconds)) {
    error = "--wait needs a number of seconds";
    return false;
  }
  if (line.console.headless && line.console.keyFile.empty()) {
    error = "--headless needs --keys FILE";
    return false;
  }
  return TakeWords(program, words, line, error);
}
