// The round trip a user makes: export a card to a workbook, open it in a spreadsheet and
// save it again, import it. LibreOffice, headless, plays the spreadsheet: the workbook to
// CSV and that CSV back to a workbook (its strings then shared, as a spreadsheet writes
// them). Both come back to the card's bytes. Skipped where LibreOffice is not installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/pty_run.h"
#include "support/shell_run.h"

namespace {

TEST(SpreadsheetRoundTrip, ThroughLibreOfficeTheCardComesBack) {
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  DemoDir demo;
  // Zeros in front that a spreadsheet takes for a number's unless told otherwise.
  WriteBytes("extra.csv", "\"北海道　太郎\",\"ほっかいどう　たろう\",\"0600001\",\"北海道札幌市\",\"09000000004\",\"2000-01-01\"\r\n");
  Outcome r = Shell("tomosu --import 住所録 extra.csv");
  ASSERT_EQ(r.status, 0) << r.errors;
  // LibreOffice keeps its profile in a folder of the test's own.
  const std::string office = "soffice -env:UserInstallation=file://$PWD/profile --headless";
  struct Card {
    const char* name;
    const char* file;
  } cards[] = {{"住所録", "CTBL2.DAT"}, {"在庫", "CTBL3.DAT"}, {"読書記録", "CTBL4.DAT"}};
  for (const Card& c : cards) {
    SCOPED_TRACE(c.name);
    const std::string card = c.name;
    // The card as a CSV round trip gives it (its live records): what an import gives back.
    r = Shell("tomosu --export " + card + " card.csv && tomosu --import " + card + " card.csv --replace && " +
              "tomosu --export " + card + " card.xlsx");
    ASSERT_EQ(r.status, 0) << r.errors;
    const std::string data = ReadBytes(c.file);
    r = Shell("mkdir -p out back && " + office +
              " --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true,true' --outdir out card.xlsx && " +
              "cp out/card.csv sheet.csv && " + office +
              " --infilter=CSV:44,34,76,1,,0,true --convert-to xlsx --outdir back sheet.csv");
    ASSERT_EQ(r.status, 0) << r.out << r.errors;
    for (const char* file : {"out/card.csv", "back/sheet.xlsx"}) {
      SCOPED_TRACE(file);
      r = Shell("tomosu --import " + card + " " + file + " --replace");
      EXPECT_EQ(r.status, 0) << r.errors;
      EXPECT_EQ(ReadBytes(c.file), data);
    }
  }
}

}  // namespace
