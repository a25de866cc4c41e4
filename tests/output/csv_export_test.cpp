// CSV export: F2 on the command screen, byte for byte against the sample exports.
#include "output/csv_export.h"
#include "store/json_line.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "output/card_dir.h"

namespace {

using CsvExportTest = CardDir;

TEST_F(CsvExportTest, WritesTheSampleExportsByteForByte) {
  // Card 1: the deleted and the empty record give no line, the hidden field no column, the
  // quotes inside a title are doubled. Card 2: the number keeps its leading blanks, the
  // co-process area is the last column, quoted.
  Browse(kBooks, "{F2}{RET}{ESC}");
  EXPECT_EQ(ReadBytes("CTBL1.CSV"), Expected("CTBL1.CSV"));
  Browse(kStock, "{F2}{RET}{ESC}");
  EXPECT_EQ(ReadBytes("CTBL2.CSV"), Expected("CTBL2.CSV"));
  // The record buffer holds the last record read.
  EXPECT_EQ(U8(Trim(FieldValue(t->current, t->data.record, 1, 1))), "B-002");
}

TEST_F(CsvExportTest, FileNamePromptAndReplacing) {
  WriteBytes("CTBL1.CSV", "old contents that are longer than the export of the card ...............");
  Browse(kBooks, "{F2}{ESC}{ESC}");
  EXPECT_EQ(ReadBytes("CTBL1.CSV").substr(0, 3), "old");  // ESC writes nothing
  Browse(kBooks, "{F2}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}OUT.CSV{RET}{ESC}");
  EXPECT_EQ(ReadBytes("OUT.CSV"), Expected("CTBL1.CSV"));
  Browse(kBooks, "{F2}{RET}{ESC}");
  EXPECT_EQ(ReadBytes("CTBL1.CSV"), Expected("CTBL1.CSV"));  // replaced whole
  for (const auto& entry : std::filesystem::directory_iterator("."))
    EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

TEST_F(CsvExportTest, NeverWritesOverTheSystemsOwnFiles) {
  // The catalogue, the table, the card's data file (in any letter case), another card's
  // data file and an index stay as they were.
  WriteBytes("IX1X1.INX", "index");
  struct Case {
    const char* typed;
    const char* file;
  } cases[] = {{"TOMOSU.FMR", "TOMOSU.FMR"}, {"tomosu.tbl", "TOMOSU.TBL"}, {"ctbl1.dat", "CTBL1.DAT"},
               {"ZAIKO/STOCK-2026.DAT", "ZAIKO/STOCK-2026.DAT"}, {"IX1X1.INX", "IX1X1.INX"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::string before = ReadBytes(c.file);
    Open(kBooks, "x");  // a key for the message
    EXPECT_FALSE(WriteCsv(t->ui, t->catalogue, t->current, t->data, c.typed));
    EXPECT_EQ(t->ui.errorFlag, "ERR");
    EXPECT_EQ(ReadBytes(c.file), before);
    EXPECT_EQ(t->ui.console.beeps, 1);
    EXPECT_NE(AwaitedRowText(t->ui.console, 24).find("はカードのデータかシステムのファイルです"), std::string::npos);
  }
}

TEST_F(CsvExportTest, TargetsThatCannotBeWritten) {
  std::filesystem::create_directory("DIR.CSV");
  for (const char* name : {"DIR.CSV", "NO/SUCH/DIR/X.CSV"}) {
    SCOPED_TRACE(name);
    Open(kBooks, "{RET}");  // the key that closes the message
    EXPECT_FALSE(WriteCsv(t->ui, t->catalogue, t->current, t->data, name));
    EXPECT_EQ(t->ui.errorFlag, "ERR");
    EXPECT_NE(AwaitedScreen().find("ERROR-CODE:"), std::string::npos) << AwaitedScreen();
  }
  EXPECT_TRUE(std::filesystem::is_directory("DIR.CSV"));
}

TEST_F(CsvExportTest, EscStopsBetweenRecordsWithWholeLines) {
  // The first look finds nothing, the second ESC: record 1 is written, then the export
  // stops; the file ends with that whole line.
  Open(kBooks, "", {"", rawkey::kEsc});
  EXPECT_TRUE(WriteCsv(t->ui, t->catalogue, t->current, t->data, "PART.CSV"));
  const std::string all = Expected("CTBL1.CSV");
  EXPECT_EQ(ReadBytes("PART.CSV"), all.substr(0, all.find("\r\n") + 2));
}

TEST_F(CsvExportTest, Utf8WhenTheSettingAsksForIt) {
  setenv("TOMOSU_CSV_ENCODING", "UTF-8", 1);
  Open(kBooks);
  EXPECT_TRUE(WriteCsv(t->ui, t->catalogue, t->current, t->data, "U.CSV"));
  // The byte-order mark first, by which spreadsheets know the file is UTF-8.
  EXPECT_EQ(ReadBytes("U.CSV"), "\xEF\xBB\xBF" + SjisToUtf8(Expected("CTBL1.CSV")));
  EXPECT_NE(ReadBytes("U.CSV").find("\"吾輩は猫である\""), std::string::npos);
}

TEST_F(CsvExportTest, TitlesLineWhenTheSettingAsksForIt) {
  // The titles quoted as text, a field of several values numbered, the co-process area by
  // its name; in the file's encoding, after the byte-order mark.
  setenv("TOMOSU_CSV_HEADER", "1", 1);
  Open(kBooks);
  EXPECT_TRUE(WriteCsv(t->ui, t->catalogue, t->current, t->data, "H.CSV"));
  EXPECT_EQ(ReadBytes("H.CSV"), SJ("\"書名\",\"著者1\",\"著者2\",\"出版年\"\r\n") + Expected("CTBL1.CSV"));
  setenv("TOMOSU_CSV_ENCODING", "UTF-8", 1);
  Open(kStock);
  EXPECT_TRUE(WriteCsv(t->ui, t->catalogue, t->current, t->data, "H.CSV"));
  EXPECT_EQ(ReadBytes("H.CSV"),
            "\xEF\xBB\xBF\"品番\",\"数量\",\"コプロセス\"\r\n" + SjisToUtf8(Expected("CTBL2.CSV")));
  // Anything but 1 leaves the default bytes.
  unsetenv("TOMOSU_CSV_ENCODING");
  setenv("TOMOSU_CSV_HEADER", "yes", 1);
  Open(kBooks);
  EXPECT_TRUE(WriteCsv(t->ui, t->catalogue, t->current, t->data, "H.CSV"));
  EXPECT_EQ(ReadBytes("H.CSV"), Expected("CTBL1.CSV"));
  unsetenv("TOMOSU_CSV_HEADER");
}

TEST_F(CsvExportTest, LineOfEachKindOfValue) {
  // A number holding a comma or a quote (only an import can put it there) is quoted so that
  // it reads back as one column; an empty text is "", an empty number nothing. A hidden
  // field never goes out.
  CardDef card;
  card.recordLength = 20 + 50;
  card.fieldCount = 4;
  card.coProcess = 1;
  int position = 1;
  for (auto [i, type, length, name] : {std::tuple{1, kText, 5, "t"}, {2, kNumber, 5, "n"}, {3, kHidden, 5, "h"},
                                       {4, kNumber, 5, "m"}}) {
    card.field[i].type = type;
    card.field[i].length = length;
    card.field[i].position = position;
    card.field[i].name = name;
    position += length;
  }
  struct Case {
    const char* record;
    const char* csv;
    const char* trimmed;  // CSV with --trim
    const char* tsv;      // with --trim
    const char* json;
  } cases[] = {
      {"a\"b  1,000hiddn   12  cmd \"x\"", "\"a\"\"b\",\"1,000\",   12,\"cmd \"\"x\"\"\"\r\n",
       "\"a\"\"b\",\"1,000\",12,\"cmd \"\"x\"\"\"\r\n", "\"a\"\"b\"\t1,000\t12\t\"cmd \"\"x\"\"\"\n",
       "{\"t\":\"a\\\"b\",\"n\":\"1,000\",\"m\":12,\"コプロセス\":\"cmd \\\"x\\\"\"}\n"},
      {"", "\"\",,,\"\"\r\n", "\"\",,,\"\"\r\n", "\t\t\t\n", "{\"t\":\"\",\"n\":\"\",\"m\":\"\",\"コプロセス\":\"\"}\n"},
      // Only a whole number a JSON reader holds exactly goes out as a number: what would read
      // back otherwise (zeros in front, -0, a fraction, *) stays a string. A tab in a text.
      {"a\tb    -42hiddn  007", "\"a\tb\",  -42,  007,\"\"\r\n", "\"a\tb\",-42,007,\"\"\r\n",
       "\"a\tb\"\t-42\t007\t\n", "{\"t\":\"a\\tb\",\"n\":-42,\"m\":\"007\",\"コプロセス\":\"\"}\n"},
      {"     *****hiddn 12.5", "\"\",*****, 12.5,\"\"\r\n", "\"\",*****,12.5,\"\"\r\n", "\t*****\t12.5\t\n",
       "{\"t\":\"\",\"n\":\"*****\",\"m\":\"12.5\",\"コプロセス\":\"\"}\n"},
      {"     \x81\x5c   hiddn   -0", "\"\",\x81\x5c,   -0,\"\"\r\n", "\"\",\x81\x5c,-0,\"\"\r\n", "\t\x81\x5c\t-0\t\n",
       "{\"t\":\"\",\"n\":\"\xE2\x80\x95\",\"m\":\"-0\",\"コプロセス\":\"\"}\n"},
  };
  const std::vector<std::string> keys = JsonLineKeys(card);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    std::string record = c.record;
    record.resize(70, ' ');
    std::string out;
    AppendCsvLine(card, record, false, out);
    EXPECT_EQ(out, c.csv);
    out.clear();
    AppendCsvLine(card, record, false, out, true);
    EXPECT_EQ(out, c.trimmed);
    out.clear();
    AppendTsvLine(card, record, false, out, true);
    EXPECT_EQ(out, c.tsv);
    out.clear();
    AppendJsonLine(card, keys, record, out);
    EXPECT_EQ(out, c.json);
  }
  // A quote alone in a number is quoted as well (and doubled): bare, it would open a quoted
  // column that swallows the rest of the line when read back.
  std::string record = "ab   1\"2  hiddn   12";
  record.resize(70, ' ');
  std::string out;
  AppendCsvLine(card, record, false, out);
  EXPECT_EQ(out, "\"ab\",\"1\"\"2\",   12,\"\"\r\n");
}

TEST(JsonLine, WholeNumbersAreTheOnesJsonHoldsExactly) {
  for (const char* yes : {"0", "7", "-42", "123456789012345", "-123456789012345"}) EXPECT_TRUE(IsJsonWholeNumber(yes)) << yes;
  for (const char* no : {"", "-", "007", "+5", "1.0", "1e3", "1234567890123456", "12 3", "*"})
    EXPECT_FALSE(IsJsonWholeNumber(no)) << no;
}

}  // namespace
