// What every screen of both programs works with: the console, the settings of the
// environment table (colours, bar shape, card names ...), the last key name and the error
// flag.
#pragma once
#include <string>

#include "platform/console.h"
#include "types/environment.h"

struct Ui {
  Console console;
  Environment env;
  std::string lastKey;    // name of the key that ended the last input ("" = a character)
  std::string errorFlag;  // "" or "ERR"
  int errorCode = 0;      // the code that last set the error flag (named by command-line jobs)
  bool designer = false;  // the designer program: its prompts and help use fixed colours
};

// Colour roles of the environment table, numbered as stored.
enum ColourRole : int {
  kParentBackground = 1,
  kParentFrame,
  kFieldTitle,
  kParentHeading,
  kInputField,
  kProgramName,
  kCursor,
  kMarking,
  kKeyHelp,
  kChildBackground,
  kChildHeading,
  kScreenBackground,
  kCommentTitle,
  kCommentFrame,
  kCommentCursor,
  kCommentItem,
  kWindowBorder,
};

inline int Colour(const Ui& ui, ColourRole role) { return ui.env.colour[role]; }
