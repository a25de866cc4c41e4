/*
 * Checks that the field list puts fields 1 to 20 on rows 4 to 23 and fields 21 to 40 beside them,
 * with a bare number where a field has no name.
 */
#include <gtest/gtest.h>

#include "support/test_ui.h"
#include "toolkit/field_list.h"

TEST(DrawFieldList, NumbersAllFortyFieldsInTwoColumns) {
  Ui ui;
  ResetUi(ui);
  CardDef card;
  for (int i = 1; i <= 7; ++i) card.field[i].name = "F" + std::to_string(i);
  card.field[1].name = "ABCDEFGHIJ";
  DrawFieldList(ui, card);
  EXPECT_EQ(RowPart(ui, 4, 2, 13), " 1 ABCDEFGHIJ");  // 10 bytes end at column 14
  EXPECT_EQ(RowPart(ui, 4, 15, 2), "21");
  EXPECT_EQ(RowPart(ui, 10, 2, 5), " 7 F7");
  EXPECT_EQ(RowPart(ui, 11, 2, 5), " 8   ");
  EXPECT_EQ(RowPart(ui, 23, 15, 2), "40");
  EXPECT_EQ(RowPart(ui, 2, 9, 8), "項目一覧");
  EXPECT_EQ(ui.console.screen.colour, 7);
}
