// The command line as people type it: options in any order, --opt=value and --opt value,
// -- before a word that looks like an option, and a clear message for anything else.
#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// The words of a line split at blanks, the program's name first.
bool Parse(const std::string& text, CommandLine& line, std::string& error, Program program = Program::Tomosu) {
  // The first word is "tomosu" for either program, so the empty line still passes one word and is
  // read as "open". The name tomosovl in the designer's message therefore cannot come from this
  // word.
  std::vector<std::string> words = {"tomosu"};
  std::istringstream in(text);
  // Splitting at blanks can never yield an empty word, so '' stands for one: "--export 蔵書 ''"
  // passes four words, the last of them empty. There is no other quoting, and a word with a blank
  // inside cannot be written in a case.
  for (std::string w; in >> w;) words.push_back(w == "''" ? "" : w);
  std::vector<const char*> argv;
  // The pointers lead into the strings held by words, so words must not grow or change from here
  // on, and the loop must take each string by reference: a copy would be gone before the call. No
  // null pointer ends argv, only the count does.
  for (const std::string& w : words) argv.push_back(w.c_str());
  return ParseCommandLine(static_cast<int>(argv.size()), argv.data(), program, line, error);
}

// What a line asks for, in one string: "export 蔵書 -", "import 蔵書 o.csv replace",
// "open 蔵書 の写し", "help".
std::string Asked(const CommandLine& line) {
  const CommandJob& j = line.job;
  // Help comes before the job, so "--export 蔵書 --help" gives "help" although the file is absent.
  if (line.help) return "help";
  if (line.version) return "version";
  std::string out;
  switch (j.kind) {
    case CommandJob::Kind::Export: out = "export " + j.card + " " + j.file; break;
    case CommandJob::Kind::Import: out = "import " + j.card + " " + j.file; break;
    // The file is joined on only when there is one; "--print 12" must give "print 12" with no
    // blank at the end.
    case CommandJob::Kind::Print: out = "print " + j.card + (j.file.empty() ? "" : " " + j.file); break;
    case CommandJob::Kind::List: out = "list"; break;
    case CommandJob::Kind::Fields: out = "fields " + j.card; break;
    case CommandJob::Kind::None:
      out = "open";
      for (const std::string& w : line.words) out += " " + w;
      break;
  }
  // The additions come in this fixed order, not in the order typed: "--drop-extra --import 蔵書 -
  // --strict --check" ends in "check strict drop-extra". A new case must list them the same way.
  if (j.replace) out += " replace";
  if (j.check) out += " check";
  if (j.strict) out += " strict";
  if (j.dropExtra) out += " drop-extra";
  if (j.json) out += " json";
  // Mode 0 counts as no mode given and adds nothing.
  if (j.mode) out += " mode " + std::to_string(j.mode);
  if (!j.encoding.empty()) out += " " + j.encoding;
  if (j.live) out += " live";
  // The starting number shows only beside a key file, and shows even when it was not typed:
  // "--keys k" gives "keys k from 0".
  if (!line.console.keyFile.empty())
    out += " keys " + line.console.keyFile + " from " + std::to_string(line.console.keysFrom);
  if (line.console.headless) out += " headless";
  // A wait of 0 reads the same as no wait, so the case "--wait=0 --keys k" proves only that 0 is
  // accepted.
  if (line.waitSeconds > 0) {
    // A stream writes 2.5 as "2.5"; std::to_string would write "2.500000".
    std::ostringstream wait;
    wait << " wait " << line.waitSeconds;
    out += wait.str();
  }
  return out;
}

// Each case compares the whole string, so a setting that appears unasked fails it as surely as one
// that is lost.
TEST(CommandLine, OptionsInAnyOrderAndEitherForm) {
  struct Case {
    const char* line;
    const char* asked;
  } cases[] = {
      {"--export 蔵書 -", "export 蔵書 -"},
      {"--export=蔵書 -", "export 蔵書 -"},
      {"- --export 蔵書", "export 蔵書 -"},
      {"--import 蔵書 --replace o.csv", "import 蔵書 o.csv replace"},
      {"--replace --import=蔵書 o.csv", "import 蔵書 o.csv replace"},
      {"--import 蔵書 o.csv --replace", "import 蔵書 o.csv replace"},
      {"--drop-extra --import 蔵書 - --strict --check", "import 蔵書 - check strict drop-extra"},
      {"--print 12", "print 12"},
      {"--print 12 - --mode=5 --encoding utf8", "print 12 - mode 5 utf-8"},
      {"--live --list --json", "list json live"},
      {"--json --fields=住所録", "fields 住所録 json"},
      {"--wait 2.5 --export 蔵書 -", "export 蔵書 - wait 2.5"},
      {"--wait=0 --keys k", "open keys k from 0"},
      // A file whose name looks like an option, after --.
      {"--export 蔵書 -- --out.csv", "export 蔵書 --out.csv"},
      {"", "open"},
      {"蔵書 の写し", "open 蔵書 の写し"},
      {"-- --蔵書", "open --蔵書"},
      {"--headless --keys=k.txt 在庫 --keys-from 3", "open 在庫 keys k.txt from 3 headless"},
      // The value of an option is the next word, whatever it looks like.
      {"--keys -k.txt", "open keys -k.txt from 0"},
      {"-h", "help"},
      {"--export 蔵書 --help", "help"},
      {"--version", "version"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // A new line and error for each case keep one case's settings out of the next.
    CommandLine line;
    std::string error;
    // A refused line ends the test here with its message, as there would be nothing sensible to
    // compare.
    ASSERT_TRUE(Parse(c.line, line, error)) << error;
    EXPECT_EQ(Asked(line), c.asked);
  }
}

// Messages are compared to the letter, so a change of wording must be made here too.
TEST(CommandLine, AnythingElseIsNamedInTheMessage) {
  struct Case {
    const char* line;
    const char* error;
  } cases[] = {
      {"--jsn", "unknown option --jsn"},
      {"蔵書 --bogus=3", "unknown option --bogus"},
      {"-x", "unknown option -x"},
      {"--export", "--export needs a card and a file"},
      {"--export 蔵書", "--export needs a card and a file"},
      {"--print", "--print needs a card"},
      {"--export= -", "--export needs a card and a file"},
      {"--export 蔵書 ''", "the card and the file must not be empty"},
      {"--export 蔵書 a b", "unexpected b: --export takes a card and one file"},
      {"--print 蔵書 x", "unexpected x: --print takes a card, and - for standard output"},
      {"--print 蔵書 - -", "unexpected -: --print takes a card, and - for standard output"},
      {"--print 蔵書 --mode 8", "--mode needs a list mode 1-7"},
      {"--print 蔵書 --mode=", "--mode needs a list mode 1-7"},
      {"--export 蔵書 - --mode 1", "--mode goes with --print"},
      {"--print 蔵書 --encoding utf-8", "--encoding goes with a printout to standard output (--print CARD -)"},
      {"--export a --export b -", "--export is given more than once"},
      {"--print 蔵書 --export 蔵書 X", "only one of --export, --import, --print, --list and --fields at a time"},
      {"--list x", "unexpected x: --list takes no file"},
      {"--fields", "--fields needs a card"},
      {"--fields 蔵書 --live", "--live goes with --list"},
      {"--json", "--json goes with --list or --fields"},
      {"--export 蔵書 X.xlsx --replace", "--replace goes with --import"},
      {"--replace", "--replace goes with --import"},
      {"--export 蔵書 X.CSV --check", "--check goes with --import"},
      {"--strict", "--strict goes with --import"},
      {"--print 蔵書 --headless", "--headless does not go with --print"},
      {"--import 蔵書 x --keys k", "--keys does not go with --import"},
      {"--headless", "--headless needs --keys FILE"},
      {"--keys k --keys-from x", "--keys-from needs a number"},
      {"--keys", "--keys needs a file"},
      {"--wait x --list", "--wait needs a number of seconds"},
      {"--wait -1 --list", "--wait needs a number of seconds"},
      {"--list --wait", "--wait needs a number of seconds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    CommandLine line;
    std::string error;
    EXPECT_FALSE(Parse(c.line, line, error));
    EXPECT_EQ(error, c.error);
  }
}

TEST(CommandLine, TheDesignerTakesOnlyTheSessionsOptions) {
  // All three parses share these two, so each refusal must replace the message before it, not add
  // to it.
  CommandLine line;
  std::string error;
  EXPECT_TRUE(Parse("--keys k --keys-from 2 --headless", line, error, Program::Tomosovl)) << error;
  EXPECT_EQ(Asked(line), "open keys k from 2 headless");
  EXPECT_FALSE(Parse("--export 蔵書 -", line, error, Program::Tomosovl));
  EXPECT_EQ(error, "unknown option --export");
  EXPECT_FALSE(Parse("蔵書", line, error, Program::Tomosovl));
  EXPECT_EQ(error, "unexpected 蔵書: tomosovl takes no card name");
}

}  // namespace
