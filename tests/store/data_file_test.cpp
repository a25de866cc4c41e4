/*
 * Drives a card's data file, a row of fixed-length records addressed by byte positions that start
 * at 1, through opening, reading, writing, deleting and restoring. A CardData holds the open file,
 * its length and one record buffer: ReadRecord fills the buffer and WriteRecord stores it, so the
 * tests read or fill it before they write. A deletion puts 255 over the first byte of the record
 * and keeps the lost byte in a side file ending in .DEL, from which RestoreRecord takes it back if
 * it still fits. The death tests set their process limits in a child process, which leaves the
 * test program itself unlimited.
 */
#include "store/data_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "errors/errors.h"
#include "store/catalogue.h"
#include "support/test_ui.h"

namespace {

std::string Record(int length, char fill, int number) {
  std::string r(static_cast<size_t>(length), fill);
  std::string digits = std::to_string(number);
  // The number overwrites the start, so Record(100, 'n', 4) is "4" and 99 times n, and a record
  // read from the wrong place shows. The length must be at least the number of digits.
  r.replace(0, digits.size(), digits);
  return r;
}

struct DataFileTest : ::testing::Test {
  TempDir dir;
  Ui ui;
  CardData data;
  void SetUp() override { ResetUi(ui); }
  void Open(const CardDef& card) { ASSERT_TRUE(OpenDataFile(ui, data, card)); }
  // data.record can be longer than the card's record, so comparisons take just the first
  // recordLength bytes.
  std::string Buffer() const { return data.record.substr(0, static_cast<size_t>(data.recordLength)); }
};

TEST_F(DataFileTest, PositionsSlotsAndRecordNumbers) {
  WriteBytes("C.DAT", std::string(300, 'x'));
  Open(OneFieldCard("C.DAT", 100));
  EXPECT_EQ(data.length, 300);
  EXPECT_EQ(AppendPosition(data), 301);
  // The record number is (position - 1) / length + 1: 300 / 100 + 1 = 4 for position 301, but 299
  // / 100 + 1 = 3 for position 300, the last byte of record 3.
  EXPECT_EQ(RecordNumber(data, 301), 4);
  EXPECT_EQ(RecordNumber(data, 300), 3);
  EXPECT_EQ(RecordNumber(data, 1), 1);
  data.record.replace(0, 100, Record(100, 'n', 4));
  ASSERT_TRUE(WriteRecord(ui, data, AppendPosition(data)));
  EXPECT_EQ(data.length, 400);
  EXPECT_EQ(AppendPosition(data), 401);
  EXPECT_EQ(ReadBytes("C.DAT"), std::string(300, 'x') + Record(100, 'n', 4));

  CardData one;
  WriteBytes("ONE.DAT", "abcdefg");
  ASSERT_TRUE(OpenDataFile(ui, one, OneFieldCard("ONE.DAT", 1)));
  // With records of one byte, position and record number are the same.
  EXPECT_EQ(RecordNumber(one, 5), 5);
  ASSERT_TRUE(ReadRecord(ui, one, 5));
  EXPECT_EQ(one.record[0], 'e');
  EXPECT_EQ(AppendPosition(one), 8);
}

TEST_F(DataFileTest, OpeningCreatesAMissingFileAlsoInAFolder) {
  // Opening creates the data file itself; the folder is made here beforehand.
  std::filesystem::create_directory("ZAIKO");
  Open(OneFieldCard("ZAIKO/NEW.DAT", 10));
  EXPECT_TRUE(std::filesystem::exists("ZAIKO/NEW.DAT"));
  EXPECT_EQ(data.length, 0);
  EXPECT_EQ(AppendPosition(data), 1);
}

TEST_F(DataFileTest, APartialRecordAtTheEndReadsItsMissingBytesAsBlanks) {
  WriteBytes("C.DAT", std::string(200, 'a') + std::string(50, 'b'));
  Open(OneFieldCard("C.DAT", 100));
  // Filled with z so that bytes left over from before would show in the part the file can't
  // supply.
  data.record.assign(kMaxRecordLength, 'z');
  ASSERT_TRUE(ReadRecord(ui, data, 201));
  EXPECT_EQ(Buffer(), std::string(50, 'b') + std::string(50, ' '));
  // Past the end nothing is delivered: a blank, empty record, never the one read before.
  ASSERT_TRUE(ReadRecord(ui, data, 1));
  ASSERT_TRUE(ReadRecord(ui, data, 1001));
  EXPECT_TRUE(IsEmpty(data));
  // 250 bytes hold two whole records, so the next one goes to 2 * 100 + 1 = 201, over the partial
  // record and not behind it. Reading doesn't pad the file either.
  EXPECT_EQ(AppendPosition(data), 201);
  EXPECT_EQ(ReadBytes("C.DAT"), std::string(200, 'a') + std::string(50, 'b'));
}

TEST_F(DataFileTest, EmptyAndDeletedAreDifferentStates) {
  // Three records of 60 bytes: all blank, the deletion mark with blanks behind it, and a live one.
  // The second must not count as empty although 59 of its bytes are blank.
  WriteBytes("C.DAT", std::string(60, ' ') + "\xff" + std::string(59, ' ') + "x" + std::string(59, ' '));
  Open(OneFieldCard("C.DAT", 60));
  struct Case { int64_t position; bool empty; bool deleted; };
  for (Case c : {Case{1, true, false}, Case{61, false, true}, Case{121, false, false}}) {
    ASSERT_TRUE(ReadRecord(ui, data, c.position));
    EXPECT_EQ(IsEmpty(data), c.empty) << c.position;
    EXPECT_EQ(IsDeleted(data), c.deleted) << c.position;
  }
}

TEST_F(DataFileTest, RepeatedFieldValuesAndTheCoProcessArea) {
  CardDef c;
  c.recordLength = 130;
  c.fieldCount = 2;
  c.coProcess = 1;
  c.field[1] = FieldDef{"A", 0, 0, 1, 10, 1, 2, 4};
  // Field 2 occurs three times from byte 11 in steps of 5, at 11, 16 and 21, and ends at byte 25.
  c.field[2] = FieldDef{"B", 0, 0, 11, 5, 3, 2, 6};
  std::string r = std::string(10, 'a') + "11111" + "22222" + "33333" + std::string(55, '-') + std::string(50, 'c');
  // The buffer is made longer than the 130 bytes of the record, which shows that the co-process
  // area is counted back from the record length and not from the end of the buffer.
  r.resize(kMaxRecordLength, ' ');
  EXPECT_EQ(FieldValue(c, r, 2, 1), "11111");
  EXPECT_EQ(FieldValue(c, r, 2, 2), "22222");
  EXPECT_EQ(FieldValue(c, r, 2, 3), "33333");
  EXPECT_EQ(CoProcessArea(c, r), std::string(50, 'c'));
  // The pointer difference holds because the area is a view into r and not a copy, so r must
  // outlive it.
  EXPECT_EQ(CoProcessArea(c, r).data() - r.data(), 80);  // bytes 81-130

  SetFieldValue(c, r, 2, 2, "xy");
  // A short value is filled up with blanks to its 5 bytes, so nothing of "22222" stays behind it.
  EXPECT_EQ(r.substr(10, 15), "11111xy   33333");
  SetFieldValue(c, r, 2, 3, "toolongvalue");
  // A long value is cut at the field's end, and the byte behind it is untouched.
  EXPECT_EQ(r.substr(20, 6), "toolo-");
  // A double-byte character that does not fit whole is left out, not split.
  SetFieldValue(c, r, 2, 1, SJ("ab漢字"));
  EXPECT_EQ(r.substr(10, 5), "ab" + SJ("漢") + " ");
  c.coProcess = 0;
  EXPECT_TRUE(CoProcessArea(c, r).empty());
}

TEST_F(DataFileTest, FieldAccessNeverLeavesTheRecordWhateverTheDefinitionSays) {
  CardDef c = OneFieldCard("C.DAT", 20);
  c.fieldCount = 3;
  c.field[2] = FieldDef{"P", 0, 0, 15, 10, 1, 2, 6};     // runs past the record length
  c.field[3] = FieldDef{"Q", 0, 0, 5000, 10, 1, 2, 8};   // starts past the buffer
  std::string r(30, 'r');
  // The field claims bytes 15 to 24, but the record ends at 20, which leaves 6 bytes.
  EXPECT_EQ(FieldValue(c, r, 2, 1), "rrrrrr");            // cut at byte 20
  EXPECT_TRUE(FieldValue(c, r, 3, 1).empty());
  EXPECT_TRUE(FieldValue(c, r, 2, 99).empty());
  EXPECT_TRUE(FieldValue(c, r, 41, 1).empty());
  EXPECT_TRUE(FieldValue(c, r, 0, 1).empty());
  SetFieldValue(c, r, 2, 1, "0123456789");
  SetFieldValue(c, r, 3, 1, "0123456789");
  SetFieldValue(c, r, 2, 3, "0123456789");
  // The writes stop at byte 20 as well: 14 bytes before the field, 6 digits, and the 10 bytes
  // behind the record as they were. The writes to field 3 and to the third repeat do nothing.
  EXPECT_EQ(r, std::string(14, 'r') + "012345" + std::string(10, 'r'));
  // Now the definition allows more than the string holds, and the shorter of the two is the limit:
  // bytes 15 and 16 of 16.
  c.recordLength = 4096;
  std::string shortRecord(16, 's');
  EXPECT_EQ(FieldValue(c, shortRecord, 2, 1), "ss");
  SetFieldValue(c, shortRecord, 2, 1, "0123456789");
  EXPECT_EQ(shortRecord, std::string(14, 's') + "01");
}

TEST_F(DataFileTest, UnusableCardsAreRefusedBeforeAnyFileIsTouched) {
  struct Case {
    const char* what;
    void (*spoil)(CardDef&);
  };
  const Case cases[] = {
      {"record length 0", [](CardDef& c) { c.recordLength = 0; }},
      {"record length 4097", [](CardDef& c) { c.recordLength = 4097; }},
      {"field count 0", [](CardDef& c) { c.fieldCount = 0; }},
      {"field count 41", [](CardDef& c) { c.fieldCount = 41; }},
      {"field past the record", [](CardDef& c) { c.field[2].length = 11; }},
      {"repeats past the record", [](CardDef& c) { c.field[2].repeat = 2; }},
      {"position 0", [](CardDef& c) { c.field[1].position = 0; }},
      {"past 4096 bytes", [](CardDef& c) { c.recordLength = 4096; c.field[2].position = 4090; }},
      {"co-process area larger than the record", [](CardDef& c) { c.coProcess = 1; }},
  };
  // The two fields fill the 20 bytes exactly, so one change is enough to overrun: a length of 11
  // ends at byte 21, a second repeat at byte 30, and a co-process area needs 50 bytes more.
  CardDef good = OneFieldCard("BAD.DAT", 20);
  good.fieldCount = 2;
  good.field[1].length = 10;
  good.field[2] = FieldDef{"G", 0, 0, 11, 10, 1, 2, 6};
  EXPECT_TRUE(CardIsUsable(good));
  for (const Case& c : cases) {
    CardDef card = good;
    c.spoil(card);
    EXPECT_FALSE(CardIsUsable(card)) << c.what;
    ClearErrorFlag(ui);
    CardData d;
    EXPECT_FALSE(OpenDataFile(ui, d, card)) << c.what;
    EXPECT_TRUE(ErrorFlagSet(ui)) << c.what;
    // Opening normally creates a missing file, so its absence shows that the card was checked
    // first.
    EXPECT_FALSE(std::filesystem::exists("BAD.DAT")) << c.what;
  }
}

TEST_F(DataFileTest, ReadingNeverChangesTheFileAndWritesAreSeenByLaterReads) {
  // More records than one read-ahead window holds, read forwards and backwards.
  const int n = 3000, length = 100;
  std::string file;
  for (int k = 1; k <= n; ++k) file += Record(length, '.', k);
  WriteBytes("C.DAT", file);
  Open(OneFieldCard("C.DAT", length));
  for (int k = 1; k <= n; ++k) {
    ASSERT_TRUE(ReadRecord(ui, data, (k - 1) * int64_t{length} + 1));
    ASSERT_EQ(Buffer(), Record(length, '.', k)) << k;
  }
  for (int k = n; k >= 1; --k) {
    ASSERT_TRUE(ReadRecord(ui, data, (k - 1) * int64_t{length} + 1));
    ASSERT_EQ(Buffer(), Record(length, '.', k)) << k;
  }
  EXPECT_EQ(ReadBytes("C.DAT"), file);
  // A write drops what was read ahead.
  ASSERT_TRUE(ReadRecord(ui, data, 1));
  data.record.replace(0, length, Record(length, '#', 2));
  // Position 101 is record 2, next to the record just read. The read after this must return the
  // new bytes and not a copy fetched earlier.
  ASSERT_TRUE(WriteRecord(ui, data, 101));
  ASSERT_TRUE(ReadRecord(ui, data, 101));
  EXPECT_EQ(Buffer(), Record(length, '#', 2));
}

TEST_F(DataFileTest, FailedOperationsSetTheFlagAndChangeNothing) {
  WriteBytes("C.DAT", std::string(20, 'a'));
  Open(OneFieldCard("C.DAT", 10));
  data.record.replace(0, 10, "bbbbbbbbbb");
  // Positions start at 1, so 0 and -5 must be refused before anything reaches the file.
  EXPECT_FALSE(WriteRecord(ui, data, 0));
  EXPECT_TRUE(ErrorFlagSet(ui));
  ClearErrorFlag(ui);
  EXPECT_FALSE(DeleteRecord(ui, data, -5));
  EXPECT_TRUE(ErrorFlagSet(ui));
  EXPECT_EQ(ReadBytes("C.DAT"), std::string(20, 'a'));
  // A read that fails leaves a blank record, never the previous one.
  CloseDataFile(data);
  ClearErrorFlag(ui);
  // The buffer still holds the b's from above. A caller that ignored the result would otherwise
  // show or store them as the record asked for.
  EXPECT_FALSE(ReadRecord(ui, data, 1));
  EXPECT_TRUE(ErrorFlagSet(ui));
  EXPECT_TRUE(IsEmpty(data));
}

// The catalogue fixture's card 1 and its data file: record 1 begins with the double-byte
// character 0x8C 0xE1, record 2 is deleted without a kept byte.
struct DeleteRestoreTest : DataFileTest {
  CardDef card;
  std::string original;
  void SetUp() override {
    // The base SetUp comes first because it resets ui, which Open below uses.
    DataFileTest::SetUp();
    CopyTestData("cards/TOMOSU.FMR");
    CopyTestData("cards/CTBL1.DAT");
    std::string image = ReadBytes("TOMOSU.FMR").substr(0, kCatalogueRecord), name;
    RecordToCard(image, card, name);
    // Taken before a test changes the file, as the state that restoring has to reach.
    original = ReadBytes("CTBL1.DAT");
    Open(card);
  }
  void Reopen() {
    // Closing and opening again makes the kept bytes come from the side file, not from memory, as
    // in a later run.
    CloseDataFile(data);
    Open(card);
  }
};

TEST_F(DeleteRestoreTest, RestoringGivesBackTheDoubleByteFirstCharacter) {
  ASSERT_EQ(card.recordLength, 82);
  ASSERT_TRUE(ReadRecord(ui, data, 1));
  ASSERT_EQ(data.record.substr(0, 2), "\x8c\xe1");
  ASSERT_TRUE(DeleteRecord(ui, data, 1));
  EXPECT_TRUE(IsDeleted(data));
  std::string deleted = ReadBytes("CTBL1.DAT");
  EXPECT_EQ(static_cast<unsigned char>(deleted[0]), 255);
  // A deletion changes one byte of the data file. The second byte of the character, 0xE1, stays in
  // place and is later used to check the kept one.
  EXPECT_EQ(deleted.substr(1), original.substr(1));
  EXPECT_TRUE(FileExists(DeletedBytesFileName("CTBL1.DAT")));
  // A later run of the card browser restores it.
  Reopen();
  ASSERT_TRUE(ReadRecord(ui, data, 1));
  ASSERT_TRUE(RestoreRecord(ui, data, 1));
  EXPECT_EQ(ReadBytes("CTBL1.DAT"), original);
  EXPECT_EQ(data.record.substr(0, 2), "\x8c\xe1");
  // The side file goes away with the last byte it kept.
  EXPECT_FALSE(FileExists(DeletedBytesFileName("CTBL1.DAT")));
}

TEST_F(DeleteRestoreTest, WithoutAKeptByteRestoringWritesABlank) {
  // Record 2 starts at 82 + 1 = 83, which is offset 82 in the string below.
  ASSERT_TRUE(ReadRecord(ui, data, 83));
  ASSERT_TRUE(IsDeleted(data));
  ASSERT_TRUE(RestoreRecord(ui, data, 83));
  std::string now = ReadBytes("CTBL1.DAT");
  EXPECT_EQ(now[82], ' ');
  EXPECT_EQ(now.substr(83), original.substr(83));
  // Restoring a live record changes nothing.
  ASSERT_TRUE(ReadRecord(ui, data, 1));
  ASSERT_TRUE(RestoreRecord(ui, data, 1));
  EXPECT_EQ(ReadBytes("CTBL1.DAT").substr(0, 82), original.substr(0, 82));
}

TEST_F(DeleteRestoreTest, AKeptByteThatNoLongerFitsItsRecordIsNotUsed) {
  // Rewritten live after its deletion: the kept byte is dropped.
  ASSERT_TRUE(ReadRecord(ui, data, 1));
  ASSERT_TRUE(DeleteRecord(ui, data, 1));
  data.record.replace(0, 4, "ABCD");
  ASSERT_TRUE(WriteRecord(ui, data, 1));
  EXPECT_FALSE(FileExists(DeletedBytesFileName("CTBL1.DAT")));
  // Marks the record as deleted through a plain write, so no byte is kept for it and restoring
  // gives a blank.
  data.record[0] = '\xff';
  ASSERT_TRUE(WriteRecord(ui, data, 1));
  ASSERT_TRUE(RestoreRecord(ui, data, 1));
  EXPECT_EQ(ReadBytes("CTBL1.DAT").substr(0, 4), " BCD");

  // Changed in its first character while deleted: byte 2 no longer matches.
  ASSERT_TRUE(ReadRecord(ui, data, 247));
  ASSERT_EQ(data.record.substr(0, 2), "Ta");
  ASSERT_TRUE(DeleteRecord(ui, data, 247));
  data.record[1] = 'Z';
  ASSERT_TRUE(WriteRecord(ui, data, 247));
  ASSERT_TRUE(RestoreRecord(ui, data, 247));
  EXPECT_EQ(ReadBytes("CTBL1.DAT").substr(246, 2), " Z");

  // Kept for another record length (the card was redesigned): not used.
  ASSERT_TRUE(ReadRecord(ui, data, 1));
  data.record[0] = 'Q';
  ASSERT_TRUE(WriteRecord(ui, data, 1));
  ASSERT_TRUE(DeleteRecord(ui, data, 1));
  std::string side = ReadBytes(U8(DeletedBytesFileName("CTBL1.DAT")));
  // The first line carries the record length. The entry holds the lost byte, 81 for Q, and the
  // byte behind it, 66 for B, which must still match at restoring.
  EXPECT_EQ(side, "TOMOSU-DEL 82\n1 81 66\n");
  WriteBytes("CTBL1.DAT.DEL", "TOMOSU-DEL 41\n1 81 66\n");
  // The altered side file takes effect only when the data file is opened again.
  Reopen();
  ASSERT_TRUE(ReadRecord(ui, data, 1));
  ASSERT_TRUE(RestoreRecord(ui, data, 1));
  EXPECT_EQ(ReadBytes("CTBL1.DAT")[0], ' ');
}

TEST_F(DeleteRestoreTest, DamagedSideFilesAndDroppingThem) {
  // The first line is valid, so the entries are judged one by one: 999 is no byte, "1 140" lacks
  // its last number, and 255 is the deletion mark itself and can't be a byte that was lost.
  WriteBytes("CTBL1.DAT.DEL", "TOMOSU-DEL 82\n\n1 x\n-3 1 2\n1 999 225\n1 140\n2 255 86\nTOMOSU\n\xff\xfe");
  Reopen();
  EXPECT_TRUE(data.deletedBytes.empty());
  // Several deletions, then dropping (as a purge or erase does) forgets them all.
  for (int64_t p : {1, 247, 329}) {
    ASSERT_TRUE(ReadRecord(ui, data, p));
    ASSERT_TRUE(DeleteRecord(ui, data, p));
  }
  EXPECT_EQ(data.deletedBytes.size(), 3u);
  Reopen();
  EXPECT_EQ(data.deletedBytes.size(), 3u);
  // Dropping clears the list in memory as well as the file. The record stays deleted, and
  // restoring it then gives a blank.
  DropDeletedBytes(ui, data);
  EXPECT_FALSE(FileExists(DeletedBytesFileName("CTBL1.DAT")));
  ASSERT_TRUE(ReadRecord(ui, data, 1));
  ASSERT_TRUE(RestoreRecord(ui, data, 1));
  EXPECT_EQ(ReadBytes("CTBL1.DAT")[0], ' ');
}

TEST_F(DeleteRestoreTest, DeletingTwiceKeepsTheFirstByteAndRestoresEveryRecord) {
  const int64_t positions[] = {1, 247, 329};  // records 1, 4, 5
  for (int64_t p : positions) {
    ASSERT_TRUE(ReadRecord(ui, data, p));
    ASSERT_TRUE(DeleteRecord(ui, data, p));
    // At the second call the first byte is already 255. Keeping that one would overwrite the real
    // byte and make the record impossible to restore.
    ASSERT_TRUE(DeleteRecord(ui, data, p));
  }
  Reopen();
  for (int64_t p : positions) {
    ASSERT_TRUE(ReadRecord(ui, data, p));
    ASSERT_TRUE(RestoreRecord(ui, data, p));
  }
  std::string now = ReadBytes("CTBL1.DAT");
  // The whole file is compared, so record 2, deleted from the start and not restored here, must
  // have stayed as it was.
  EXPECT_EQ(now, original);
}

// ---- Under damage: a name that is not the card's own, a full disk in the middle of a
// record, a huge side file, an index that cannot be written.

TEST(DataFileSafety, ACardNeverWorksOnTheSystemsFilesOrOutsideItsDirectory) {
  TempDir dir;
  std::filesystem::create_directory("cards");
  // Working one folder down keeps "../X.DAT" inside the temporary directory, where the check below
  // can look for it.
  std::filesystem::current_path("cards");
  CopyTestData("cards/TOMOSU.FMR");
  const std::string catalogue = ReadBytes("TOMOSU.FMR");
  // The names cover the catalogue, the table in lower case, an index, a side file, and paths that
  // lead out of the directory.
  for (const char* name : {"TOMOSU.FMR", "tomosu.tbl", "IX1X1.INX", "CTBL1.DAT.DEL", "../X.DAT", "/X.DAT"}) {
    SCOPED_TRACE(name);
    Ui ui;
    ResetUi(ui);
    CardData data;
    EXPECT_FALSE(OpenDataFile(ui, data, OneFieldCard(name, 134)));
    EXPECT_TRUE(ErrorFlagSet(ui));
    EXPECT_FALSE(FileIsOpen(data.file));
  }
  EXPECT_EQ(ReadBytes("TOMOSU.FMR"), catalogue);
  EXPECT_FALSE(std::filesystem::exists("TOMOSU.TBL") || std::filesystem::exists("IX1X1.INX") || std::filesystem::exists("../X.DAT"));
  std::filesystem::current_path("..");
}

// Registers one record of 134 bytes behind one already there, with room for only 200 bytes.
[[noreturn]] void AppendOnAFullDisk() {
  // Without this the signal would end the process at the size limit; ignored, it lets the write
  // fail with an error that the code has to handle.
  signal(SIGXFSZ, SIG_IGN);
  Ui ui;
  ResetUi(ui);
  CardData data;
  if (!OpenDataFile(ui, data, OneFieldCard("CTBL1.DAT", 134))) std::exit(100);
  // Two records need 268 bytes, so 66 bytes of the second fit before the write fails, which is the
  // half record that must not remain.
  rlimit limit{200, 200};
  setrlimit(RLIMIT_FSIZE, &limit);
  data.record.replace(0, 134, std::string(134, 'b'));
  WriteRecord(ui, data, AppendPosition(data));  // the disk-full message ends the program
  std::exit(101);
}

TEST(DataFileSafetyDeathTest, ARecordThatDoesNotFitIsCutOffAgain) {
  TempDir dir;
  WriteBytes("CTBL1.DAT", std::string(134, 'a'));
  // Codes 100 and 101 mean that opening failed or that the write returned to its caller, so just a
  // lower code or an end by signal passes.
  EXPECT_EXIT(AppendOnAFullDisk(), [](int status) { return !WIFEXITED(status) || WEXITSTATUS(status) < 100; },
              "");
  EXPECT_EQ(ReadBytes("CTBL1.DAT"), std::string(134, 'a'));
}

[[noreturn]] void OpenWithAHugeSideFile() {
  // The limit of 512 MiB is set before the open, so loading the whole 3 GiB side file would fail.
  rlimit limit{512 << 20, 512 << 20};
  setrlimit(RLIMIT_AS, &limit);
  Ui ui;
  ResetUi(ui);
  CardData data;
  const bool open = OpenDataFile(ui, data, OneFieldCard("CTBL1.DAT", 10));
  std::exit(open && data.deletedBytes.size() == 1 && data.deletedBytes[0].byte == 140 ? 0 : 1);
}

TEST(DataFileSafetyDeathTest, AHugeSideFileIsReadOnlyAsFarAsItsRecordsGo) {
  // AddressSanitizer reserves a huge address space of its own and can't run under such a limit.
  SKIP_UNDER_ADDRESS_SANITIZER();
  TempDir dir;
  WriteBytes("CTBL1.DAT", std::string(30, 'a'));
  // The entry fits its record: the length is 10, and 97 is the letter a that stands in its second
  // byte. It must survive the zeros added behind it.
  WriteBytes("CTBL1.DAT.DEL", "TOMOSU-DEL 10\n2 140 97\n");
  {
    File f;
    ASSERT_EQ(FileOpen(f, "CTBL1.DAT.DEL", OpenMode::ReadWrite), kOk);
    ASSERT_EQ(FileTruncate(f, int64_t{3} << 30), kOk);  // 3 GiB, sparse
  }
  EXPECT_EXIT(OpenWithAHugeSideFile(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
