// Printouts as PDF documents: read back with poppler's pdftotext, the words stand in the
// lines and columns of the printer's grid, page by page, and a document reaches its target
// whole or not at all.
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/printer.h"
#include "support/pdf_text.h"
#include "support/test_ui.h"

namespace {

struct Setting {
  Setting(const char* name, const char* value) : name(name) {
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~Setting() { unsetenv(name); }
  const char* name;
};

void Print(Printer& p, const std::vector<std::string>& utf8Lines) {
  for (const std::string& l : utf8Lines) {
    if (l == "\f") EXPECT_EQ(PrinterFormFeed(p), 0);
    else EXPECT_EQ(PrinterWriteLine(p, SJ(l)), 0) << l;
  }
}

class PdfPrinter : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HavePoppler()) FAIL() << "poppler-utils (pdftotext, pdfinfo) is needed: test.sh installs it";
  }
  TempDir dir;
  Setting paper{"TOMOSU_PAPER", nullptr};
};

TEST_F(PdfPrinter, WordsStandInTheColumnsOfTheGrid) {
  Setting target("TOMOSU_PRINTER", "list.pdf");
  const std::vector<std::string> lines = {
      "氏名      :山田　花子",
      "  100-0001 東京都千代田区一丁目１－１",
      "",
      "ｶﾀｶﾅ  half  ﾃﾞｰﾀ 全角の後  x",
      "0123456789012345678901234567890123456789012345678901234567890123456789012345678X",
      "                                                                          右端",
      "記号 <&> \"quoted\" 'q' ※〒①",
  };
  Printer p;
  Print(p, lines);
  EXPECT_EQ(PrinterFormFeed(p), 0);
  EXPECT_FALSE(std::filesystem::exists("list.pdf")) << "handed over before the printout ended";
  EXPECT_EQ(PrinterClose(p), 0);
  ExpectPrinted("list.pdf", {lines});
  EXPECT_EQ(std::filesystem::directory_iterator(".")->path().filename(), "list.pdf") << "a temporary file was left";
}

TEST_F(PdfPrinter, FormFeedsAndFullPagesStartNewPages) {
  Setting target("TOMOSU_PRINTER", "pages.pdf");
  const int perPage = GridFor(80).lines;
  ASSERT_GT(perPage, 40);
  Printer p;
  // A form feed ends a page; one on a page with nothing on it adds no blank sheet.
  Print(p, {"\f", "一頁目", "\f", "\f", "", "二頁目の二行目", "\f"});
  // A page is full at its last line: the next line begins the next page.
  Pages expected = {{"一頁目"}, {"", "二頁目の二行目"}, {}, {"続き"}};
  for (int i = 1; i <= perPage; ++i) {
    const std::string line = "行" + std::to_string(i);
    EXPECT_EQ(PrinterWriteLine(p, SJ(line)), 0);
    expected[2].push_back(line);
  }
  Print(p, {"続き"});
  EXPECT_EQ(PrinterClose(p), 0);
  ExpectPrinted("pages.pdf", expected);
}

TEST_F(PdfPrinter, ALineLongerThanTheGridGoesOnOnTheNextLine) {
  Setting target("TOMOSU_PRINTER", "wide.pdf");
  const std::string eighty(80, 'a');
  // 79 half-width characters leave one column: the kanji after them goes to the next line
  // whole.
  const std::string kanjiAtTheEdge = std::string(79, 'b') + "漢字";
  Printer p;
  Print(p, {eighty + "tail", kanjiAtTheEdge, eighty});
  EXPECT_EQ(PrinterClose(p), 0);
  ExpectPrinted("wide.pdf", {{eighty, "tail", std::string(79, 'b'), "漢字", eighty}});
}

TEST_F(PdfPrinter, TheGridHasThePrinterWidthOfTheSettings) {
  Setting target("TOMOSU_PRINTER", "136.pdf");
  const std::string line = "宛名" + std::string(128, '-') + "末尾";
  Printer p;
  p.columns = 136;
  Print(p, {line, "x"});
  EXPECT_EQ(PrinterClose(p), 0);
  ExpectPrinted("136.pdf", {{line, "x"}}, 136);
  const PdfGrid narrow = GridFor(80), wide = GridFor(136);
  EXPECT_NEAR(narrow.column * 80, wide.column * 136, 0.01) << "both fill the width of the paper";
}

TEST_F(PdfPrinter, ThePaperOfTheSetting) {
  struct Case {
    const char* setting;
    const char* size;  // as pdfinfo says it
  };
  const Case cases[] = {{nullptr, "595.276 x 841.89"}, {"a4", "595.276 x 841.89"}, {"B5", "515.906 x 728.504"},
                        {"letter", "612 x 792"}};
  for (const Case& c : cases) {
    Setting target("TOMOSU_PRINTER", "paper.pdf");
    Setting paper("TOMOSU_PAPER", c.setting);
    Printer p;
    Print(p, {"紙"});
    EXPECT_EQ(PrinterClose(p), 0);
    EXPECT_NE(CommandOutput("pdfinfo paper.pdf").find(std::string("Page size:       ") + c.size), std::string::npos)
        << (c.setting ? c.setting : "unset") << "\n" << CommandOutput("pdfinfo paper.pdf");
  }
  Setting target("TOMOSU_PRINTER", "unknown.pdf");
  Setting unknown("TOMOSU_PAPER", "A3");
  Printer p;
  EXPECT_EQ(PrinterWriteLine(p, "x"), 24);
  EXPECT_EQ(PrinterClose(p), 24);
  EXPECT_FALSE(std::filesystem::exists("unknown.pdf"));
}

TEST_F(PdfPrinter, APrintoutWithNothingInItWritesNothing) {
  for (const char* target : {"empty.pdf", "pdf|cat > empty.pdf; echo ran > ran.txt"}) {
    Setting setting("TOMOSU_PRINTER", target);
    Printer p;
    EXPECT_EQ(PrinterClose(p), 0);  // no line at all
    Print(p, {"", "    ", "\f", ""});
    EXPECT_EQ(PrinterClose(p), 0);  // blank lines and form feeds only
    EXPECT_FALSE(std::filesystem::exists("empty.pdf")) << target;
    EXPECT_FALSE(std::filesystem::exists("ran.txt")) << target;
  }
  EXPECT_TRUE(std::filesystem::is_empty(".")) << "a temporary file was left";
}

TEST_F(PdfPrinter, AFileTargetIsReplacedByEachPrintoutWhole) {
  Setting target("TOMOSU_PRINTER", "out.PDF");
  WriteBytes("out.PDF", "an older document");
  Printer p;
  Print(p, {"一回目"});
  EXPECT_EQ(PrinterClose(p), 0);
  ExpectPrinted("out.PDF", {{"一回目"}});
  Print(p, {"二回目", "\f", "二枚目"});
  EXPECT_EQ(PrinterClose(p), 0);
  ExpectPrinted("out.PDF", {{"二回目"}, {"二枚目"}});
  // A printout that is never ended (the program ends in the middle) leaves the last
  // document as it was, and nothing beside it.
  {
    Printer abandoned;
    Print(abandoned, {"途中"});
  }
  ExpectPrinted("out.PDF", {{"二回目"}, {"二枚目"}});
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1);
}

TEST_F(PdfPrinter, AFolderThatDoesNotExistIsTheErrorOfTheFirstLine) {
  Setting target("TOMOSU_PRINTER", "no/such/folder/out.pdf");
  Printer p;
  EXPECT_EQ(PrinterWriteLine(p, "x"), 53);
  EXPECT_EQ(PrinterWriteLine(p, "y"), 53);  // the rest of that printout goes nowhere
  EXPECT_EQ(PrinterFormFeed(p), 53);
  EXPECT_EQ(PrinterClose(p), 53);
  EXPECT_TRUE(std::filesystem::is_empty("."));
}

TEST_F(PdfPrinter, ACommandGetsTheWholePrintoutAsOneDocument) {
  Setting target("TOMOSU_PRINTER", "pdf|cat > piped.pdf; echo job >> jobs.txt");
  Printer p;
  Print(p, {"一枚目", "\f", "二枚目", "\f"});
  EXPECT_FALSE(std::filesystem::exists("jobs.txt")) << "the command ran before the printout ended";
  EXPECT_EQ(PrinterFlush(p), 0);
  EXPECT_FALSE(std::filesystem::exists("jobs.txt"));
  EXPECT_EQ(PrinterClose(p), 0);
  ExpectPrinted("piped.pdf", {{"一枚目"}, {"二枚目"}});
  EXPECT_EQ(ReadBytes("jobs.txt"), "job\n");
}

TEST_F(PdfPrinter, ACommandThatFailsIsThePrinterError) {
  for (const char* command : {"pdf|cat > /dev/null; exit 3", "pdf|no-such-printer-command-here", "pdf|exit 0"}) {
    Setting target("TOMOSU_PRINTER", command);
    Printer p;
    Print(p, {"x"});
    // A command that exits 0 without reading the document has still printed it, as far
    // as anyone can tell; the others have not.
    EXPECT_EQ(PrinterClose(p), std::string(command) == "pdf|exit 0" ? 0 : 24) << command;
  }
}

// Without a Japanese monospace font the grid cannot be kept: the printer error, nothing
// written. The font set of the child process is emptied.
TEST_F(PdfPrinter, NoFontIsThePrinterError) {
  EXPECT_EXIT(
      {
        WriteBytes("fonts.conf", "<?xml version=\"1.0\"?><fontconfig><cachedir>" +
                                     std::filesystem::current_path().string() + "</cachedir></fontconfig>");
        setenv("FONTCONFIG_FILE", (std::filesystem::current_path() / "fonts.conf").c_str(), 1);
        FcInitReinitialize();
        setenv("TOMOSU_PRINTER", "nofont.pdf", 1);
        Printer p;
        const int line = PrinterWriteLine(p, "x");
        const int close = PrinterClose(p);
        std::exit(line == 24 && close == 24 && !std::filesystem::exists("nofont.pdf") ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
