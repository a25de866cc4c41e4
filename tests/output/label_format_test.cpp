// Label format storage: the 558-byte record against the sample TOMOSU.SFM and SYOSHIKI.SAV,
// the place of each card's formats in the file, the reference file and damaged files.
#include "store/label_format.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>

#include "catalogue/tomosu_state.h"
#include "output/label_reference.h"
#include "support/test_ui.h"

namespace {

// Records count from 1, so record 14 starts at byte 13 * 558 = 7254. A file that ends inside the
// record gives a shorter string, and one that ends before its start makes substr throw.
std::string Record(const std::string& file, int n) {
  return ReadBytes(file).substr(static_cast<size_t>(n - 1) * kLabelRecord, kLabelRecord);
}

// The prompt offers SYOSHIKI.SAV; these keys put another name in its place.
std::string NameKeys(const std::string& name) {
  std::string keys;
  // One {DEL} for each of the 12 characters of SYOSHIKI.SAV; with fewer, the rest of the offered
  // name would stay next to the new one.
  for (int i = 0; i < 12; ++i) keys += "{DEL}";
  return keys + name + "{RET}";
}

// s and ui are references into *t, so t has to be declared before them: members are initialised in
// the order of declaration.
struct LabelFormatTest : ::testing::Test {
  TempDir dir;
  std::unique_ptr<Tomosu> t = std::make_unique<Tomosu>();
  LabelFormatState& s = t->output.labelFormat;
  Ui& ui = t->ui;
  void SetUp() override { ResetUi(ui); }
};

TEST_F(LabelFormatTest, SampleFormatsDecodeAsWritten) {
  CopyTestData("cards/TOMOSU.SFM");
  ASSERT_TRUE(LoadLabelFormat(ui, s, 1, 0));
  const LabelFormat& f = s.format;
  EXPECT_EQ(U8(f.name), "宛名ラベル");
  EXPECT_EQ(U8(f.header), "テスト");
  // Element 0 only fills the place of the unused index; the layout values count from 1.
  const int layout[] = {0, 1, 1, 5, 20, 2, 3, 1, 2};
  for (int k = 1; k <= 8; ++k) EXPECT_EQ(f.layout[k], layout[k]) << k;
  // One row per item, its seven columns in the order of kItemNumbers, whose member pointers let
  // the loop below read them by number. Items count from 1 and rows from 0, hence n - 1.
  const int items[][7] = {{1, 0, 1, 2, 0, 1, 0}, {2, 2, 1, 0, 0, 0, 10}, {3, 0, 0, 0, 0, 0, 4}};
  const char* units[] = {"", "様", "年"};
  for (int n = 1; n <= 3; ++n) {
    for (int c = 0; c < 7; ++c) EXPECT_EQ(f.item[n].*kItemNumbers[c], items[n - 1][c]) << n << "/" << c;
    EXPECT_EQ(U8(f.item[n].unit), units[n - 1]);
  }
  // Field number 0 ends the list of items, so the sample has three.
  EXPECT_EQ(f.item[4].field, 0);

  // Each card has ten records in a row: format 3 of card 2 is record (2 - 1) * 10 + 3 + 1 = 14.
  ASSERT_TRUE(LoadLabelFormat(ui, s, 2, 3));
  EXPECT_EQ(U8(s.format.name), "在庫札");
  EXPECT_EQ(s.format.layout[kLabelWidth], 30);
  EXPECT_EQ(s.format.header, "");
  EXPECT_EQ(U8(s.format.item[2].unit), "個");
  // Only two bytes of item 10's unit fit before the header.
  EXPECT_EQ(s.format.item[10].unit, "AB");

  // The blank records and those past the end are empty formats.
  for (int n : {1, 5, 9}) {
    // The 1 in the list stands for format number 0, so numbers 0, 5 and 9 of card 2 are loaded. An
    // empty format is a success, and it must replace the one loaded before.
    ASSERT_TRUE(LoadLabelFormat(ui, s, 2, n == 1 ? 0 : n));
    EXPECT_EQ(s.format.name, "");
    EXPECT_EQ(s.format.layout[kLabelWidth], 0);
  }
}

TEST_F(LabelFormatTest, SavingWhatWasReadGivesTheSameBytes) {
  CopyTestData("cards/TOMOSU.FMR");  // not used: only to show other files stay as they are
  CopyTestData("cards/TOMOSU.SFM");
  const std::string sample = ReadBytes("TOMOSU.SFM");
  for (auto [card, number] : {std::pair{1, 0}, std::pair{2, 3}}) {
    ASSERT_TRUE(LoadLabelFormat(ui, s, card, number));
    ASSERT_TRUE(SaveLabelFormat(ui, s, card, number));
  }
  EXPECT_EQ(ReadBytes("TOMOSU.SFM"), sample);

  // Written afresh, by a program that has read nothing yet, the records are the same too.
  std::filesystem::rename("TOMOSU.SFM", "SAMPLE.SFM");
  // The third value is the record's place in the file, (card - 1) * 10 + number + 1.
  for (auto [card, number, n] : {std::tuple{1, 0, 1}, std::tuple{2, 3, 14}}) {
    // A new state for each record carries over nothing from an earlier load, so the bytes compared
    // come from the decoded format alone.
    LabelFormatState fresh;
    fresh.format = DecodeLabelFormat(Record("SAMPLE.SFM", n));
    ASSERT_TRUE(SaveLabelFormat(ui, fresh, card, number));
    EXPECT_EQ(Record("TOMOSU.SFM", n), Record("SAMPLE.SFM", n)) << n;
  }
}

TEST_F(LabelFormatTest, LastFormatOfTheLastCardGrowsTheFile) {
  s.format.name = "LAST";
  ASSERT_TRUE(SaveLabelFormat(ui, s, 45, 9));
  // 45 cards * 10 formats * 558 bytes; the last record starts 558 bytes earlier, at 250542, and
  // its name follows two fixed bytes.
  EXPECT_EQ(std::filesystem::file_size("TOMOSU.SFM"), 251100u);
  EXPECT_EQ(ReadBytes("TOMOSU.SFM").substr(250542, 6), "\x81\xA6LAST");
  // Records 1, 295 and 449 lie in the stretch that the save had to fill, and must read as empty
  // formats.
  for (auto [card, number] : {std::pair{1, 0}, std::pair{30, 4}, std::pair{45, 8}}) {
    ASSERT_TRUE(LoadLabelFormat(ui, s, card, number));
    EXPECT_EQ(s.format.name, "");
  }
  ASSERT_TRUE(LoadLabelFormat(ui, s, 45, 9));
  EXPECT_EQ(s.format.name, "LAST");
  // Card and format numbers outside the file's ranges are never written.
  EXPECT_FALSE(SaveLabelFormat(ui, s, 46, 0));
  // By the place rule, number 10 of card 1 would be record 11, which is format 0 of card 2.
  EXPECT_FALSE(SaveLabelFormat(ui, s, 1, 10));
  EXPECT_EQ(std::filesystem::file_size("TOMOSU.SFM"), 251100u);
}

TEST_F(LabelFormatTest, ValuesAreCutToTheirFields) {
  LabelFormat f;
  f.name = SJ("あいうえおかきくけこ");       // 20 bytes: whole
  f.header = std::string(75, 'H');           // cut to 70
  f.layout[kLabelWidth] = 123;               // its first two digits
  f.layout[kTopBlank] = 5;
  f.item[10].unit = "ABCDEF";
  f.item[9].unit = SJ("個");
  std::string record(kLabelRecord, '\0');
  EncodeLabelFormat(f, record);
  // The name takes bytes 2 to 21 and the two-byte layout values follow: the first at 22, the
  // fourth, the width, at 28. Short numbers are left-aligned and filled with a blank.
  EXPECT_EQ(record.substr(22, 2), "5 ");
  EXPECT_EQ(record.substr(28, 2), "12");
  // Item 9's unit has six bytes from 230; item 10's has just 236 and 237, as the header starts at
  // 238.
  EXPECT_EQ(record.substr(230, 8), SJ("個") + "    AB");
  LabelFormat back = DecodeLabelFormat(record);
  EXPECT_EQ(back.name, f.name);
  EXPECT_EQ(back.header, std::string(70, 'H'));
  EXPECT_EQ(back.layout[kLabelWidth], 12);
  EXPECT_EQ(back.item[10].unit, "AB");

  f.name = SJ("あいうえおかきくけこさ");  // 22 bytes
  EncodeLabelFormat(f, record);
  EXPECT_EQ(DecodeLabelFormat(record).name, SJ("あいうえおかきくけこ"));
}

TEST_F(LabelFormatTest, DecodingTakesAnyBytes) {
  for (const std::string& bytes : {std::string(), std::string(100, '\xFF'), std::string(558, '9'),
                                   std::string("\x81\xA6") + std::string(40, '-')}) {
    LabelFormat f = DecodeLabelFormat(bytes);
    // A field of two bytes cannot hold more than 99; abs lets negative values through as well.
    for (int k = 1; k <= 8; ++k) EXPECT_LE(std::abs(f.layout[k]), 99);
  }
}

TEST_F(LabelFormatTest, DamagedFormatFilesGiveEmptyFormats) {
  CopyTestData("cards/TOMOSU.SFM");
  // Cut inside record 14: a record that is not whole is absent.
  std::filesystem::resize_file("TOMOSU.SFM", 13 * kLabelRecord + 300);
  EXPECT_TRUE(LoadLabelFormat(ui, s, 2, 3));
  EXPECT_EQ(s.format.name, "");

  std::filesystem::remove("TOMOSU.SFM");
  // A directory under the file's name makes both reading and writing fail.
  std::filesystem::create_directory("TOMOSU.SFM");
  // The name is set first to show that a failed load empties the format in memory.
  s.format.name = "KEPT?";
  EXPECT_FALSE(LoadLabelFormat(ui, s, 1, 0));
  EXPECT_EQ(ui.errorFlag, "ERR");
  EXPECT_EQ(s.format.name, "");
  EXPECT_FALSE(SaveLabelFormat(ui, s, 1, 0));
  EXPECT_EQ(ui.errorFlag, "ERR");
}

TEST_F(LabelFormatTest, ReferenceFileTakesTheFormatOverByteForByte) {
  CopyTestData("cards/SYOSHIKI.SAV");
  // Both dialogues take their keys from this one script: {RET} accepts the offered name for
  // reading, the rest names the copy to write.
  ResetUi(ui, "{RET}" + NameKeys("COPY.SAV"));
  ReadReference(t->ui, t->output.labelFormat);
  EXPECT_EQ(ui.lastKey, "");
  EXPECT_EQ(U8(s.format.name), "在庫札");
  WriteReference(t->ui, t->catalogue, t->data, t->output.labelFormat);
  EXPECT_EQ(ui.lastKey, "");
  EXPECT_EQ(ReadBytes("COPY.SAV"), ReadBytes("SYOSHIKI.SAV"));
}

TEST_F(LabelFormatTest, ReferenceDialogueEndsByItsKeys) {
  // The first write takes {ESC}, the second {HELP}, and the read takes {F4} and then {ESC}.
  ResetUi(ui, "{ESC}{HELP}{F4}{ESC}");
  WriteReference(t->ui, t->catalogue, t->data, t->output.labelFormat);
  EXPECT_EQ(ui.lastKey, "ESC");
  WriteReference(t->ui, t->catalogue, t->data, t->output.labelFormat);
  EXPECT_EQ(ui.lastKey, "HELP");
  ReadReference(t->ui, t->output.labelFormat);  // F4 asks again
  EXPECT_EQ(ui.lastKey, "ESC");
  EXPECT_FALSE(std::filesystem::exists("SYOSHIKI.SAV"));
}

TEST_F(LabelFormatTest, UnusableReferenceFilesAreRefusedWithABeep) {
  WriteBytes("SHORT.SAV", std::string(kLabelRecord - 1, ' '));
  std::filesystem::create_directory("DIR.SAV");
  CopyTestData("cards/TOMOSU.FMR");
  CopyTestData("cards/TOMOSU.TBL");
  CopyTestData("cards/CTBL1.DAT");
  ui.env.cardName[1] = SJ("蔵書");
  ASSERT_TRUE(CatalogueOpen(ui, t->catalogue));
  const std::string fmr = ReadBytes("TOMOSU.FMR"), data = ReadBytes("CTBL1.DAT");
  s.format.name = "MINE";
  struct Case {
    bool write;
    const char* name;
  } cases[] = {{false, "SHORT.SAV"}, {false, "NONE.SAV"}, {false, "DIR.SAV"},   {true, "DIR.SAV"},
               {true, "tomosu.fmr"}, {true, "TOMOSU.TBL"}, {true, "ctbl1.dat"}, {true, "IX1X1.INX"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A file the system lives on is named in a message that waits for a key.
    ResetUi(ui, NameKeys(c.name) + (c.write && std::string(c.name) != "DIR.SAV" ? "x" : ""));
    ui.env.cardName[1] = SJ("蔵書");
    c.write ? WriteReference(t->ui, t->catalogue, t->data, t->output.labelFormat) : ReadReference(t->ui,
                             t->output.labelFormat);
    EXPECT_EQ(ui.lastKey, "ERR");
    EXPECT_EQ(ui.console.beeps, 1);
    // Unlike a failed LoadLabelFormat, a refused reference leaves the format in memory as it was.
    EXPECT_EQ(s.format.name, "MINE");
  }
  EXPECT_FALSE(std::filesystem::exists("NONE.SAV"));
  EXPECT_FALSE(std::filesystem::exists("IX1X1.INX"));
  EXPECT_EQ(ReadBytes("TOMOSU.FMR"), fmr);
  EXPECT_EQ(ReadBytes("CTBL1.DAT"), data);
}

}  // namespace
