#include <gtest/gtest.h>

#include "support/test_ui.h"
#include "toolkit/dialogue.h"

namespace {

// Two questions: a name (refused when it is "no"), then a second that leaves with 7; the
// log shows what the driver called in which order.
struct Talk {
  Ui& ui;
  std::string log{};
  std::string typed{};
};

enum { kName, kSecond };

void AskName(Talk& t) {
  t.log += "ask1 ";
  t.typed = WaitKey(t.ui, 7, 0);
}
DialogueNext CheckName(Talk& t) {
  if (t.typed == "n") {
    t.log += "refused ";
    return AskAgain();
  }
  return GoToStep(kSecond);
}
void AskSecond(Talk& t) {
  t.log += "ask2 ";
  WaitKey(t.ui, 7, 0);
}
DialogueNext Finish(Talk& /*t*/) { return LeaveDialogue(7); }
void Back(Talk& t) { t.log += "back "; }
void Helped(Talk& t) { t.log += "helped "; }
void Other(Talk& t) { t.log += "other "; }

constexpr DialogueStep<Talk> kSteps[] = {
    {.ask = AskName, .check = CheckName, .back = LeaveDialogue(2), .afterOther = Other},
    {.ask = AskSecond, .check = Finish, .back = GoToStep(kName), .beforeBack = Back,
     .help = HelpTopic::kMainMenu, .afterHelp = Helped},
};

TEST(RunDialogue, AcceptBackHelpAndOtherKeysLeadWhereTheStepsSay) {
  TempDir dir;
  std::string page = SJ("題");
  page.resize(20 + 18 * 40, ' ');
  WriteBytes("TOMOSU.HLP", page);
  struct Case {
    const char* keys;
    int result;
    const char* log;
    int beeps;
  } cases[] = {
      {"a{RET}", 7, "ask1 ask2 ", 0},
      // A typed character accepts, as RETURN and ↓ do; DOWN does not.
      {"x{↓}", 7, "ask1 ask2 ", 0},
      {"{DOWN}a{RET}", 7, "ask1 other ask1 ask2 ", 1},
      // A refused answer asks again without a beep of the driver's own.
      {"na{RET}", 7, "ask1 refused ask1 ask2 ", 0},
      {"{ESC}", 2, "ask1 ", 0},
      {"a{↑}{UP}", 2, "ask1 ask2 back ask1 ", 0},
      // HELP shows the page (which takes a key), redraws, and asks the same question.
      {"a{HELP}{F5}{RET}", 7, "ask1 ask2 helped ask2 ", 0},
      // No help topic on the first step: HELP is a key without a meaning there.
      {"{HELP}a{RET}", 7, "ask1 other ask1 ask2 ", 1},
  };
  for (const Case& c : cases) {
    Ui ui;
    ResetUi(ui, c.keys);
    Talk talk{ui};
    EXPECT_EQ(RunDialogue<Talk>(ui, talk, kSteps, kName), c.result) << c.keys;
    EXPECT_EQ(talk.log, c.log) << c.keys;
    EXPECT_EQ(ui.console.beeps, c.beeps) << c.keys;
    EXPECT_EQ(ui.console.keys.next, ui.console.keys.keys.size()) << c.keys;
  }
}

// A step with keys of its own: F1 leaves with 3, any other key goes on to the next step.
DialogueNext OwnKeys(Talk& t) {
  t.log += "own ";
  return KeyIs(t.ui, "F1") ? LeaveDialogue(3) : GoToStep(kSecond);
}
constexpr DialogueStep<Talk> kOwnKeySteps[] = {
    {.ask = AskName, .check = CheckName, .back = LeaveDialogue(2), .other = OwnKeys},
    {.ask = AskSecond, .check = Finish},
};

TEST(RunDialogue, AStepCanGiveOtherKeysAMeaningInsteadOfTheBeep) {
  struct Case {
    const char* keys;
    int result;
    const char* log;
  } cases[] = {
      {"{F1}", 3, "ask1 own "},
      {"{F2}{RET}", 7, "ask1 own ask2 "},
      {"{ESC}", 2, "ask1 "},
  };
  for (const Case& c : cases) {
    Ui ui;
    ResetUi(ui, c.keys);
    Talk talk{ui};
    EXPECT_EQ(RunDialogue<Talk>(ui, talk, kOwnKeySteps, kName), c.result) << c.keys;
    EXPECT_EQ(talk.log, c.log) << c.keys;
    EXPECT_EQ(ui.console.beeps, 0) << c.keys;
  }
}

}  // namespace
