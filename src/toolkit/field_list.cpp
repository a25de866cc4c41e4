/*
 * Opens a window listing a card's 40 field names, 1 to 20 on the left and 21 to 40 on the right.
 */
#include "toolkit/field_list.h"

#include "platform/sjis.h"
#include "toolkit/draw.h"

void DrawFieldList(Ui& ui, const CardDef& card) {
  DrawWindow(ui, 2, 2, 23, 26, 5, 0, 7, Colour(ui, kWindowBorder), Sjis("項目一覧"));
  SetColour(ui, 7);
  for (int i = 1; i <= 20; ++i) {
    PrintAt(ui, i + 3, 2, RightAligned(i, 2) + " " + card.field[i].name, true);
    PrintAt(ui, i + 3, 15, RightAligned(i + 20, 2) + " " + card.field[i + 20].name, true);
  }
}
