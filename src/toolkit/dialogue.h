// The wizard dialogues (one question after another on the bottom rows, with the keys of the
// screens to go back and ask for help) as tables of steps read by one driver.
//
// A step asks one question and takes one answer; the driver looks at the key that ended it:
// - an accepting key (RETURN, ↓ or a typed character, or what the step names instead):
//   the step's check says where to go, or beeps and asks again;
// - a back key (↑, UP, ESC, or what the step names instead): the step's back target, after
//   what it redraws first;
// - HELP, where the step has a help topic: the page, what the step redraws, the question
//   again;
// - anything else: a beep (and what the step redraws then) and the question again, unless
//   the step says what its other keys do.
// The dialogue's own state lives in a context of the caller's type, handed to every step.
#pragma once
#include <optional>
#include <span>

#include "toolkit/draw.h"
#include "toolkit/help.h"
#include "toolkit/keys.h"
#include "types/ui.h"

// Where an answer leads: another step of the table, the same question again, or out of the
// dialogue with a result for its caller.
struct DialogueNext {
  enum Kind : unsigned char { kStep, kAgain, kLeave } kind = kAgain;
  int value = 0;
};
constexpr DialogueNext GoToStep(int step) { return {DialogueNext::kStep, step}; }
constexpr DialogueNext AskAgain() { return {DialogueNext::kAgain, 0}; }
constexpr DialogueNext LeaveDialogue(int result) { return {DialogueNext::kLeave, result}; }

template <class Context>
struct DialogueStep {
  using Action = void (*)(Context&);
  // Draws what the question needs and takes one answer (ui.lastKey tells how it ended).
  Action ask = nullptr;
  // The answer ended with an accepting key: where it leads. A check that refuses it beeps
  // itself (and says why, where the dialogue does).
  DialogueNext (*check)(Context&) = nullptr;
  DialogueNext back = LeaveDialogue(0);
  Action beforeBack = nullptr;  // what going back does first: a redraw, or keeping an answer
  std::optional<HelpTopic> help = std::nullopt;
  Action afterHelp = nullptr;   // what the help page covered and must be drawn again
  Action afterOther = nullptr;  // what a key without a meaning here redraws after its beep
  // Where a step gives keys of its own a meaning (function keys, or a key that takes the
  // value shown): what any other key does instead of the beep.
  DialogueNext (*other)(Context&) = nullptr;
  bool (*accepts)(const Ui&) = Accepted;
  bool (*goesBack)(const Ui&) = KeyGoesBack;
};

// The accept rule of a step whose question is a dialogue of its own, which has dealt with
// every key itself: its check looks at how it ended.
inline bool AnyKey(const Ui& /*ui*/) { return true; }
// The accept rule of the designer's settings: RETURN, ↓ and DOWN, not a typed character.
inline bool AcceptsDownToo(const Ui& ui) { return KeyAccepts(ui, true); }

// What a step does with the key that ended its answer.
template <class Context>
DialogueNext AnswerStep(Ui& ui, Context& context, const DialogueStep<Context>& step) {
  const auto call = [&](typename DialogueStep<Context>::Action action) {
    if (action != nullptr) action(context);
  };
  if (step.accepts(ui)) return step.check(context);
  if (step.goesBack(ui)) {
    call(step.beforeBack);
    return step.back;
  }
  if (step.help && KeyIs(ui, "HELP")) {
    ShowHelp(ui, *step.help);
    call(step.afterHelp);
    return AskAgain();
  }
  if (step.other != nullptr) return step.other(context);
  BeepUi(ui);
  call(step.afterOther);
  return AskAgain();
}

// Runs the steps from the first one until one leaves the dialogue; returns its result.
template <class Context>
int RunDialogue(Ui& ui, Context& context, std::span<const DialogueStep<Context>> steps, int first) {
  int at = first;
  for (;;) {
    const DialogueStep<Context>& step = steps[static_cast<size_t>(at)];
    step.ask(context);
    const DialogueNext next = AnswerStep(ui, context, step);
    if (next.kind == DialogueNext::kLeave) return next.value;
    if (next.kind == DialogueNext::kStep) at = next.value;
  }
}
