// CSV import: F3 on the command screen, overwrite or append, what the reader makes of each
// kind of line, and that the card's records survive whatever goes wrong.
#include "entry/csv_import.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "output/card_dir.h"
#include "output/csv_export.h"
#include "store/index_file.h"

namespace {

struct CsvImportTest : CardDir {
  // Card 1's records as a CSV round trip gives them back: the hidden field (75-82) blank.
  static std::string WithoutHidden(std::string record) {
    record.replace(74, 8, 8, ' ');
    return record;
  }
  std::string Records(std::initializer_list<int> numbers) const {
    std::string out;
    for (int n : numbers) out += WithoutHidden(RecordOf(kBooksFile, kBooksLength, n));
    return out;
  }
};


TEST_F(CsvImportTest, TheSampleExportComesBackWholeWithY) {
  // The title with a comma and doubled quotes comes back as one value; the deleted and the
  // empty record are gone, and with them what was kept for restoring the deleted one.
  const std::string want = Records({1, 4, 5});
  WriteBytes("CTBL1.DAT.DEL", "TOMOSU-DEL 82\n2 140 86\n");
  CopyTestData("expected/CTBL1.CSV");
  Browse(kBooks, "{F3}y{RET}{ESC}");
  EXPECT_EQ(ReadBytes(kBooksFile), want);
  EXPECT_FALSE(Exists("CTBL1.DAT.DEL"));
  EXPECT_FALSE(LeftTemporary());
  // And an export of the imported card is the sample again.
  std::filesystem::remove("CTBL1.CSV");
  Browse(kBooks, "{F2}{RET}{ESC}");
  EXPECT_EQ(ReadBytes("CTBL1.CSV"), Expected("CTBL1.CSV"));
}

TEST_F(CsvImportTest, AppendingKeepsEveryRecordBefore) {
  const std::string before = ReadBytes(kBooksFile);
  CopyTestData("expected/CTBL1.CSV");
  Browse(kBooks, "{F3}{RET}{RET}{RET}{ESC}");
  EXPECT_EQ(ReadBytes(kBooksFile), before + Records({1, 4, 5}));
  // A letter at the first prompt is not Y: it appends too.
  Browse(kBooks, "{F3}n{RET}{RET}{ESC}");
  EXPECT_EQ(ReadBytes(kBooksFile).size(), before.size() + 6u * kBooksLength);
}

TEST_F(CsvImportTest, OldRecordsStayUnlessTheNewOnesAreIn) {
  const std::string before = ReadBytes(kBooksFile);
  std::filesystem::create_directory("DIR.CSV");
  WriteBytes("EMPTY.CSV", "");
  const char* cases[] = {
      "{F3}{ESC}{ESC}",                 // ESC at the first prompt
      "{F3}{RET}{ESC}{ESC}",            // ESC at "append"
      "{F3}y{ESC}{ESC}",                // Y, then ESC at the file name
      "{F3}y{RET}x{ESC}{ESC}",          // Y, no CTBL1.CSV: "ファイルが有りません", then ESC
      "{F3}y{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}DIR.CSV{RET}x{ESC}{ESC}",  // a folder
      "{F3}{RET}{RET}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}EMPTY.CSV{RET}{ESC}",  // nothing to add
      // The card's own records, another card's and the catalogue are no CSV file: said so,
      // then asked again.
      "{F3}y{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}CTBL1.DAT{RET}x{ESC}{ESC}",
      "{F3}y{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}zaiko/stock-2026.dat{RET}x{ESC}{ESC}",
      "{F3}{RET}{RET}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}TOMOSU.FMR{RET}x{ESC}{ESC}",
  };
  for (const char* keys : cases) {
    SCOPED_TRACE(keys);
    Browse(kBooks, keys);
    EXPECT_EQ(ReadBytes(kBooksFile), before);
    EXPECT_FALSE(LeftTemporary());
  }
  // The missing file is said so and asked again.
  EXPECT_EXIT(Browse(kBooks, "{F3}y{RET}"), ::testing::ExitedWithCode(3), "ファイルが有りません");
  EXPECT_EXIT(Browse(kBooks, "{F3}y{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}CTBL1.DAT{RET}"),
              ::testing::ExitedWithCode(3), "はカードのデータかシステムのファイルです");
}

TEST_F(CsvImportTest, EscDuringTheImport) {
  const std::string before = ReadBytes(kBooksFile);
  CopyTestData("expected/CTBL1.CSV");
  // Replacing: the card stays as it was. Appending: the lines read so far are in.
  Open(kBooks, "", {"", "", rawkey::kEsc});
  CsvImport done = ReadCsv(t->ui, t->current, t->data, "CTBL1.CSV", {.replace = true});
  EXPECT_FALSE(done.complete);
  EXPECT_EQ(ReadBytes(kBooksFile), before);
  EXPECT_FALSE(LeftTemporary());
  Open(kBooks, "", {"", "", rawkey::kEsc});
  done = ReadCsv(t->ui, t->current, t->data, "CTBL1.CSV", {});
  EXPECT_EQ(done.counts.records, 2);
  EXPECT_EQ(ReadBytes(kBooksFile), before + Records({1, 4}));
}

TEST_F(CsvImportTest, FilesThatCannotBeReadOrWritten) {
  const std::string before = ReadBytes(kStockFile);
  WriteBytes("SECRET.CSV", "\"A\",1\r\n");
  chmod("SECRET.CSV", 0);
  WriteBytes("OK.CSV", "\"A\",1\r\n");
  AsUnprivileged([&] {
    // No read permission: not opened, nothing changed.
    Open(kStock);
    EXPECT_FALSE(ReadCsv(t->ui, t->current, t->data, "SECRET.CSV", {.replace = true}).opened);
    EXPECT_EQ(t->ui.errorFlag, "ERR");
    // The folder of the data file takes no new file: replacing changes nothing.
    chmod("ZAIKO", 0555);
    Open(kStock);
    CsvImport done = ReadCsv(t->ui, t->current, t->data, "OK.CSV", {.replace = true});
    EXPECT_FALSE(done.changed);
    EXPECT_EQ(t->ui.errorFlag, "ERR");
    chmod("ZAIKO", 0755);
    EXPECT_EQ(ReadBytes(kStockFile), before);
    EXPECT_FALSE(LeftTemporary("ZAIKO"));
  });
}

TEST_F(CsvImportTest, AFullDiskLeavesTheCardWhole) {
  const std::string before = ReadBytes(kBooksFile);
  CopyTestData("expected/CTBL1.CSV");
  // Replacing: the new file cannot be written; the old one stays, nothing is left beside it.
  EXPECT_EXIT(
      {
        Open(kBooks);
        LimitFileSize(100);
        ReadCsv(t->ui, t->current, t->data, "CTBL1.CSV", {.replace = true});
      },
      ::testing::ExitedWithCode(3), "ERROR-CODE: 61");
  EXPECT_EQ(ReadBytes(kBooksFile), before);
  EXPECT_FALSE(LeftTemporary());
  // Appending: the data file goes back to its last whole record.
  EXPECT_EXIT(
      {
        Open(kBooks);
        LimitFileSize(before.size() + 40);
        ReadCsv(t->ui, t->current, t->data, "CTBL1.CSV", {});
      },
      ::testing::ExitedWithCode(3), "ERROR-CODE: 61");
  EXPECT_EQ(ReadBytes(kBooksFile), before);
}

TEST_F(CsvImportTest, AFullDiskWhileAppendingKeepsEveryWholeRecordWritten) {
  // 5,000 records, one piece of writing; the disk takes 88 KB and a bit more.
  std::string csv;
  for (int n = 1; n <= 5000; ++n) csv += "\"T" + std::to_string(n) + "\",\"a\",\"b\",1999\r\n";
  WriteBytes("MANY.CSV", csv);
  const std::string before = ReadBytes(kBooksFile);
  Open(kBooks);
  ASSERT_TRUE(ReadCsv(t->ui, t->current, t->data, "MANY.CSV", {}).complete);
  CloseDataFile(t->data);
  const std::string all = ReadBytes(kBooksFile);
  ASSERT_EQ(all.size(), before.size() + 5000u * kBooksLength);
  const size_t room = 88 * 1024 + 40;
  const size_t kept = room / kBooksLength * kBooksLength;
  struct Case {
    const char* what;
    std::string tail;  // bytes after the last whole record before the import
    std::string after;
  } cases[] = {
      {"whole records", "", all.substr(0, before.size() + kept)},
      {"a piece of a record at the end, written over", std::string(30, 'z'), all.substr(0, before.size() + kept)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(kBooksFile, before + c.tail);
    EXPECT_EXIT(
        {
          Open(kBooks);
          LimitFileSize(before.size() + room);
          ReadCsv(t->ui, t->current, t->data, "MANY.CSV", {});
        },
        ::testing::ExitedWithCode(3), "ERROR-CODE: 61");
    EXPECT_TRUE(ReadBytes(kBooksFile) == c.after) << ReadBytes(kBooksFile).size() << " bytes";
  }
  // Not one whole record fits: the piece of a record the file ended in is there again.
  WriteBytes(kBooksFile, before + std::string(30, 'z'));
  EXPECT_EXIT(
      {
        Open(kBooks);
        LimitFileSize(before.size() + 40);
        ReadCsv(t->ui, t->current, t->data, "MANY.CSV", {});
      },
      ::testing::ExitedWithCode(3), "ERROR-CODE: 61");
  EXPECT_EQ(ReadBytes(kBooksFile), before + std::string(30, 'z'));
}

// Records that went in before a full disk ended the import are the card's: the next search
// through its index finds them, as a freshly built index would.
TEST_F(CsvImportTest, AnImportThatFailsPartWayLeavesTheIndexCurrent) {
  std::string fmr = ReadBytes("TOMOSU.FMR");
  CardDef stock;
  std::string name;
  RecordToCard(fmr.substr(kCatalogueRecord, kCatalogueRecord), stock, name);
  stock.searchMode = 1;  // through the index on 品番
  fmr.replace(kCatalogueRecord, kCatalogueRecord, CardToRecord(stock, name));
  WriteBytes("TOMOSU.FMR", fmr);
  Open(kStock);
  ASSERT_EQ(BuildIndex(t->ui, kStock, t->current, t->data, 1), kOk);
  CloseDataFile(t->data);
  std::string csv;
  for (int n = 101; n <= 150; ++n) csv += "\"N-" + std::to_string(n) + "\",1,\"\"\r\n";
  WriteBytes("NEW.CSV", csv);
  const size_t before = ReadBytes(kStockFile).size();
  EXPECT_EXIT(
      {
        Open(kStock);
        LimitFileSize(before + 3 * kStockLength + 10);
        ReadCsv(t->ui, t->current, t->data, "NEW.CSV", {});
      },
      ::testing::ExitedWithCode(3), "ERROR-CODE: 61");
  ASSERT_GT(ReadBytes(kStockFile).size(), before);
  Browse(kStock, "N-101{RET}{ESC}{ESC}");
  EXPECT_EQ(t->ui.console.beeps, 0);
  EXPECT_EQ(Trim(FieldValue(t->current, t->data.previous, 1, 1)), "N-101");
}

TEST_F(CsvImportTest, AppendingGoesAfterTheLastWholeRecord) {
  // A piece of a record at the end of the file (a copy cut short) is no record: the first
  // new one takes its place, as every append does.
  const std::string before = ReadBytes(kBooksFile);
  const std::string piece(30, 'z');
  CopyTestData("expected/CTBL1.CSV");
  WriteBytes("EMPTY.CSV", "");
  WriteBytes(kBooksFile, before + piece);
  Open(kBooks);
  ReadCsv(t->ui, t->current, t->data, "EMPTY.CSV", {});
  EXPECT_EQ(ReadBytes(kBooksFile), before + piece);
  CsvImport done = ReadCsv(t->ui, t->current, t->data, "CTBL1.CSV", {});
  EXPECT_EQ(done.counts.records, 3);
  EXPECT_EQ(ReadBytes(kBooksFile), before + Records({1, 4, 5}));
}

// What an import lost, in short: "kind field count" for each count that is not 0.
std::string Lost(const ImportCounts& c) {
  static const char* const kinds[kLossKinds] = {"cut", "long", "nan", "break", "geta"};
  std::string out;
  auto add = [&](const std::string& what) { out += (out.empty() ? "" : ", ") + what; };
  for (int k = 0; k < kLossKinds; ++k)
    for (size_t f = 0; f < c.byField[k].size(); ++f)
      if (c.byField[k][f] > 0) add(std::string(kinds[k]) + " " + std::to_string(f) + " " + std::to_string(c.byField[k][f]));
  if (c.extra > 0) add("extra " + std::to_string(c.extra));
  if (c.shortRows > 0) add("short " + std::to_string(c.shortRows));
  return out;
}

TEST_F(CsvImportTest, WhatEachKindOfLineGives) {
  struct Case {
    const char* what;
    std::string csv;
    std::vector<std::string> records;
    std::string lost;
  } cases[] = {
      {"fewer columns", "\"A\"\r\n", {StockRecord("A", "", "")}, "short 1"},
      {"more columns: the co-process area takes the one after the fields",
       "\"A\",1,\"echo x\",\"more\",9\r\n", {StockRecord("A", "1", "echo x")}, "extra 2"},
      {"unquoted comma splits", "A,7,C\r\n", {StockRecord("A", "7", "C")}, ""},
      {"quoted comma stays", "\"A,B\",2,\"x,y\"\r\n", {StockRecord("A,B", "2", "x,y")}, ""},
      {"doubled quotes", "\"a\"\"b\",3,\"say \"\"hi\"\"\"\r\n", {StockRecord("a\"b", "3", "say \"hi\"")}, ""},
      {"line breaks inside quotes are blanks, and the line goes on",
       "\"a\r\nb\",1,\"x\ny\"\r\n\"B\",2,\"\"\r\n", {StockRecord("a b", "1", "x y"), StockRecord("B", "2", "")}, "break 0 1, break 1 1"},
      {"an unclosed quote runs to the end of the file",
       "\"A,1\r\n\"B\",2\r\n", {StockRecord("A,1 B\"", "2", "")}, "break 1 1, short 1"},
      {"after a closing quote the value goes on to the comma", "\"ab\"cd,1,\"\"\r\n", {StockRecord("abcd", "1", "")}, ""},
      {"numbers right-aligned however they come", "\"A\",   12,\"\"\r\n\"B\", 7 ,\"\"\r\n\"C\",\"34\",\"\"\r\n",
       {StockRecord("A", "12", ""), StockRecord("B", "7", ""), StockRecord("C", "34", "")}, ""},
      {"a one-digit last column", "\"A\",5,", {StockRecord("A", "5", "")}, ""},
      {"cut at a whole character", SJ("\"aあいうえ\",12345,\"\"\r\n"), {StockRecord(SJ("aあいう"), "12345", "")}, "cut 1 1"},
      // Never another number: a number that does not fit, or a value that is none, is *.
      {"a number too long for its field", "\"A\",123456,\"\"\r\n\"B\",000123,\"\"\r\n\"C\",-1.5,\"\"\r\n",
       {StockRecord("A", "*****", ""), StockRecord("B", "123", ""), StockRecord("C", "-1.5", "")}, "long 2 1"},
      {"a value that is no number", "\"A\",abc,\"\"\r\n\"B\",1 2,\"\"\r\n", {StockRecord("A", "*****", ""), StockRecord("B", "*****", "")},
       "nan 2 2"},
      {"bytes that are not Shift-JIS are stored as read", "\"\x81\x20\xff\x80\",1,\"\"\r\n",
       {StockRecord("\x81\x20\xff\x80", "1", "")}, ""},
      {"CR only", "\"A\",1,\"\"\r\"B\",2,\"\"\r", {StockRecord("A", "1", ""), StockRecord("B", "2", "")}, ""},
      {"LF only", "\"A\",1,\"\"\n\"B\",2,\"\"\n", {StockRecord("A", "1", ""), StockRecord("B", "2", "")}, ""},
      {"blank lines and lines of empty columns give no record",
       "\r\n\"A\",1,\"\"\r\n   \r\n,,\r\n\"\",,\"\"\r\n\r\n\"B\",2,\"\"",
       {StockRecord("A", "1", ""), StockRecord("B", "2", "")}, ""},
      {"a line of any length is read whole", "\"" + std::string(70000, 'x') + "\",5,\"\"\r\n\"B\",2,\"\"\r\n",
       {StockRecord("xxxxxxxx", "5", ""), StockRecord("B", "2", "")}, "cut 1 1"},
      {"a final ^Z is the end of the file", "\"A\",1,\"\"\r\n\x1A", {StockRecord("A", "1", "")}, ""},
      {"a final ^Z right after the last value", "\"A\",1,\"\"\r\n\"B\",2\x1A", {StockRecord("A", "1", ""), StockRecord("B", "2", "")},
       "short 1"},
      {"a ^Z with more after it is a character", "\"A\x1A\",1,\"\"\r\n", {StockRecord("A\x1A", "1", "")}, ""},
      {"tab-separated, as a spreadsheet's text", SJ("品番\t数量\tコプロセス\r\nA\t7\t\"x\ty\"\r\n"),
       {StockRecord("A", "7", "x\ty")}, ""},
      {"a tab inside quotes separates nothing", "\"a\tb\",1,\"\"\r\n", {StockRecord("a\tb", "1", "")}, ""},
      // A spreadsheet's text quotes no comma: more tabs than commas make it tab-separated.
      {"tab-separated, a comma in a value of the first line", "A,B\t7\tx\r\nC\t8\t\r\n",
       {StockRecord("A,B", "7", "x"), StockRecord("C", "8", "")}, ""},
      {"a first line of the titles is no record", SJ("\"品番\",\"数量\",\"コプロセス\"\r\n\"A\",1,\"\"\r\n"),
       {StockRecord("A", "1", "")}, ""},
      {"titles unquoted, after blank lines and a byte-order mark",
       "\xEF\xBB\xBF\r\n品番,数量,コプロセス\r\n\"A\",1,\"\"\r\n", {StockRecord("A", "1", "")}, ""},
      {"columns go by their titles, in any order, a missing one blank",
       SJ("\"数量\",\"品番\"\r\n7,\"A\"\r\n"), {StockRecord("A", "7", "")}, ""},
      {"a column without a title is dropped", SJ("\"品番\",,\"数量\"\r\n\"A\",\"x\",7\r\n"), {StockRecord("A", "7", "")}, "extra 1"},
      {"titles later on are a record", SJ("\"A\",1,\"\"\r\n\"品番\",\"数量\",\"コプロセス\"\r\n"),
       {StockRecord("A", "1", ""), StockRecord(SJ("品番"), "*****", SJ("コプロセス"))}, "nan 2 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes("IN.CSV", c.csv);
    Open(kStock);
    const CsvImport done = ReadCsv(t->ui, t->current, t->data, "IN.CSV", {.replace = true});
    EXPECT_TRUE(done.complete);
    EXPECT_EQ(done.counts.records, static_cast<int64_t>(c.records.size()));
    EXPECT_EQ(Lost(done.counts), c.lost);
    std::vector<std::string> records;
    const std::string file = ReadBytes(kStockFile);
    for (size_t at = 0; at < file.size(); at += kStockLength) records.push_back(file.substr(at, kStockLength));
    EXPECT_EQ(records, c.records);
  }
}

TEST_F(CsvImportTest, EveryKindOfExportComesBackToTheSameBytes) {
  // Export, import in place of the records, export again: the same file, in either
  // encoding, with or without the titles line.
  struct Case {
    const char* encoding;
    const char* header;
  } cases[] = {{nullptr, nullptr}, {"UTF-8", nullptr}, {nullptr, "1"}, {"UTF-8", "1"}};
  for (const Case& c : cases) {
    for (int card : {kBooks, kStock}) {
      SCOPED_TRACE(std::string(c.encoding ? c.encoding : "Shift-JIS") + (c.header ? " with titles" : "") +
                   " card " + std::to_string(card));
      if (c.encoding) setenv("TOMOSU_CSV_ENCODING", c.encoding, 1);
      else unsetenv("TOMOSU_CSV_ENCODING");
      if (c.header) setenv("TOMOSU_CSV_HEADER", c.header, 1);
      else unsetenv("TOMOSU_CSV_HEADER");
      Open(card);
      ASSERT_TRUE(WriteCsv(t->ui, t->catalogue, t->current, t->data, "A.CSV"));
      CsvImport done = ReadCsv(t->ui, t->current, t->data, "A.CSV", {.replace = true});
      EXPECT_TRUE(done.complete);
      EXPECT_EQ(done.counts.records, card == kBooks ? 3 : 2);
      Open(card);
      ASSERT_TRUE(WriteCsv(t->ui, t->catalogue, t->current, t->data, "B.CSV"));
      EXPECT_EQ(ReadBytes("B.CSV"), ReadBytes("A.CSV"));
    }
  }
}

TEST_F(CsvImportTest, TwoFieldsOfOneNameTakeBackTheirColumnsInOrder) {
  // A card may name two fields alike (here 出版年 is called 書名 too): its export titles both
  // columns so, and each column goes back to its own field, in whatever form it went out.
  auto open = [&] {
    Open(kBooks);
    t->current.field[3].name = t->current.field[1].name;
  };
  open();
  ASSERT_TRUE(WriteCsv(t->ui, t->catalogue, t->current, t->data, "PLAIN.CSV"));
  ASSERT_TRUE(ReadCsv(t->ui, t->current, t->data, "PLAIN.CSV", {.replace = true}).complete);
  const std::string want = ReadBytes(kBooksFile);
  for (ExportFormat form : {ExportFormat::Csv, ExportFormat::Workbook, ExportFormat::JsonLines}) {
    SCOPED_TRACE(static_cast<int>(form));
    open();
    ASSERT_TRUE(WriteExport(t->ui, t->catalogue, t->current, t->data, "B", {.format = form, .header = true}));
    const CsvImport done =
        ReadCsv(t->ui, t->current, t->data, "B", {.format = ImportFormat::ByContent, .replace = true});
    EXPECT_EQ(done.refusal, Refusal::None) << SjisToUtf8(done.names);
    EXPECT_TRUE(done.complete);
    EXPECT_EQ(Losses(done.counts), 0);
    EXPECT_EQ(ReadBytes(kBooksFile), want);
  }
  // A third column of that title has no field to go to.
  WriteBytes("THREE.CSV", SJ("書名,書名,書名\r\n\"a\",1,\"b\"\r\n"));
  open();
  const CsvImport done = ReadCsv(t->ui, t->current, t->data, "THREE.CSV", {.replace = true});
  EXPECT_EQ(done.refusal, Refusal::RepeatedTitle);
  EXPECT_EQ(ReadBytes(kBooksFile), want);
}

TEST_F(CsvImportTest, ANulInAValueIsNoByteOfTheCard) {
  // A card holding a NUL would export a file the import refuses as binary. Whether one
  // comes escaped in JSON or past the first block of a CSV file (or escaped in a workbook,
  // tried with the workbooks), it is stored as 〓 and counted.
  WriteBytes("N.jsonl", "{\"品番\":\"A\\u0000B\",\"数量\":1}\n");
  WriteBytes("N.CSV", "\"" + std::string(70000, 'x') + "\",1,\"\"\r\n" + std::string("\"A\0B\",1,\"\"\r\n", 12));
  for (const char* name : {"N.jsonl", "N.CSV"}) {
    SCOPED_TRACE(name);
    Open(kStock);
    const CsvImport done = ReadCsv(t->ui, t->current, t->data, name, {.format = ImportFormat::ByContent, .replace = true});
    EXPECT_TRUE(done.complete);
    EXPECT_EQ(LossesOf(done.counts, kLossReplaced), 1);
    const std::string file = ReadBytes(kStockFile);
    ASSERT_GE(file.size(), static_cast<size_t>(kStockLength));
    EXPECT_EQ(file.substr(file.size() - kStockLength), StockRecord(SJ("A〓B"), "1", ""));
    Open(kStock);
    ASSERT_TRUE(WriteCsv(t->ui, t->catalogue, t->current, t->data, "BACK.CSV"));
    EXPECT_TRUE(ReadCsv(t->ui, t->current, t->data, "BACK.CSV", {.replace = true}).complete);
  }
}

TEST_F(CsvImportTest, Utf8FilesAreConvertedToShiftJis) {
  struct Case {
    const char* what;
    std::string csv;
    std::string code;
    int64_t replaced;
  } cases[] = {
      {"byte-order mark", "\xEF\xBB\xBF\"Ａ１\",1\r\n", SJ("Ａ１"), 0},
      {"valid UTF-8 beyond ASCII", "\"x\",1\r\n\"ｶﾅ漢\",1\r\n", SJ("ｶﾅ漢"), 0},
      {"no Shift-JIS form", "\"한x\",1\r\n", SJ("〓x"), 1},
      // Macs write ‖ 〜 − — as JIS has them, Windows as ∥ ～ － ―: the same Shift-JIS codes.
      {"JIS forms of the marks", "\"‖〜−—\",1\r\n", "\x81\x61\x81\x60\x81\x7C\x81\x5C", 0},
      {"Shift-JIS stays as it is", SJ("\"ｶﾅ漢\",1\r\n"), SJ("ｶﾅ漢"), 0},
      // Half-width katakana pairs (ﾈｺ is C8 BA) are valid UTF-8 as well.
      {"Shift-JIS katakana pairs", SJ("\"ﾈｺ\",1\r\n\"ﾐｶ\",2\r\n\"ﾘｽﾄｳ\",3\r\n"), SJ("ﾘｽﾄｳ"), 0},
      {"UTF-8 katakana", "\"ﾈｺ\",1\r\n\"アイ\",2\r\n", SJ("アイ"), 0},
      // A spreadsheet's "Unicode text": UTF-16 after a byte-order mark, either byte order;
      // 𠮷 is a pair of surrogates, and has no Shift-JIS form.
      {"UTF-16, little end first", std::string("\xFF\xFE\"\0\x42\x30\x42\xD8\xB7\xDF\"\0,\0\x31\0\r\0\n\0", 20),
       SJ("あ〓"), 1},
      {"UTF-16, big end first", std::string("\xFE\xFF\0\"\x30\x44\0\"\0,\0\x31", 12), SJ("い"), 0},
      // Excel's "Unicode text": tab-separated.
      {"UTF-16, tab-separated", std::string("\xFF\xFE\x42\x30\t\0\x31\0", 8), SJ("あ"), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes("IN.CSV", c.csv);
    Open(kStock);
    CsvImport done = ReadCsv(t->ui, t->current, t->data, "IN.CSV", {.replace = true});
    EXPECT_EQ(LossesOf(done.counts, kLossReplaced), c.replaced);
    const std::string file = ReadBytes(kStockFile);
    ASSERT_GE(file.size(), static_cast<size_t>(kStockLength));
    EXPECT_EQ(Trim(file.substr(file.size() - kStockLength, 8)), c.code);
  }
  // The import counts the characters that became 〓, with their field.
  WriteBytes("CTBL2.CSV", "\"한국\",1\r\n");
  EXPECT_EXIT(Browse(kStock, "{F3}y{RET}"), ::testing::ExitedWithCode(3), "品番       〓2");
}

TEST_F(CsvImportTest, OnTheScreenWhatIsLostIsShownAndAskedAboutFirst) {
  // 数量 holds five digits: 123456 does not fit, x is no number.
  const std::string before = ReadBytes(kStockFile);
  WriteBytes("CTBL2.CSV", "\"A-001\",123456,\"\"\r\n\"B\",x,\"\"\r\n");
  const std::vector<std::string> lossy = {StockRecord("A-001", "*****", ""), StockRecord("B", "*****", "")};
  // Replacing: the counts field by field, and the question, while the card keeps its
  // records; anything but Y keeps them.
  EXPECT_EXIT(Browse(kStock, "{F3}y{RET}"), ::testing::ExitedWithCode(3),
              "ファイルの読込   2 件  列は並び順で(.|\n)* 2 数量       ＊1数1(.|\n)*これで現在のカードに上書きしますか");
  for (const char* keys : {"{F3}y{RET}n{ESC}", "{F3}y{RET}{ESC}{ESC}", "{F3}y{RET}{RET}{ESC}"}) {
    SCOPED_TRACE(keys);
    Browse(kStock, keys);
    EXPECT_EQ(ReadBytes(kStockFile), before);
    EXPECT_FALSE(LeftTemporary("ZAIKO"));
  }
  Browse(kStock, "{F3}y{RET}y{ESC}");
  EXPECT_EQ(ReadBytes(kStockFile), lossy[0] + lossy[1]);
  // Appending: the records are in, the counts shown until a key.
  WriteBytes(kStockFile, before);
  EXPECT_EXIT(Browse(kStock, "{F3}{RET}{RET}{RET}"), ::testing::ExitedWithCode(3), "＊1数1(.|\n)*追加しました");
  WriteBytes(kStockFile, before);
  Browse(kStock, "{F3}{RET}{RET}{RET}x{ESC}");
  EXPECT_EQ(ReadBytes(kStockFile), before + lossy[0] + lossy[1]);
}

TEST_F(CsvImportTest, OnTheScreenAFileWithoutRecordsEmptiesTheCardOnlyWhenAskedAndToldY) {
  // An empty file, a byte-order mark alone, the titles alone: f3 with Y says so and asks,
  // while the card keeps its records; anything but Y keeps them. Appending changes nothing.
  const std::string before = ReadBytes(kStockFile);
  for (const std::string& csv : {std::string(), std::string("\xEF\xBB\xBF"), SJ("\"品番\",\"数量\"\r\n")}) {
    SCOPED_TRACE(csv);
    WriteBytes("CTBL2.CSV", csv);
    EXPECT_EXIT(Browse(kStock, "{F3}y{RET}"), ::testing::ExitedWithCode(3),
                "ファイルの読込   0 件  ファイルにレコードがありません。カードが空になります(.|\n)*"
                "これで現在のカードに上書きしますか");
    for (const char* keys : {"{F3}y{RET}n{ESC}", "{F3}y{RET}{ESC}{ESC}", "{F3}y{RET}{RET}{ESC}", "{F3}{RET}{RET}{RET}{ESC}"}) {
      SCOPED_TRACE(keys);
      Browse(kStock, keys);
      EXPECT_EQ(ReadBytes(kStockFile), before);
      EXPECT_FALSE(LeftTemporary("ZAIKO"));
    }
    Browse(kStock, "{F3}y{RET}y{ESC}");
    EXPECT_EQ(ReadBytes(kStockFile), "");
    WriteBytes(kStockFile, before);
  }
}

TEST_F(CsvImportTest, OnTheScreenWhatSpreadsheetsWriteComesInWhole) {
  // f3 with Y and the default name; where a value does not go in whole, Y at the question.
  struct Case {
    const char* what;
    std::string csv;
    const char* keys;
    std::vector<std::string> records;
  } cases[] = {
      {"a quoted line break stays in its record", "\"A\r\nB\",1,\"\"\r\n\"C\",2,\"\"\r\n", "{F3}y{RET}y{ESC}",
       {StockRecord("A B", "1", ""), StockRecord("C", "2", "")}},
      {"titles in another order, one left out", SJ("\"数量\",\"品番\"\r\n7,\"A\"\r\n"), "{F3}y{RET}{ESC}",
       {StockRecord("A", "7", "")}},
      {"a line of 70,000 bytes keeps its later columns", "\"" + std::string(70000, 'x') + "\",5,\"echo\"\r\n",
       "{F3}y{RET}y{ESC}", {StockRecord("xxxxxxxx", "5", "echo")}},
      {"a final ^Z is no record", "\"A\",1,\"\"\r\n\x1A", "{F3}y{RET}{ESC}", {StockRecord("A", "1", "")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(kStockFile, StockRecord("OLD", "9", ""));
    WriteBytes("CTBL2.CSV", c.csv);
    Browse(kStock, c.keys);
    std::string want;
    for (const std::string& r : c.records) want += r;
    EXPECT_EQ(ReadBytes(kStockFile), want);
  }
}

TEST_F(CsvImportTest, OnTheScreenAFileThatIsNoCsvChangesNothing) {
  // A workbook's zip bytes, even after Y: said so, then the name is asked again.
  const std::string before = ReadBytes(kStockFile);
  WriteBytes("CTBL2.CSV", std::string("PK\x03\x04\x14\x00\x00\x00", 8) + "not a workbook");
  EXPECT_EXIT(Browse(kStock, "{F3}y{RET}"), ::testing::ExitedWithCode(3), "CSVファイルでもワークブックでもありません");
  Browse(kStock, "{F3}y{RET}x{ESC}{ESC}");
  EXPECT_EQ(ReadBytes(kStockFile), before);
  // A title that names no field: named, nothing changed.
  WriteBytes("CTBL2.CSV", SJ("\"品番\",\"個数\"\r\n\"A\",1\r\n"));
  EXPECT_EXIT(Browse(kStock, "{F3}y{RET}"), ::testing::ExitedWithCode(3), "項目名にない見出し: 個数");
  Browse(kStock, "{F3}y{RET}x{ESC}{ESC}");
  EXPECT_EQ(ReadBytes(kStockFile), before);
  EXPECT_FALSE(LeftTemporary("ZAIKO"));
}

TEST_F(CsvImportTest, KatakanaRecordsComeBackFromTheExportInEitherEncoding) {
  // Every non-ASCII byte of these records is a half-width katakana pair that is also valid
  // UTF-8, so the Shift-JIS export is a valid UTF-8 file.
  const std::string records = StockRecord(SJ("ﾈｺ"), "1", SJ("echo ﾐｶ")) + StockRecord(SJ("ﾐｶﾘｽ"), "22", "") +
                              StockRecord(SJ("ﾄｳ"), "333", SJ("ﾘｽ")) + StockRecord(SJ("猫ﾈｺ"), "4", "");
  for (const char* encoding : {"", "UTF-8"}) {
    SCOPED_TRACE(encoding);
    WriteBytes(kStockFile, records);
    setenv("TOMOSU_CSV_ENCODING", encoding, 1);
    std::filesystem::remove("CTBL2.CSV");
    Browse(kStock, "{F2}{RET}{ESC}");
    ASSERT_TRUE(Exists("CTBL2.CSV"));
    // Another card's records in between, so that the import has something to replace.
    WriteBytes(kStockFile, StockRecord("X", "9", ""));
    Browse(kStock, "{F3}y{RET}{ESC}");
    EXPECT_EQ(ReadBytes(kStockFile), records);
  }
}

TEST_F(CsvImportTest, NumbersInTheFirstColumnComeBackToTheSameBytes) {
  // A card whose first field is a number: the export's line starts with blanks, which the
  // reader's line trim drops; stored right-aligned, the record is what it was.
  CardDef card;
  card.dataFile = "NUM.DAT";
  card.fieldCount = 2;
  card.field[1] = FieldDef{"N", kNumber, 1, 1, 6, 1, 2, 4};
  card.field[2] = FieldDef{"T", kText, 1, 7, 4, 1, 2, 5};
  card.recordLength = 10;
  const std::string records = "     7ab  " "  1234cd  ";
  WriteBytes("NUM.DAT", records);
  ResetUi(t->ui);
  t->current = card;
  ASSERT_TRUE(OpenDataFile(t->ui, t->data, card));
  ASSERT_TRUE(WriteCsv(t->ui, t->catalogue, t->current, t->data, "NUM.CSV"));
  EXPECT_EQ(ReadBytes("NUM.CSV"), "     7,\"ab\"\r\n  1234,\"cd\"\r\n");
  ReadCsv(t->ui, t->current, t->data, "NUM.CSV", {.replace = true});
  EXPECT_EQ(ReadBytes("NUM.DAT"), records);
}

TEST_F(CsvImportTest, IndexSearchFindsTheImportedRecords) {
  // Card 2 is searched through its index on 品番: after the import the index matches.
  WriteBytes("CTBL2.CSV", "\"Z-999\",1,\"\"\r\n\"A-001\",2,\"\"\r\n");
  Browse(kStock, "{F3}y{RET}Z-999{RET}{ESC}{ESC}");
  EXPECT_EQ(Trim(FieldValue(t->current, t->data.previous, 1, 1)), "Z-999");
  CardData data;
  ASSERT_TRUE(OpenDataFile(t->ui, data, t->current));
  const std::string built = ReadBytes("IX2X1.INX");
  BuildIndex(t->ui, kStock, t->current, data, 1);
  EXPECT_EQ(ReadBytes("IX2X1.INX"), built);
}

}  // namespace
