#include "store/index_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "errors/errors.h"
#include "store/catalogue.h"
#include "support/test_ui.h"
#include "toolkit/keys.h"

namespace {

// Card 7: field 1 of length len at the start of records of length len + 3.
CardDef KeyCard(int len) {
  CardDef c;
  c.dataFile = "K.DAT";
  c.recordLength = len + 3;
  c.fieldCount = 2;
  c.field[1] = FieldDef{"KEY", 0, 0, 1, len, 1, 2, 4};
  c.field[2] = FieldDef{"X", 0, 0, len + 1, 3, 1, 2, 6};
  return c;
}

struct IndexTest : ::testing::Test {
  TempDir dir;
  Ui ui;
  CardData data;
  CardDef card;
  void SetUp() override { ResetUi(ui); }

  // Writes the values as records of the key card and builds its index on field 1.
  void Build(int len, const std::vector<std::string>& values) {
    card = KeyCard(len);
    std::string file;
    for (const std::string& v : values) {
      std::string r = v;
      r.resize(static_cast<size_t>(card.recordLength), ' ');
      file += r;
    }
    WriteBytes("K.DAT", file);
    ASSERT_TRUE(OpenDataFile(ui, data, card));
    BuildIndex(ui, 7, card, data, 1);
    ASSERT_FALSE(ErrorFlagSet(ui));
  }

  // Record numbers of all candidates of a search through the index, in order.
  std::vector<int64_t> Candidates(const std::string& text) {
    File index;
    EXPECT_TRUE(OpenIndex(ui, index, 7, 1));
    std::vector<int64_t> records;
    int64_t block = 1, candidate = 0;
    int position = 1;
    std::string buffer(kIndexBlock, ' ');
    while (records.size() < 10000 &&
           IndexSearch(ui, index, card.field[1].length, card.recordLength, text, block, position, buffer, candidate))
      records.push_back(RecordNumber(data, candidate));
    return records;
  }
};

TEST_F(IndexTest, FileNameFollowsCardAndField) {
  EXPECT_EQ(IndexFileName(3, 12), "IX3X12.INX");
  EXPECT_EQ(IndexFileName(45, 1), "IX45X1.INX");
}

TEST_F(IndexTest, TheStockCardsIndexIsByteExact) {
  CopyTestData("cards/TOMOSU.FMR");
  CopyTestData("cards/ZAIKO/STOCK-2026.DAT", "ZAIKO/STOCK-2026.DAT");
  std::string image = ReadBytes("TOMOSU.FMR").substr(kCatalogueRecord, kCatalogueRecord), name;
  RecordToCard(image, card, name);
  ASSERT_EQ(card.dataFile, "ZAIKO/STOCK-2026.DAT");
  ASSERT_TRUE(OpenDataFile(ui, data, card));
  BuildIndex(ui, 2, card, data, 1);
  EXPECT_FALSE(ErrorFlagSet(ui));
  std::string expected = ReadBytes(std::string(TOMOSU_TEST_DATA) + "/expected/IX2X1.INX");
  ASSERT_EQ(expected.size(), 4096u);
  EXPECT_EQ(ReadBytes("IX2X1.INX"), expected);
  EXPECT_EQ(Row(ui, 24), "索引編成中: 1");
  // The data file is only read.
  EXPECT_EQ(ReadBytes("ZAIKO/STOCK-2026.DAT"), ReadBytes(std::string(TOMOSU_TEST_DATA) + "/cards/ZAIKO/STOCK-2026.DAT"));
}

TEST_F(IndexTest, LengthTenHolds409EntriesPerBlockWithABlankTail) {
  std::vector<std::string> values;
  for (int k = 1; k <= 410; ++k) values.push_back("  v" + std::to_string(k));  // stored trimmed
  Build(10, values);
  std::string index = ReadBytes("IX7X1.INX");
  ASSERT_EQ(index.size(), 8192u);
  EXPECT_EQ(index.substr(0, 10), "v1        ");
  EXPECT_EQ(index.substr(408 * 10, 10), "v409      ");
  EXPECT_EQ(index.substr(4090, 6), "      ");       // bytes 4091-4096
  EXPECT_EQ(index.substr(4096, 10), "v410      ");   // slot 1 of block 2
  EXPECT_EQ(index.substr(4106), std::string(4096 - 10, ' '));
  EXPECT_EQ(Candidates("v410"), std::vector<int64_t>{410});
  EXPECT_EQ(Candidates("v409"), std::vector<int64_t>{409});
  // Leading blanks of the value do not stand in the way.
  EXPECT_EQ(Candidates("v12 "), std::vector<int64_t>{12});
}

TEST_F(IndexTest, LengthOneHasAnEntryPerByte) {
  std::vector<std::string> values(5000, "a");
  values[4999] = "z";
  values[2] = "z";
  Build(1, values);
  std::string index = ReadBytes("IX7X1.INX");
  ASSERT_EQ(index.size(), 8192u);
  EXPECT_EQ(index[2], 'z');
  EXPECT_EQ(index[4096 + 903], 'z');
  EXPECT_EQ(Candidates("z"), (std::vector<int64_t>{3, 5000}));
}

TEST_F(IndexTest, HitsSpanningEntriesAndWhereTheNextSearchStarts) {
  Build(4, {"ABCD", "EFGH", "xxAB", "ABxx", "xxAB", " QR "});
  EXPECT_EQ(Candidates("D"), std::vector<int64_t>{1});
  // Across the border of records 1 and 2: record 1 is the candidate, the browser judges it.
  EXPECT_EQ(Candidates("DE"), std::vector<int64_t>{1});
  EXPECT_EQ(Candidates("xxAB"), (std::vector<int64_t>{3, 5}));
  // After the hit at byte 11 (record 3) the search goes on at byte 15: record 4's "AB" at
  // byte 13 is passed over, record 5's at byte 19 is found.
  EXPECT_EQ(Candidates("AB"), (std::vector<int64_t>{1, 3, 5}));
  EXPECT_EQ(Candidates("QR"), std::vector<int64_t>{6});
  EXPECT_EQ(Candidates("qr"), std::vector<int64_t>{});  // bytes compared exactly
}

TEST_F(IndexTest, AWholeBlockOfRecordsGetsOneMoreBlankBlock) {
  std::vector<std::string> values(1024, "k");
  Build(4, values);
  std::string index = ReadBytes("IX7X1.INX");
  ASSERT_EQ(index.size(), 8192u);
  EXPECT_EQ(index.substr(4096), std::string(4096, ' '));
}

TEST_F(IndexTest, EscStopsTheBuildAndItsIndexCoversTheRecordsReadSoFar) {
  // A longer index from an earlier build.
  WriteBytes("IX7X1.INX", std::string(3 * 4096, '#'));
  ui.console.keys.waiting = {"", "", rawkey::kEsc};
  Build(4, {"r1", "r2", "r3", "r4"});
  std::string index = ReadBytes("IX7X1.INX");
  ASSERT_EQ(index.size(), 3u * 4096);
  EXPECT_EQ(index.substr(0, 12), "r1  r2      ");
  EXPECT_EQ(index.substr(12, 4096 - 12), std::string(4096 - 12, ' '));
  EXPECT_EQ(index.substr(4096), std::string(2 * 4096, '#'));
  // A complete rebuild leaves no blocks of the earlier build behind.
  BuildIndex(ui, 7, card, data, 1);
  index = ReadBytes("IX7X1.INX");
  ASSERT_EQ(index.size(), 4096u);
  EXPECT_EQ(index.substr(0, 16), "r1  r2  r3  r4  ");
}

TEST_F(IndexTest, StaleShortLongAndMissingIndexes) {
  Build(4, {"aa", "bb", "cc"});
  // Registered after the build: not found.
  data.record.replace(0, 7, "dd     ");
  ASSERT_TRUE(WriteRecord(ui, data, AppendPosition(data)));
  EXPECT_EQ(Candidates("dd"), std::vector<int64_t>{});
  // An index that says more than the data file holds gives candidates past its end.
  std::string index = ReadBytes("IX7X1.INX");
  index.replace(4 * 9, 4, "zz  ");
  WriteBytes("IX7X1.INX", index + "trailing bytes of no whole block");
  EXPECT_EQ(Candidates("zz"), std::vector<int64_t>{10});
  // A file shorter than a block has no blocks; a missing one is created empty.
  WriteBytes("IX7X1.INX", "aa  bb  cc");
  EXPECT_EQ(Candidates("aa"), std::vector<int64_t>{});
  std::filesystem::remove("IX7X1.INX");
  EXPECT_EQ(Candidates("aa"), std::vector<int64_t>{});
  EXPECT_TRUE(std::filesystem::exists("IX7X1.INX"));
  EXPECT_FALSE(ErrorFlagSet(ui));
}

// File times are as coarse as the clock's tick: records appended in the tick the index was
// built in (by an import that then failed or was killed) leave both files the same time.
TEST_F(IndexTest, AnIndexOfTheTickOfItsDatasLastWriteIsBuiltAgain) {
  namespace fs = std::filesystem;
  Build(4, {"aa", "bb"});
  const fs::file_time_type built = fs::last_write_time("IX7X1.INX");
  struct Case {
    int dataSecondsAfter;
    bool current;
  } cases[] = {{-1, true}, {0, false}, {1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dataSecondsAfter);
    fs::last_write_time("K.DAT", built + std::chrono::seconds(c.dataSecondsAfter));
    EXPECT_EQ(IndexIsCurrent(7, 1, data), c.current);
  }
}

TEST_F(IndexTest, AnIndexFieldWithoutAPlaceInTheRecordGivesBlankSlots) {
  // A damaged card: the index names a row past the card's fields that has a length but
  // no position, so no record holds a value of it.
  card = KeyCard(4);
  card.field[3] = FieldDef{"Z", 0, 0, 0, 4, 1, 0, 0};
  WriteBytes("K.DAT", std::string(2 * 7, 'x'));
  ASSERT_TRUE(OpenDataFile(ui, data, card));
  BuildIndex(ui, 7, card, data, 3);
  EXPECT_FALSE(ErrorFlagSet(ui));
  EXPECT_EQ(ReadBytes("IX7X3.INX"), std::string(4096, ' '));
}

TEST_F(IndexTest, AFieldWithoutLengthIsRefused) {
  card = KeyCard(4);
  WriteBytes("K.DAT", std::string(21, 'x'));
  ASSERT_TRUE(OpenDataFile(ui, data, card));
  card.field[1].length = 0;
  BuildIndex(ui, 7, card, data, 1);
  EXPECT_TRUE(ErrorFlagSet(ui));
  EXPECT_FALSE(std::filesystem::exists("IX7X1.INX"));
  ClearErrorFlag(ui);
  File index;
  ASSERT_TRUE(OpenIndex(ui, index, 7, 1));
  int64_t block = 1, candidate = -1;
  int position = 1;
  std::string buffer;
  EXPECT_FALSE(IndexSearch(ui, index, 0, card.recordLength, "x", block, position, buffer, candidate));
  EXPECT_TRUE(ErrorFlagSet(ui));
  EXPECT_EQ(candidate, -1);
}

}  // namespace
