#include "platform/command_line.h"

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <string_view>

namespace {

using Kind = CommandJob::Kind;

// What an option goes with: the session on the screens (no job) or some of the jobs.
enum Goes : unsigned { kScreens = 1, kExport = 2, kImport = 4, kPrint = 8, kAnyJob = kExport | kImport | kPrint };

unsigned Bit(Kind kind) {
  switch (kind) {
    case Kind::Export: return kExport;
    case Kind::Import: return kImport;
    case Kind::Print: return kPrint;
    case Kind::None: break;
  }
  return kScreens;
}

constexpr std::pair<Kind, const char*> kJobNames[] = {
    {Kind::Export, "--export"}, {Kind::Import, "--import"}, {Kind::Print, "--print"}};

const char* JobName(Kind kind) {
  for (const auto& [k, name] : kJobNames)
    if (k == kind) return name;
  return "";
}

// "--export or --import": the jobs an option goes with, for the message when it is used
// with another.
std::string JobList(unsigned goes) {
  std::vector<std::string> names;
  for (const auto& [k, name] : kJobNames)
    if (goes & Bit(k)) names.push_back(name);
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

}  // namespace

bool ParseCommandLine(int argc, const char* const* argv, Program program, CommandLine& line, std::string& error) {
  line = CommandLine{};
  CLI::App app;
  // Help is printed by the program from its own text; an unknown option is ours to name.
  app.set_help_flag();
  app.allow_extras();
  std::vector<Known> known;
  app.add_flag("-h,--help", line.help);
  app.add_flag("--version", line.version);
  known.push_back({app.add_option("--keys", line.console.keyFile), kScreens, "a file"});
  std::string keysFrom;
  known.push_back({app.add_option("--keys-from", keysFrom), kScreens, "a number"});
  known.push_back({app.add_flag("--headless", line.console.headless), kScreens, ""});
  std::string cards[3];
  CLI::Option* jobs[3] = {};
  if (program == Program::Tomosu) {
    for (size_t i = 0; i < 3; ++i) {
      jobs[i] = app.add_option(kJobNames[i].second, cards[i]);
      known.push_back({jobs[i], Bit(kJobNames[i].first), kJobNames[i].first == Kind::Print ? "a card" : "a card and a file"});
    }
    known.push_back({app.add_flag("--replace", line.job.replace), kImport, ""});
  }
  std::vector<std::string> operands;
  app.add_option("operands", operands);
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

  CommandJob& job = line.job;
  for (size_t i = 0; i < 3; ++i) {
    if (!jobs[i] || jobs[i]->count() == 0) continue;
    if (job.kind != Kind::None) {
      error = "only one of --export, --import and --print at a time";
      return false;
    }
    job.kind = kJobNames[i].first;
    job.card = cards[i];
  }
  for (const Known& k : known) {
    if (k.option->count() == 0 || (k.goes & Bit(job.kind))) continue;
    const std::string name = k.option->get_name();
    if (job.kind == Kind::None) error = name + " goes with " + JobList(k.goes);
    else if (k.goes & kScreens) error = name + " does not go with " + JobName(job.kind);
    else error = name + " goes with " + JobList(k.goes);
    return false;
  }

  if (!keysFrom.empty() && !Number(keysFrom, line.console.keysFrom)) {
    error = "--keys-from needs a number";
    return false;
  }
  if (line.console.headless && line.console.keyFile.empty()) {
    error = "--headless needs --keys FILE";
    return false;
  }
  const size_t files = job.kind == Kind::Export || job.kind == Kind::Import ? 1 : 0;
  if (job.kind == Kind::None) {
    if (program == Program::Tomosovl && !operands.empty()) {
      error = "unexpected " + operands.front() + ": tomosovl takes no card name";
      return false;
    }
    line.words = std::move(operands);
    return true;
  }
  if (operands.size() < files) {
    error = std::string(JobName(job.kind)) + " needs a card and a file";
    return false;
  }
  if (operands.size() > files) {
    error = "unexpected " + operands[files] + ": " + JobName(job.kind) +
            (files ? " takes a card and one file" : " takes a card and no file");
    return false;
  }
  if (files) job.file = operands.front();
  if (job.card.empty() || (files && job.file.empty())) {
    error = "the card and the file must not be empty";
    return false;
  }
  return true;
}
