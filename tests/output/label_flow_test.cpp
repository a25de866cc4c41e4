// Labels as a user makes them: in the card browser of the sample card 蔵書, F5 chooses list
// mode 7 and the label format editor decides the sample format (three across), F2 puts
// each record shown on a label, and leaving the card prints what is pending with the
// closing form feed.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "browser/card_browser.h"
#include "catalogue/tomosu_state.h"
#include "output/labels.h"
#include "platform/sjis.h"
#include "store/catalogue.h"
#include "store/environment_table.h"
#include "support/test_ui.h"

namespace {

TEST(LabelFlow, DesignedInTheBrowserAndPrintedRecordByRecord) {
  TempDir dir;
  CopyTestData("cards/TOMOSU.FMR");
  CopyTestData("cards/TOMOSU.TBL");
  CopyTestData("cards/CTBL1.DAT");
  CopyTestData("cards/TOMOSU.SFM");
  auto t = std::make_unique<Tomosu>();
  // The three live records: F5, mode 7, F1 in the editor; then F2 on each record.
  ResetUi(t->ui, "{RET}{F5}7{F1}{F2}{RET}{F2}{RET}{F2}{ESC}{ESC}");
  ReadEnvironment(t->ui);
  t->ui.env.printerWidth = 0;  // never set: labels work with 80 columns
  ClearLabelBuffer(t->ui, t->output);
  ASSERT_TRUE(CatalogueOpen(t->ui, t->catalogue));
  t->ui.env.currentCard = 1;
  CardBrowser(t->ui, t->catalogue, t->current, t->other, t->data, t->browser, t->constraint, t->entry,
              t->output);
  EXPECT_EQ(t->ui.env.listMode, 7);
  EXPECT_FALSE(t->output.printerUsed);
  ASSERT_EQ(PrinterClose(t->output.printer), 0);

  // Left blank 1, labels of 20 columns 2 apart, in lines of 79. The authors each get 様 (the
  // second one too, though empty), the year 年; a row without labels still fills the
  // second row of the page before its form feed.
  auto line = [](const std::string& a, const std::string& b, const std::string& c) {
    std::string l = " " + a + std::string(22 - Sjis(a).size(), ' ') + b + std::string(22 - Sjis(b).size(), ' ') + c;
    return l + std::string(79 - Sjis(l).size(), ' ') + "\r\n";
  };
  const std::string blank = std::string(79, ' ') + "\r\n";
  const std::string expected = "\r\nテスト\r\n\r\n" +
                               line("吾輩は猫である", "Tale, \"of\" Two", "ｶﾀｶﾅ ﾀｲﾄﾙ") +
                               line("  夏目漱石   様", "  Dickens    様", "  著者A      様") +
                               line("             様", "             様", "  著者B      様") +
                               line("1905 年", "1859 年", "     年") + blank + "\r\n" +
                               blank + blank + blank + blank + blank + "\r\n\f";
  EXPECT_EQ(U8(ReadBytes("TOMOSU.PRN")), expected);
}

}  // namespace
