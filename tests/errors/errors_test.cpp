/*
 * Checks both outcomes of HandleError: some codes only set an error flag and return, others show a
 * message and end the process.
 */
#include <gtest/gtest.h>

#include "errors/errors.h"
#include "support/test_ui.h"

namespace {

TEST(HandleError, FlagGroupSetsTheFlagAndGoesOn) {
  Ui ui;
  ResetUi(ui);
  for (int code : {5, 6, 11, 52, 53, 54, 55, 62, 64, 68, 73, 75, 76}) {
    // The flag persists between calls, so without this an earlier code's ERR would satisfy the
    // next check.
    ClearErrorFlag(ui);
    HandleError(ui, code);
    EXPECT_EQ(ui.errorFlag, "ERR") << code;
    EXPECT_EQ(Row(ui, 1), "") << code;
  }
  HandleError(ui, 0);
  EXPECT_EQ(ui.errorFlag, "ERR");  // stays until a caller clears it
}

TEST(HandleError, FatalGroupShowsItsMessageAndEndsAfterReturn) {
  struct Case {
    int code;
    // Selects the text for code 63: out of memory when false, the general ERROR-CODE message when
    // true.
    bool designer;
    const char* message;
  } cases[] = {
      {61, false, "ERROR-CODE: 61 エラーが起こりました。エラーコードを控えて下さい。\\? "},
      {7, false, "メモリが足りません\\? "},
      {63, false, "メモリが足りません"},
      {63, true, "ERROR-CODE: 63 エラー"},
      {24, false, "PRINT.SYS が設定されていない可能性大"},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          Ui ui;
          ResetUi(ui, "ok{RET}");
          ui.designer = c.designer;
          HandleError(ui, c.code);
        },
        ::testing::ExitedWithCode(1), c.message)
        << c.code;
  }
}

}  // namespace
