// Label printing: the label format editor of a card, and the records of list mode 7 put
// together label by label in the line buffers and printed a row of labels at a time.
#pragma once
#include <string>
#include <string_view>

#include "output/output_state.h"
#include "store/catalogue.h"
#include "store/data_file.h"
#include "types/card_definition.h"
#include "types/ui.h"

// Edits and saves the card's label formats; the format chosen stays the current one.
void LabelFormatEditor(Ui& ui, Catalogue& catalogue, const CardDef& current, const CardData& data,
                       LabelFormatState& labelFormat, int card);
// Places the record in the record buffer on the next label of the current row.
void PlaceLabel(Ui& ui, OutputState& output, const CardDef& current, const CardData& data);
// Prints the line buffers as one row of labels; handles the page top and the page end.
void PrintLabelRow(Ui& ui, OutputState& output);
// Ends a printout of labels when the card browser ends.
void FinishLabels(Ui& ui, OutputState& output);

// The printer width labels work with: a width below 80 in the table (0 when it was never
// set) is 80, as the environment settings store it; a damaged table cannot ask for more
// than the three digits the settings take.
int LabelPrinterWidth(const Environment& env);
// The 20 line buffers become blank lines one byte narrower than that width.
void ClearLabelBuffer(Ui& ui, OutputState& output);

// The two checks of the editor. The labels of a row must fit on the printer width; the
// items must need no more lines than the label height, which is at most the 20 line
// buffers, and no value of the card may land past line 20.
bool LabelWidthFits(const LabelFormat& f, const Environment& env);
enum class LineCheck { Fits, TooManyLines, PastLastLine };
LineCheck LabelLinesFit(const LabelFormat& f, const CardDef& card);

// The walk over a format's items that places a label: for every value in turn, `place`
// gets the item and the value number (0 for a field the card does not have: one empty
// value) while `line` is the line the value goes to; `place` may move it on (wrapping).
template <class Place>
void WalkLabelItems(const LabelFormat& f, const CardDef& card, int& line, Place&& place) {
  for (int n = 1; n <= kLabelItems; ++n) {
    const LabelItem& item = f.item[n];
    if (item.field == 0) break;
    const bool has = item.field >= 1 && item.field <= card.fieldCount && item.field <= kMaxFields;
    const int values = has ? Repeats(card.field[item.field]) : 1;
    for (int r = 1; r <= values; ++r) {
      if (r > 1 && item.lineFeed > 0) ++line;
      place(item, has ? r : 0);
    }
    if (item.lineFeed > 0) line += item.lineFeed;
  }
}

// The first steps of placing a value: bracket extraction (mode 0-3) and the mask.
std::string ExtractBrackets(std::string_view text, int mode);
std::string MaskText(std::string_view text, int mask);
