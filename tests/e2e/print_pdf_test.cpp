// The demo's address labels printed by the built program as a user prints them (bulk
// output in list mode 7): to a PDF file and through a command, the document holds on paper
// what the printer's bytes of the same printout hold, page by page and column by column.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/pdf_text.h"
#include "support/test_ui.h"

namespace {

// A fresh demo directory, the keys run there with the printer setting; false when the
// program did not end by itself.
bool PrintLabels(const std::string& folder, const std::string& printer) {
  const std::string bin = TOMOSU_BIN_DIR;
  if (std::system(("'" + bin + "/mkdemo' '" + folder + "' >/dev/null").c_str()) != 0) return false;
  // 住所録 (the second card), list mode 7 with its label format, bulk output
  // from the extended menu, then leave the card and the program.
  WriteBytes(folder + "/keys.txt", "{↓}{RET}{RET}{F5}7{F1}{ESC}{F6}1{RET}{ESC}{ESC}{RET}");
  const std::string command = "cd '" + folder + "' && TOMOSU_PRINTER='" + printer + "' '" + bin +
                              "/tomosu' --keys keys.txt --headless </dev/null >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

TEST(PrintPdf, TheDemoLabelsOnPaperAreThePrintersBytes) {
  if (!HavePoppler()) FAIL() << "poppler-utils (pdftotext, pdfinfo) is needed: test.sh installs it";
  TempDir dir;
  unsetenv("TOMOSU_PAPER");
  ASSERT_TRUE(PrintLabels("raw", "labels.prn"));
  const Pages expected = PagesOfPrintout(ReadBytes("raw/labels.prn"));
  ASSERT_EQ(expected.size(), 1u);
  ASSERT_GE(expected[0].size(), 10u) << "the labels were not printed";
  EXPECT_EQ(expected[0][1], "住所録　宛名ラベル");
  for (const char* printer : {"labels.pdf", "pdf|cat > labels.pdf"}) {
    std::filesystem::remove_all("pdf");
    ASSERT_TRUE(PrintLabels("pdf", printer)) << printer;
    ExpectPrinted("pdf/labels.pdf", expected);
  }
}

}  // namespace
