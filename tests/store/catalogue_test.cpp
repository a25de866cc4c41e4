/*
 * Plants, reads, writes and locks a catalogue of 1024-byte card records and compares the outcome
 * with fields, raw bytes or the error flag. A card travels in two parts: its definition in a
 * CardDef and its name in ui.env.cardName under the card's number, so both must be in place before
 * CatalogueWrite. RecordToCard and CardToRecord convert between those parts and a record without a
 * file, and several tests call them alone to pin down offsets and widths. The lock tests use two
 * Catalogue objects to stand for two programs.
 */
#include "store/catalogue.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "errors/errors.h"
#include "support/test_ui.h"
#include "types/card_definition.h"

namespace {

// dir is declared first, so it is built before ui and cat and destroyed after them.
class CatalogueTest : public ::testing::Test {
 protected:
  TempDir dir;
  Ui ui;
  Catalogue cat;
  void SetUp() override { ResetUi(ui); }
  void Open() { ASSERT_TRUE(CatalogueOpen(ui, cat)); }
};

// A blank 1024-byte record with some fields put in at their offsets.
std::string Record(std::initializer_list<std::pair<int, std::string>> parts) {
  std::string rec(kCatalogueRecord, ' ');
  // Replacing as many bytes as are put in keeps the record at 1024. A part that ran past the end
  // would lengthen it instead.
  for (const auto& [offset, bytes] : parts) rec.replace(static_cast<size_t>(offset), bytes.size(), bytes);
  return rec;
}

TEST_F(CatalogueTest, ReadsTheSampleCards) {
  CopyTestData("cards/TOMOSU.FMR");
  Open();
  EXPECT_EQ(CatalogueRecordCount(ui, cat), 2);

  CardDef c;
  ASSERT_TRUE(CatalogueRead(ui, cat, 1, c));
  EXPECT_EQ(U8(ui.env.cardName[1]), "蔵書");
  EXPECT_EQ(c.preserved, "");
  EXPECT_EQ(c.dataFile, "CTBL1.DAT");
  EXPECT_EQ(c.recordLength, 82);
  EXPECT_EQ(c.fieldCount, 4);
  EXPECT_EQ(c.windowRight, 37);
  EXPECT_EQ(c.windowBottom, 10);
  EXPECT_EQ(c.pageCount, 1);
  EXPECT_EQ(c.childCard, 0);
  EXPECT_EQ(c.searchMode, 0);
  struct Expected {
    const char* name;
    int type, length, repeat, position, row, column;
  };
  // The positions follow from lengths and repeats: 1 + 30 = 31, 31 + 2 * 20 = 71, 71 + 4 = 75, and
  // the last field ends at 75 + 8 - 1 = 82, the record length.
  const Expected fields[] = {{"書名", 0, 30, 0, 1, 4, 2},
                             {"著者", 0, 20, 2, 31, 6, 2},
                             {"出版年", 1, 4, 0, 71, 10, 2},
                             {"ﾒﾓ", 9, 8, 0, 75, 0, 0}};
  for (int i = 1; i <= 4; ++i) {
    const FieldDef& f = c.field[i];
    const Expected& e = fields[i - 1];
    SCOPED_TRACE(i);
    EXPECT_EQ(U8(f.name), e.name);
    EXPECT_EQ(f.type, e.type);
    EXPECT_EQ(f.length, e.length);
    // A stored repeat of 0 still means one occurrence, so 0 in the table above is expected as 1.
    EXPECT_EQ(Repeats(f), e.repeat > 1 ? e.repeat : 1);
    EXPECT_EQ(f.position, e.position);
    EXPECT_EQ(f.row, e.row);
    EXPECT_EQ(f.column, e.column);
  }
  EXPECT_EQ(c.field[5].name, "");
  EXPECT_EQ(c.field[5].length, 0);

  CardDef z;
  ASSERT_TRUE(CatalogueRead(ui, cat, 2, z));
  EXPECT_EQ(U8(ui.env.cardName[2]), "在庫");
  EXPECT_EQ(z.preserved, "*");
  EXPECT_EQ(z.dataFile, "ZAIKO/STOCK-2026.DAT");  // joined from both places
  // The two fields end at byte 9 + 5 - 1 = 13. The other 50 bytes of the 63 are the co-process
  // area that coProcess = 1 adds.
  EXPECT_EQ(z.recordLength, 63);
  EXPECT_EQ(z.fieldCount, 2);
  EXPECT_EQ(z.coProcess, 1);
  EXPECT_EQ(z.childCard, 1);
  EXPECT_EQ(z.keyField, 1);
  EXPECT_EQ(z.partnerKeyField, 1);
  EXPECT_EQ(z.searchMode, 1);
  EXPECT_EQ(z.indexField[1], 1);
  EXPECT_EQ(z.indexField[2], 0);
  EXPECT_EQ(U8(z.field[1].name), "品番");
  EXPECT_EQ(z.field[1].length, 8);
  EXPECT_EQ(U8(z.field[2].name), "数量");
  EXPECT_EQ(z.field[2].type, kNumber);
  EXPECT_EQ(z.field[2].length, 5);
  EXPECT_EQ(z.field[2].position, 9);
  EXPECT_TRUE(ui.errorFlag.empty());
}

TEST_F(CatalogueTest, WritesTheSampleCardsBackByteForByte) {
  CopyTestData("cards/TOMOSU.FMR", "original.fmr");
  std::string original = ReadBytes("original.fmr");
  std::filesystem::copy_file("original.fmr", "TOMOSU.FMR");
  Open();
  // Element 0 stays unused so that the card number is the index.
  CardDef cards[3];
  for (int n = 1; n <= 2; ++n) ASSERT_TRUE(CatalogueRead(ui, cat, n, cards[n]));
  CatalogueClose(cat);
  std::filesystem::remove("TOMOSU.FMR");

  // A fresh catalogue written from the definitions alone, card 2 first.
  Open();
  // Card 2 goes into an empty catalogue, so record 1 is first a blank filler that the next write
  // must replace completely. The names are still in ui.env from the reads above.
  ASSERT_TRUE(CatalogueWrite(ui, cat, 2, cards[2]));
  ASSERT_TRUE(CatalogueWrite(ui, cat, 1, cards[1]));
  CatalogueClose(cat);
  EXPECT_EQ(ReadBytes("TOMOSU.FMR"), original);

  // The conversions on their own give the same images.
  for (int n = 1; n <= 2; ++n) {
    std::string image = original.substr(static_cast<size_t>(n - 1) * kCatalogueRecord, kCatalogueRecord);
    CardDef c;
    std::string name;
    RecordToCard(image, c, name);
    EXPECT_EQ(CardToRecord(c, name), image) << "card " << n;
  }
}

TEST_F(CatalogueTest, NumberFieldsRead) {
  // Offset 29 is the 4-byte record length, 33 the 2-byte field count.
  struct Case {
    std::string digits;
    int value;
  };
  const Case cases[] = {
      {"    ", 0},    // blanks read as 0
      {"7   ", 7},    // left-aligned digits
      {"  12", 12},   // blanks are ignored wherever they stand
      {"4096", 4096},
      {"AB12", 0},    // letters stop the number
      {"3X9 ", 3},
      {"\xff\x00\x01\x02", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digits);
    CardDef card;
    std::string name;
    RecordToCard(Record({{29, std::string(c.digits.data(), 4)}, {33, "xy"}}), card, name);
    EXPECT_EQ(card.recordLength, c.value);
    // "xy" holds no digit and reads as 0, whatever stands in the four bytes before it.
    EXPECT_EQ(card.fieldCount, 0);
  }
}

TEST_F(CatalogueTest, NumbersAndNamesWrittenToTheirWidths) {
  CardDef c;
  c.recordLength = 4096;
  c.fieldCount = 7;
  c.pageCount = 12;   // one digit wide: keeps its leading digit
  c.windowRight = 80;
  c.dataFile = "ABCDEFGHIJKL";  // exactly 12: the second place stays blank
  c.field[1] = {"1234567890XYZ", 0, 0, 1, 80, 18, 2, 4};
  std::string rec = CardToRecord(c, SJ("とても長いカードの名前です"));
  EXPECT_EQ(rec.size(), static_cast<size_t>(kCatalogueRecord));
  EXPECT_EQ(rec.substr(29, 4), "4096");
  EXPECT_EQ(rec.substr(33, 2), "7 ");
  EXPECT_EQ(rec.substr(47, 1), "1");
  EXPECT_EQ(rec.substr(41, 2), "80");
  EXPECT_EQ(rec.substr(17, 12), "ABCDEFGHIJKL");
  EXPECT_EQ(rec.substr(48, 8), "        ");
  // The name has 13 double-byte characters, 26 bytes. The 16 bytes of its place hold the first 8
  // of them whole.
  EXPECT_EQ(rec.substr(1, 16), SJ("とても長いカード"));
  EXPECT_EQ(rec.substr(64, 10), "1234567890");
  EXPECT_EQ(rec.substr(704, 2), "80");
  EXPECT_EQ(rec.substr(784, 2), "18");
  // Field 2 on is a free row: all blanks, not zeros.
  EXPECT_EQ(rec.substr(74, 10), std::string(10, ' '));
  // The values of one kind stand side by side, field after field, so field 2 lies one width behind
  // field 1: 464 + 1, 544 + 4 and 944 + 2.
  EXPECT_EQ(rec.substr(465, 1), " ");
  EXPECT_EQ(rec.substr(548, 4), "    ");
  EXPECT_EQ(rec.substr(946, 2), "  ");
  // The card's own zeros are digits.
  EXPECT_EQ(rec.substr(35, 2), "0 ");
  EXPECT_EQ(rec.substr(56, 8), "0 0 0 0 ");
}

TEST_F(CatalogueTest, DataFileNameOfTwentyCharactersSplitsAndJoins) {
  CardDef c;
  c.dataFile = "ZAIKO/STOCK-2026.DAT";
  std::string rec = CardToRecord(c, "");
  // The name is cut purely by count, 12 bytes at offset 17 and the other 8 at 48, and is joined
  // again with nothing between.
  EXPECT_EQ(rec.substr(17, 12), "ZAIKO/STOCK-");
  EXPECT_EQ(rec.substr(48, 8), "2026.DAT");
  CardDef back;
  std::string name;
  RecordToCard(rec, back, name);
  EXPECT_EQ(back.dataFile, "ZAIKO/STOCK-2026.DAT");

  c.dataFile = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";  // more than 20: cut
  RecordToCard(CardToRecord(c, ""), back, name);
  EXPECT_EQ(back.dataFile, "ABCDEFGHIJKLMNOPQRST");
}

TEST_F(CatalogueTest, PreservedByteSurvivesReadAndWrite) {
  CardDef c;
  std::string name;
  RecordToCard(Record({{0, "\x9f"}, {1, "CARD"}}), c, name);
  // Byte 0 is carried through as it is, even when it is not ASCII, so rewriting a card doesn't
  // alter it.
  EXPECT_EQ(c.preserved, "\x9f");
  EXPECT_EQ(CardToRecord(c, name).substr(0, 1), "\x9f");
}

TEST_F(CatalogueTest, CardsExistOnlyUpToTheRecordCount) {
  struct Case {
    size_t length;
    int records;
  };
  // Only whole records count: 2500 bytes are 2 * 1024 = 2048 and a rest of 452, so 2 cards, and
  // 1023 bytes are none.
  for (Case k : {Case{0, 0}, Case{3072, 3}, Case{2500, 2}, Case{1023, 0}}) {
    SCOPED_TRACE(k.length);
    std::string image = CardToRecord(CardDef{}, "X");
    std::string bytes;
    while (bytes.size() < k.length) bytes += image;
    bytes.resize(k.length);
    WriteBytes("TOMOSU.FMR", bytes);
    Catalogue c;
    ASSERT_TRUE(CatalogueOpen(ui, c));
    EXPECT_EQ(CatalogueRecordCount(ui, c), k.records);
    // The record after the last whole one does not read, and leaves the definition alone.
    CardDef def;
    def.dataFile = "KEEP";
    // Cleared here so that the ERR below comes from this read and not from the case before.
    ClearErrorFlag(ui);
    EXPECT_FALSE(CatalogueRead(ui, c, k.records + 1, def));
    EXPECT_EQ(ui.errorFlag, "ERR");
    EXPECT_EQ(def.dataFile, "KEEP");
  }
}

TEST_F(CatalogueTest, CardNumbersOutsideTheCatalogueSetTheFlag) {
  Open();
  CardDef c;
  // CatalogueWrite lengthens the file for a card beyond its end, so a number outside the range
  // must be refused on its own account. Otherwise 1000 would just add blank records.
  for (int n : {0, -1, 46, 1000}) {
    ClearErrorFlag(ui);
    EXPECT_FALSE(CatalogueRead(ui, cat, n, c));
    EXPECT_FALSE(CatalogueWrite(ui, cat, n, c));
    EXPECT_EQ(ui.errorFlag, "ERR");
  }
}

TEST_F(CatalogueTest, ReadOtherLeavesTheCurrentCardAlone) {
  CopyTestData("cards/TOMOSU.FMR");
  Open();
  ui.env.cardName[2] = "OLD";
  CardDef other;
  // Values that differ from the file's: card 2 has 1 in these three places, so 9, 3 and 5 coming
  // back show that they were not filled in.
  other.keyField = 9;
  other.searchMode = 3;
  other.indexField[1] = 5;
  ASSERT_TRUE(CatalogueReadOther(ui, cat, 2, other));
  EXPECT_EQ(other.dataFile, "ZAIKO/STOCK-2026.DAT");
  EXPECT_EQ(other.recordLength, 63);
  EXPECT_EQ(other.childCard, 1);
  EXPECT_EQ(other.keyField, 9);
  EXPECT_EQ(other.searchMode, 3);
  EXPECT_EQ(other.indexField[1], 5);
  EXPECT_EQ(ui.env.cardName[2], "OLD");
}

TEST_F(CatalogueTest, WritingBeyondTheEndLeavesBlankRecordsBetween) {
  Open();
  CardDef c;
  c.dataFile = "CTBL5.DAT";
  ui.env.cardName[5] = "FIVE";
  ASSERT_TRUE(CatalogueWrite(ui, cat, 5, c));
  EXPECT_EQ(CatalogueRecordCount(ui, cat), 5);
  std::string bytes = ReadBytes("TOMOSU.FMR");
  ASSERT_EQ(bytes.size(), 5u * kCatalogueRecord);
  // Records 1 to 4 are filled with blanks, not zero bytes, so a gap reads like a card that was
  // never designed.
  EXPECT_EQ(bytes.substr(0, 4 * kCatalogueRecord), std::string(4 * kCatalogueRecord, ' '));
  CardDef three;
  ASSERT_TRUE(CatalogueRead(ui, cat, 3, three));
  EXPECT_EQ(ui.env.cardName[3], "");
  EXPECT_EQ(three.dataFile, "");
}

TEST_F(CatalogueTest, DamagedRecordReadsWithoutHarm) {
  WriteBytes("TOMOSU.FMR", std::string(kCatalogueRecord, '\xff') + std::string(kCatalogueRecord, '\0'));
  Open();
  for (int n = 1; n <= 2; ++n) {
    CardDef c;
    // Damage is not a read error: bytes that are no digits give 0, and the card still converts
    // back to a record of full size.
    ASSERT_TRUE(CatalogueRead(ui, cat, n, c));
    EXPECT_EQ(c.recordLength, 0);
    EXPECT_EQ(c.fieldCount, 0);
    EXPECT_LE(ui.env.cardName[n].size(), 16u);
    std::string image = CardToRecord(c, ui.env.cardName[n]);
    EXPECT_EQ(image.size(), static_cast<size_t>(kCatalogueRecord));
  }
}

TEST_F(CatalogueTest, LockAllowsOneProgramPerDirectory) {
  // Both objects live in one process, so the lock has to conflict between two descriptors and not
  // just between two processes.
  Catalogue first, second;
  std::string message;
  ASSERT_TRUE(CatalogueLock(first, message)) << message;
  EXPECT_TRUE(std::filesystem::exists("TOMOSU.FMR"));  // created empty
  EXPECT_FALSE(CatalogueLock(second, message));
  EXPECT_NE(message.find("another TOMOSU program or job is using this directory"), std::string::npos) << message;
  EXPECT_FALSE(FileIsOpen(second.file));

  // Opening the locked catalogue for the run keeps the descriptor that holds the lock.
  int fd = first.file.fd;
  ASSERT_TRUE(CatalogueOpen(ui, first));
  EXPECT_EQ(first.file.fd, fd);
  EXPECT_FALSE(CatalogueLock(second, message));

  CatalogueClose(first);
  // Closing the first catalogue gives up its lock, and the one refused twice before now gets it.
  EXPECT_TRUE(CatalogueLock(second, message)) << message;
}

TEST_F(CatalogueTest, LockReportsACatalogueThatCannotBeOpened) {
  std::filesystem::create_directory("TOMOSU.FMR");
  std::string message;
  EXPECT_FALSE(CatalogueLock(cat, message));
  EXPECT_NE(message.find("TOMOSU.FMR"), std::string::npos) << message;

  std::filesystem::remove("TOMOSU.FMR");
  // The link's target lies in a folder that doesn't exist, so the file can be neither opened nor
  // created through it.
  std::filesystem::create_symlink("missing/TOMOSU.FMR", "TOMOSU.FMR");
  EXPECT_FALSE(CatalogueLock(cat, message));
  EXPECT_NE(message.find("cannot open or create"), std::string::npos) << message;
}

}  // namespace
