// The import of workbooks: what the export writes comes back to the bytes of its CSV, and
// a workbook as spreadsheets write them (shared strings with readings, rich text, formulas,
// booleans, cells left out, further sheets) gives its values as the sheet shows them.
#include <gtest/gtest.h>
#include <zip.h>

#include <string>
#include <utility>
#include <vector>

#include "entry/csv_import.h"
#include "output/card_dir.h"
#include "output/csv_export.h"

namespace {

struct WorkbookImportTest : CardDir {};

// A zip file of the given parts, deflated as spreadsheets write them.
void WriteZip(const std::string& name, const std::vector<std::pair<std::string, std::string>>& parts) {
  zipFile z = zipOpen64(name.c_str(), 0);
  ASSERT_NE(z, nullptr);
  for (const auto& [part, bytes] : parts) {
    ASSERT_EQ(zipOpenNewFileInZip64(z, part.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                    Z_DEFAULT_COMPRESSION, 0),
              ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(z, bytes.data(), static_cast<unsigned>(bytes.size())), ZIP_OK);
    ASSERT_EQ(zipCloseFileInZip(z), ZIP_OK);
  }
  ASSERT_EQ(zipClose(z, nullptr), ZIP_OK);
}

const char* const kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char* const kRelations = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

std::string Sheet(const std::string& rows) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"") + kMain +
         "\"><sheetData>" + rows + "</sheetData></worksheet>";
}

// A workbook of named sheets, each given by its rows, with shared strings, and the cell
// styles `styles` when given (the days of its dates counted from 1904 when `from1904`).
void WriteWorkbook(const std::string& name, const std::vector<std::pair<std::string, std::string>>& sheets,
                   const std::string& sharedStrings, const std::string& styles = "", bool from1904 = false) {
  std::string book = std::string("<workbook xmlns=\"") + kMain + "\" xmlns:r=\"" + kRelations + "\">" +
                     (from1904 ? "<workbookPr date1904=\"1\"/>" : "") + "<sheets>";
  std::string rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  std::vector<std::pair<std::string, std::string>> parts;
  for (size_t i = 0; i < sheets.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    book += "<sheet name=\"" + sheets[i].first + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
    rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + kRelations + "/worksheet\" Target=\"worksheets/sheet" + n +
            ".xml\"/>";
    parts.push_back({"xl/worksheets/sheet" + n + ".xml", Sheet(sheets[i].second)});
  }
  book += "</sheets></workbook>";
  rels += "<Relationship Id=\"rIdS\" Type=\"" + std::string(kRelations) +
          "/sharedStrings\" Target=\"/xl/sharedStrings.xml\"/>";
  if (!styles.empty()) {
    rels += "<Relationship Id=\"rIdY\" Type=\"" + std::string(kRelations) + "/styles\" Target=\"styles.xml\"/>";
    parts.push_back({"xl/styles.xml", std::string("<styleSheet xmlns=\"") + kMain + "\">" + styles + "</styleSheet>"});
  }
  rels += "</Relationships>";
  parts.push_back({"[Content_Types].xml", "<Types/>"});
  parts.push_back({"_rels/.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                  "<Relationship Id=\"rId1\" Type=\"" + std::string(kRelations) +
                                      "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"});
  parts.push_back({"xl/workbook.xml", book});
  parts.push_back({"xl/_rels/workbook.xml.rels", rels});
  parts.push_back({"xl/sharedStrings.xml", std::string("<sst xmlns=\"") + kMain + "\">" + sharedStrings + "</sst>"});
  WriteZip(name, parts);
}


TEST_F(WorkbookImportTest, AWorkbookTheExportWroteGivesTheBytesOfItsCsv) {
  // Besides the sample records, texts a workbook holds escaped: one that looks like an
  // escape itself, a control character, XML's own characters.
  WriteBytes(kStockFile, ReadBytes(kStockFile) + StockRecord("_x0041_", "7", "a\x01<&>\"") +
                             StockRecord("x_x00", "-12", "  lead"));
  for (int card : {kBooks, kStock}) {
    SCOPED_TRACE(card);
    Open(card);
    const std::string file = card == kBooks ? kBooksFile : kStockFile;
    ASSERT_TRUE(WriteCsv(t->ui, t->catalogue, t->current, t->data, "B.CSV"));
    ASSERT_TRUE(WriteCsv(t->ui, t->catalogue, t->current, t->data, "B.xlsx"));
    ASSERT_TRUE(ReadCsv(t->ui, t->current, t->data, "B.CSV", {.replace = true}).complete);
    const std::string fromCsv = ReadBytes(file);
    const CsvImport done = ReadCsv(t->ui, t->current, t->data, "B.xlsx", {.replace = true});
    EXPECT_TRUE(done.complete);
    EXPECT_TRUE(done.titled);
    EXPECT_EQ(Losses(done.counts), 0);
    EXPECT_EQ(ReadBytes(file), fromCsv);
  }
}

TEST_F(WorkbookImportTest, F3TakesTheWorkbookOfTheExportBackWithY) {
  Browse(kStock, "{F2}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}B.xlsx{RET}{ESC}");
  const std::string before = ReadBytes(kStockFile);
  WriteBytes(kStockFile, StockRecord("X", "9", ""));
  Browse(kStock, "{F3}y{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}B.xlsx{RET}{ESC}");
  EXPECT_EQ(ReadBytes(kStockFile), before);
}

TEST_F(WorkbookImportTest, ValuesAsTheSheetShowsThem) {
  // 在庫: 品番 (text 8), 数量 (number 5), コプロセス. The sheet named after the card is read,
  // not the first one, and after it its further sheet, whose titles come again.
  const std::string strings =
      "<si><t>品番</t></si><si><t>数量</t></si>"
      "<si><t>漢字</t><rPh sb=\"0\" eb=\"2\"><t>カンジ</t></rPh></si>"
      "<si><r><t>x</t></r><r><rPr><b/></rPr><t xml:space=\"preserve\"> y</t></r></si>";
  const std::string rows =
      "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
      "<c r=\"C1\" t=\"inlineStr\"><is><t>コプロセス</t></is></c></row>"
      "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>2</v></c><c r=\"B2\"><v>12</v></c>"
      "<c r=\"C2\" t=\"str\"><f>\"echo \"&amp;A2</f><v>echo _x005F_x0041_ &lt;&amp;&gt;</v></c></row>"
      "<row r=\"3\"/>"
      "<row r=\"4\"><c r=\"A4\" t=\"inlineStr\"><is><r><t>B-</t></r><r><t>002</t></r></is></c>"
      "<c r=\"B4\"><f>1+1</f><v>2</v></c></row>"
      "<row r=\"5\"><c r=\"A5\" t=\"b\"><v>1</v></c><c r=\"B5\"><v>0.30000000000000004</v></c>"
      "<c r=\"C5\" t=\"s\"><v>3</v></c></row>"
      "<row r=\"6\"><c r=\"B6\"><v>123456789012</v></c><c r=\"E6\"><v>9</v></c></row>";
  const std::string further =
      "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
      "<c r=\"C1\" t=\"inlineStr\"><is><t>コプロセス</t></is></c></row>"
      "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>C-3</t></is></c><c r=\"B2\"><v>7</v></c></row>";
  WriteWorkbook("IN.xlsx", {{"Other", "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"}, {"在庫", rows}, {"在庫 (2)", further}},
                strings);
  Open(kStock);
  const CsvImport done = ReadCsv(t->ui, t->current, t->data, "IN.xlsx", {.replace = true});
  EXPECT_TRUE(done.complete);
  EXPECT_EQ(done.counts.records, 5);
  EXPECT_EQ(LossesOf(done.counts, kLossTooLong), 1);
  EXPECT_EQ(done.counts.extra, 1);  // the 9 in column E
  EXPECT_EQ(done.counts.shortRows, 0);  // a sheet leaves out the empty cells at a row's end
  EXPECT_EQ(ReadBytes(kStockFile), StockRecord(SJ("漢字"), "12", "echo _x0041_ <&>") + StockRecord("B-002", "2", "") +
                                       StockRecord("TRUE", "0.3", "x y") + StockRecord("", "*****", "") + StockRecord("C-3", "7", ""));
}

TEST_F(WorkbookImportTest, AFormulaWithoutItsComputedValueIsCounted) {
  // A program that writes formulas without computing them leaves <v> empty or out; a
  // formula whose value is the empty text says so with t="str". 在庫: 品番, 数量, コプロセス.
  const std::string rows =
      "<row><c t=\"inlineStr\"><is><t>A</t></is></c><c><f>1+1</f><v></v></c></row>"
      "<row><c><f>\"B\"&amp;\"C\"</f></c><c><v>2</v></c><c t=\"str\"><f>\"\"</f><v></v></c></row>"
      "<row><c t=\"inlineStr\"><is><t>D</t></is></c><c t=\"str\"><f>\"3\"</f><v>3</v></c></row>"
      "<row><c t=\"str\"><f>X1</f></c><c t=\"b\"><f>TRUE()</f><v/></c></row>";
  WriteWorkbook("F.xlsx", {{"在庫", rows}}, "");
  Open(kStock);
  const CsvImport done = ReadCsv(t->ui, t->current, t->data, "F.xlsx", {.replace = true});
  EXPECT_TRUE(done.complete);
  EXPECT_EQ(done.counts.records, 3);
  EXPECT_EQ(LossesOf(done.counts, kLossFormula), 4);
  EXPECT_EQ(Losses(done.counts), 4);
  EXPECT_EQ(done.counts.byField[kLossFormula][1], 2);
  EXPECT_EQ(done.counts.byField[kLossFormula][2], 2);
  EXPECT_EQ(ReadBytes(kStockFile), StockRecord("A", "", "") + StockRecord("", "2", "") + StockRecord("D", "3", ""));
  // On the screen: counted among the others, and asked about before the records go.
  const std::string before = ReadBytes(kStockFile);
  WriteBytes("CTBL2.CSV", ReadBytes("F.xlsx"));
  EXPECT_EXIT(Browse(kStock, "{F3}y{RET}"), ::testing::ExitedWithCode(3),
              "式:未計算の式(.|\n)* 1 品番       式2(.|\n)* 2 数量       式2(.|\n)*これで現在のカードに上書きしますか");
  Browse(kStock, "{F3}y{RET}n{ESC}");
  EXPECT_EQ(ReadBytes(kStockFile), before);
}

TEST_F(WorkbookImportTest, AnEscapedNulIsNoByteOfTheCard) {
  // A spreadsheet writes a NUL as _x0000_: the card takes 〓 for it, counted, as for JSON.
  WriteWorkbook("N.xlsx", {{"在庫", "<row><c t=\"inlineStr\"><is><t>A_x0000_B</t></is></c><c><v>1</v></c></row>"}}, "");
  Open(kStock);
  const CsvImport done = ReadCsv(t->ui, t->current, t->data, "N.xlsx", {.replace = true});
  EXPECT_TRUE(done.complete);
  EXPECT_EQ(LossesOf(done.counts, kLossReplaced), 1);
  EXPECT_EQ(ReadBytes(kStockFile), StockRecord(SJ("A〓B"), "1", ""));
}

TEST_F(WorkbookImportTest, ADateComesAsTheSheetShowsItNotAsItsNumberOfDays) {
  // A spreadsheet takes 2024-01-14 typed into a cell for a date: the number 45305 shown
  // through the cell's format. 蔵書: 書名, 著者1, 著者2 (texts), 出版年 (number).
  const std::string styles =
      "<numFmts><numFmt numFmtId=\"164\" formatCode=\"General\"/><numFmt numFmtId=\"165\" formatCode=\"yyyy\\-mm\\-dd\"/>"
      "<numFmt numFmtId=\"166\" formatCode=\"h:mm AM/PM\"/></numFmts>"
      "<cellXfs><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/><xf numFmtId=\"14\"/><xf numFmtId=\"28\"/><xf numFmtId=\"166\"/>"
      "<xf numFmtId=\"0\"/></cellXfs>";
  auto rows = [](const std::string& day) {
    return "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>" + day + "</v></c><c r=\"B1\" s=\"2\"><v>" + day +
           "</v></c><c r=\"C1\" s=\"3\"><v>" + day + "</v></c><c r=\"D1\" s=\"0\"><v>1905</v></c></row>"
           "<row r=\"2\"><c r=\"A2\" s=\"4\"><v>0.5625</v></c><c r=\"B2\" s=\"5\"><v>45305</v></c><c r=\"D2\"><v>1906</v></c></row>";
  };
  const std::string want = [] {
    auto pad = [](std::string v, size_t n) {
      v.resize(n, ' ');
      return v;
    };
    return pad("2024-01-14", 30) + pad("2024/1/14", 20) + pad(SJ("令和6年1月14日"), 20) + "1905" + std::string(8, ' ') +
           pad("1:30 PM", 30) + pad("45305", 20) + std::string(20, ' ') + "1906" + std::string(8, ' ');
  }();
  // The same day counted from 1900, and from 1904 (1462 days fewer).
  for (bool from1904 : {false, true}) {
    SCOPED_TRACE(from1904);
    WriteWorkbook("D.xlsx", {{"蔵書", rows(from1904 ? "43843" : "45305")}}, "", styles, from1904);
    Open(kBooks);
    const CsvImport done = ReadCsv(t->ui, t->current, t->data, "D.xlsx", {.replace = true});
    EXPECT_TRUE(done.complete);
    EXPECT_EQ(Losses(done.counts), 0);
    EXPECT_EQ(ReadBytes(kBooksFile), want);
  }
}

TEST_F(WorkbookImportTest, ZerosInFrontThatACellsFormatShowsStay) {
  // A postal code typed as a number in a cell formatted 0000000 (or 000-0000) shows its
  // zero in front: 品番 gets it as the sheet shows it. A number that has more digits than
  // the format zeros, a fraction, and a number in a plain cell stay as they are.
  const std::string styles =
      "<numFmts><numFmt numFmtId=\"176\" formatCode=\"0000000\"/><numFmt numFmtId=\"177\" formatCode=\"000\\-0000\"/>"
      "<numFmt numFmtId=\"178\" formatCode=\"0.00\"/></numFmts>"
      "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"176\"/><xf numFmtId=\"177\"/><xf numFmtId=\"178\"/></cellXfs>";
  const std::string rows =
      "<row><c s=\"1\"><v>600001</v></c><c><v>1</v></c></row>"
      "<row><c s=\"2\"><v>600001</v></c><c><v>2</v></c></row>"
      "<row><c s=\"1\"><v>12345678</v></c><c><v>3</v></c></row>"
      "<row><c s=\"2\"><v>1234567</v></c><c s=\"1\"><v>4</v></c></row>"
      "<row><c s=\"1\"><v>-5</v></c><c><v>5</v></c></row>"
      "<row><c s=\"1\"><v>2.5</v></c><c><v>6</v></c></row>"
      "<row><c s=\"3\"><v>7</v></c><c s=\"0\"><v>7</v></c></row>";
  WriteWorkbook("Z.xlsx", {{"在庫", rows}}, "", styles);
  Open(kStock);
  const CsvImport done = ReadCsv(t->ui, t->current, t->data, "Z.xlsx", {.replace = true});
  EXPECT_TRUE(done.complete);
  EXPECT_EQ(Losses(done.counts), 0);
  EXPECT_EQ(ReadBytes(kStockFile), StockRecord("0600001", "1", "") + StockRecord("060-0001", "2", "") +
                                       StockRecord("12345678", "3", "") + StockRecord("123-4567", "4", "") +
                                       StockRecord("-0000005", "5", "") + StockRecord("2.5", "6", "") + StockRecord("7", "7", ""));
}

TEST_F(WorkbookImportTest, AZipThatIsNoWorkbookOrADamagedOneChangesNothing) {
  const std::string before = ReadBytes(kStockFile);
  WriteZip("NONE.xlsx", {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", "<x/>"}});
  WriteWorkbook("GOOD.xlsx", {{"在庫", "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>A</t></is></c></row>"}}, "");
  // The same workbook cut short: its parts' directory is gone.
  const std::string good = ReadBytes("GOOD.xlsx");
  WriteBytes("CUT.xlsx", good.substr(0, good.size() - 30));
  // A sheet that is no XML.
  WriteWorkbook("BAD.xlsx", {{"在庫", "<row><c><v>1</v></row>"}}, "");
  struct Case {
    const char* file;
    Refusal refusal;
  } cases[] = {{"NONE.xlsx", Refusal::NotCsvOrWorkbook}, {"CUT.xlsx", Refusal::NotCsvOrWorkbook}, {"BAD.xlsx", Refusal::Damaged}};
  for (const Case& c : cases) {
    for (bool replace : {true, false}) {
      SCOPED_TRACE(std::string(c.file) + (replace ? " replacing" : " appending"));
      Open(kStock);
      const CsvImport done = ReadCsv(t->ui, t->current, t->data, c.file, {.replace = replace});
      EXPECT_EQ(done.refusal, c.refusal);
      EXPECT_FALSE(done.changed);
      EXPECT_EQ(ReadBytes(kStockFile), before);
      EXPECT_FALSE(LeftTemporary("ZAIKO"));
    }
  }
}

}  // namespace
