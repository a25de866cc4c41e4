// The export to a workbook: every value read back from the file with a reader of its own
// (the standard library's zip and XML), Japanese text, quotes and commas included.
#include "output/xlsx_export.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "output/card_dir.h"
#include "output/csv_export.h"

namespace {

struct XlsxExportTest : CardDir {
  // The cells of a workbook, one line a row ("s:" text, "n:" number, tab between cells).
  static std::string Cells(const std::string& file) {
    const std::string command =
        "python3 " + std::string(TOMOSU_TEST_DATA) + "/../support/read_xlsx.py " + file + " 2>&1";
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return "cannot run python3";
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
  }

  static bool NoTemporaries() {
    for (const auto& entry : std::filesystem::recursive_directory_iterator("."))
      if (entry.path().filename().string().find(".tmp-") != std::string::npos) return false;
    return true;
  }

  void SetUp() override {
    CardDir::SetUp();
    if (std::system("python3 -c 'import zipfile' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  }
};

TEST_F(XlsxExportTest, EveryValueOfTheSampleCards) {
  // Card 1: one column per value of the repeated author, the hidden memo left out, the year
  // a number, the deleted and the empty record no row. Card 2: the number without its
  // leading blanks, the co-process area as the last column.
  Browse(kBooks, "{F2}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}BOOKS.xlsx{RET}{ESC}");
  EXPECT_EQ(Cells("BOOKS.xlsx"),
            "sheet 蔵書\n"
            "s:書名\ts:著者1\ts:著者2\ts:出版年\n"
            "s:吾輩は猫である\ts:夏目漱石\t\tn:1905\n"
            "s:Tale, \"of\" Two\ts:Dickens\t\tn:1859\n"
            "s:ｶﾀｶﾅ ﾀｲﾄﾙ\ts:著者A\ts:著者B\n");
  Open(kStock);
  int64_t written = 0;
  EXPECT_TRUE(WriteCsv(t->ui, t->catalogue, t->current, t->data, "ZAIKO/STOCK.XLSX", &written));
  EXPECT_EQ(written, 2);
  EXPECT_EQ(Cells("ZAIKO/STOCK.XLSX"),
            "sheet 在庫\n"
            "s:品番\ts:数量\ts:コプロセス\n"
            "s:A-001\tn:12\ts:echo 在庫確認\n"
            "s:B-002\tn:0\n");
  EXPECT_TRUE(NoTemporaries());
}

TEST_F(XlsxExportTest, ValuesSheetNamesAndFullSheets) {
  // What a number field may hold after an import, a text that looks like a number, a byte
  // that is no character and a control character; a sheet name spreadsheets refuse; more
  // records than a sheet has rows.
  CardDef card;
  card.fieldCount = 2;
  card.recordLength = 36;
  card.field[1] = FieldDef{SJ("値"), kNumber, 0, 1, 18, 0, 0, 0};
  card.field[2] = FieldDef{SJ("文"), kText, 0, 19, 18, 0, 0, 0};
  const std::string records[] = {"-3.5", "+12", "1,000", "1234567890123456", "12.3.4", "-", ""};
  WorkbookFile w;
  w.rowsPerSheet = 4;
  ASSERT_EQ(WorkbookCreate(w, "V.xlsx", card, SJ("a/b[c]:*?'")), kOk);
  for (const std::string& number : records) {
    std::string record = std::string(18 - number.size(), ' ') + number;
    record += number.empty() ? std::string("0\x01<&>\x80") : std::string("007");
    record.resize(36, ' ');
    ASSERT_EQ(WorkbookAddRecord(w, card, record), kOk);
  }
  ASSERT_EQ(WorkbookFinish(w), kOk);
  EXPECT_EQ(Cells("V.xlsx"),
            "sheet a_b_c____\n"
            "s:値\ts:文\n"
            "n:-3.5\ts:007\n"
            "s:+12\ts:007\n"
            "s:1,000\ts:007\n"
            "sheet a_b_c____ (2)\n"
            "s:値\ts:文\n"
            "s:1234567890123456\ts:007\n"
            "s:12.3.4\ts:007\n"
            "s:-\ts:007\n"
            "sheet a_b_c____ (3)\n"
            "s:値\ts:文\n"
            "\ts:0\x01<&>?\n");
  EXPECT_TRUE(NoTemporaries());
}

// A long card name is cut for the further sheets' numbers at a whole character, never
// inside one (a workbook with a broken name does not open).
TEST_F(XlsxExportTest, FurtherSheetsOfALongCardName) {
  CardDef card;
  card.fieldCount = 1;
  card.recordLength = 4;
  card.field[1] = FieldDef{SJ("値"), kText, 0, 1, 4, 0, 0, 0};
  WorkbookFile w;
  w.rowsPerSheet = 2;
  ASSERT_EQ(WorkbookCreate(w, "L.xlsx", card, SJ("A一二三四五六七八九十壱弐参四五六七八九十")), kOk);
  for (const char* record : {"x   ", "y   "}) ASSERT_EQ(WorkbookAddRecord(w, card, record), kOk);
  ASSERT_EQ(WorkbookFinish(w), kOk);
  EXPECT_EQ(Cells("L.xlsx"),
            "sheet A一二三四五六七八九十壱弐参四五六七八九十\n"
            "s:値\n"
            "s:x\n"
            "sheet A一二三四五六七八九十壱弐参四五六七八九十 (2)\n"
            "s:値\n"
            "s:y\n");
}

// Spreadsheets read _xHHHH_ in a cell's text as the character HHHH (how control characters
// are stored), so a text that holds such a sequence must come back as it was typed.
TEST_F(XlsxExportTest, ATextThatLooksLikeAStoredCharacterStaysItself) {
  CardDef card;
  card.fieldCount = 1;
  card.recordLength = 24;
  card.field[1] = FieldDef{SJ("値"), kText, 0, 1, 24, 0, 0, 0};
  WorkbookFile w;
  ASSERT_EQ(WorkbookCreate(w, "U.xlsx", card, SJ("値")), kOk);
  ASSERT_EQ(WorkbookAddRecord(w, card, "_x0041_ _x005f_\x01 _x12_ "), kOk);
  ASSERT_EQ(WorkbookFinish(w), kOk);
  EXPECT_EQ(Cells("U.xlsx"), "sheet 値\ns:値\ns:_x0041_ _x005f_\x01 _x12_\n");
}

TEST_F(XlsxExportTest, AFailedExportLeavesTheTargetAsItWas) {
  WriteBytes("OLD.xlsx", "the old workbook");
  // A folder that does not exist, a name that is a folder: told before any record is read.
  std::filesystem::create_directory("DIR.xlsx");
  for (const char* name : {"NO/SUCH/X.xlsx", "DIR.xlsx"}) {
    SCOPED_TRACE(name);
    Open(kBooks, "{RET}");  // the key that closes the message
    EXPECT_FALSE(WriteCsv(t->ui, t->catalogue, t->current, t->data, name));
    EXPECT_EQ(t->ui.errorFlag, "ERR");
    EXPECT_NE(AwaitedScreen().find("ERROR-CODE:"), std::string::npos) << AwaitedScreen();
  }
  // A full disk while the workbook is written: the message, and the old file untouched.
  EXPECT_EXIT(
      {
        Open(kBooks);
        LimitFileSize(1000);
        WriteCsv(t->ui, t->catalogue, t->current, t->data, "OLD.xlsx");
      },
      ::testing::ExitedWithCode(3), "ERROR-CODE: 61");
  EXPECT_EQ(ReadBytes("OLD.xlsx"), "the old workbook");
  EXPECT_TRUE(NoTemporaries());
  // ESC after the first record: a whole workbook with that record.
  Open(kBooks, "", {"", rawkey::kEsc});
  EXPECT_TRUE(WriteCsv(t->ui, t->catalogue, t->current, t->data, "OLD.xlsx"));
  EXPECT_EQ(Cells("OLD.xlsx"),
            "sheet 蔵書\n"
            "s:書名\ts:著者1\ts:著者2\ts:出版年\n"
            "s:吾輩は猫である\ts:夏目漱石\t\tn:1905\n");
}

}  // namespace
