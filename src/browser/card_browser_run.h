// What one run of the card browser shares between its screens and its scan.
#pragma once
#include <string>

#include "browser/browser_state.h"
#include "store/data_file.h"
#include "types/card_definition.h"
#include "types/ui.h"

// Where the card browser goes next.
enum class BrowserStep { Command, Scan, Advance, Show, End };

struct BrowserRun {
  int card = 0;
  std::string answer;  // the text at the search prompt
  // The two words of the scan's progress line, converted once per run so that the line
  // costs no conversion per record.
  std::string forwardWord;
  std::string reverseWord;
  std::string endWord;  // the scan's closing prompt
};

// A prompt box that takes one key, titled in the comment title colour.
void SingleKeyPrompt(Ui& ui, int row, int col, const std::string& title);

// The scan: from the scan step (or the advance step first) through the records until one
// is to be shown (Show) or the scan ends (Command).
BrowserStep ScanRecords(Ui& ui, const CardDef& current, CardData& data, BrowserState& browser,
                        BrowserRun& run, bool advanceFirst);
// Closes the index of a search when one is open and makes the scan sequential.
void EndIndexSearch(BrowserState& b);
