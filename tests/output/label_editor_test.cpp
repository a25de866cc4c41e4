// The label format editor driven by scripted keys on the sample card 蔵書 (four fields,
// 著者 repeated twice) and the sample TOMOSU.SFM. What it leaves in the file and in memory
// tells what was decided; screens in the middle of a run are read from death tests whose
// keys run out there.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "catalogue/tomosu_state.h"
#include "output/labels.h"
#include "store/catalogue.h"
#include "support/test_ui.h"

namespace {

constexpr const char* kLayoutKeys = "{RET}{RET}{RET}{RET}{RET}{RET}{RET}{RET}";

std::string Record(const std::string& file, int n) {
  return ReadBytes(file).substr(static_cast<size_t>(n - 1) * kLabelRecord, kLabelRecord);
}

struct LabelEditorTest : ::testing::Test {
  TempDir dir;
  std::unique_ptr<Tomosu> t = std::make_unique<Tomosu>();
  LabelFormatState& s = t->output.labelFormat;

  void SetUp() override {
    CopyTestData("cards/TOMOSU.FMR");
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  }

  void Run(const std::string& keys) {
    ResetUi(t->ui, keys);
    t->ui.env.cardName[1] = SJ("蔵書");
    ASSERT_TRUE(CatalogueOpen(t->ui, t->catalogue));
    ASSERT_TRUE(CatalogueRead(t->ui, t->catalogue, 1, t->current));
    LabelFormatEditor(t->ui, t->catalogue, t->current, t->data, t->output.labelFormat, 1);
  }
  int Beeps() const { return t->ui.console.beeps; }
};

TEST_F(LabelEditorTest, FormatTypedInFullIsSavedByF1) {
  Run(std::string("{RET}ADDR{RET}1{RET}1{RET}5{RET}20{RET}2{RET}3{RET}1{RET}2{RET}HEAD{RET}") +
      "1{RET}{RET}1{RET}2{RET}{RET}1{RET}{RET}{RET}" + "3{RET}2{RET}{F1}");
  ASSERT_TRUE(std::filesystem::exists("TOMOSU.SFM"));
  LabelFormat f = DecodeLabelFormat(Record("TOMOSU.SFM", 1));
  EXPECT_EQ(f.name, "ADDR");
  EXPECT_EQ(f.header, "HEAD");
  const int layout[] = {0, 1, 1, 5, 20, 2, 3, 1, 2};
  for (int k = 1; k <= 8; ++k) EXPECT_EQ(f.layout[k], layout[k]) << k;
  EXPECT_EQ(f.item[1].field, 1);
  EXPECT_EQ(f.item[1].lineFeed, 1);
  EXPECT_EQ(f.item[1].split, 2);
  EXPECT_EQ(f.item[1].blankLine, 1);
  EXPECT_EQ(f.item[2].field, 3);
  EXPECT_EQ(f.item[2].indent, 2);
  EXPECT_EQ(f.item[3].field, 0);
  // The editor ends on a cleared screen; printing takes the saved format without a read.
  EXPECT_EQ(ScreenDump(t->ui), std::string(24, '\n'));
  EXPECT_EQ(s.loadedRecord, 1);
}

TEST_F(LabelEditorTest, DigitChoosesTheFormatNumberThatStaysCurrent) {
  CopyTestData("cards/TOMOSU.SFM");
  Run("5NEW{F1}");
  EXPECT_EQ(s.number, 5);
  EXPECT_EQ(DecodeLabelFormat(Record("TOMOSU.SFM", 6)).name, "NEW");
  // The next run starts at that number: RETURN keeps it and loads it again.
  Run("{RET}{F1}");
  EXPECT_EQ(s.number, 5);
  EXPECT_EQ(s.format.name, "NEW");
}

TEST_F(LabelEditorTest, EscapeLosesWhatWasNotDecided) {
  CopyTestData("cards/TOMOSU.SFM");
  const std::string sample = ReadBytes("TOMOSU.SFM");
  for (const char* keys : {"{RET}CHANGED{ESC}", "{RET}CHANGED{↑}{↑}", "{ESC}"}) {
    Run(keys);
    EXPECT_EQ(ReadBytes("TOMOSU.SFM"), sample) << keys;
    EXPECT_EQ(s.loadedRecord, 0) << "printing must read the saved format again";
  }
}

TEST_F(LabelEditorTest, ScreenShowsTheLoadedFormat) {
  CopyTestData("cards/TOMOSU.SFM");
  // Each pattern is the whole row as the user sees it.
  struct Case {
    const char* keys;
    const char* row;
  } cases[] = {
      {"", " 書式番号\\(0～9\\):0   書式名:宛名ラベル\n"},
      {"", "カード: 1 蔵書\n"},
      {"", "f2\\.参考書式書き込み　f3\\.参考書式読み込み"},
      {"", " 用紙上端空白      :  1      1  書名       0    1   2    0    1    0\n"},
      {"", " ラベルサイズ（縦）:  5      3  出版年     0    0   0    0    0    4   年\n"},
      {"{RET}", "ESC:中断 f1\\.決定\n"},  // the hint is wiped
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(Run(c.keys), ::testing::ExitedWithCode(3), c.row) << c.keys;
  }
}

TEST_F(LabelEditorTest, HelpTopicsOfTheFieldsAndTheItems) {
  CopyTestData("cards/TOMOSU.SFM");
  const std::string toItems = std::string("{RET}{RET}") + kLayoutKeys + "{RET}";
  EXPECT_EXIT(Run("{HELP}"), ::testing::ExitedWithCode(3), "ラベル書式\n");
  EXPECT_EXIT(Run("{RET}{RET}{HELP}"), ::testing::ExitedWithCode(3), "ラベル書式\n");
  EXPECT_EXIT(Run(toItems + "{RET}{HELP}"), ::testing::ExitedWithCode(3), "ラベル書式の項目");
  // After the help page the form and the field list are back.
  EXPECT_EXIT(Run(toItems + "{HELP}x"), ::testing::ExitedWithCode(3), "出版年 +0 +0 +0 +0 +0 +4 +年\n");
}

TEST_F(LabelEditorTest, ItemValuesOutOfRangeAreAskedAgain) {
  Run(std::string("{RET}{RET}") + kLayoutKeys + "{RET}" +
      "41{RET}3{RET}{RET}{RET}{RET}4{RET}3{RET}2{RET}1{RET}{RET}年{RET}" +
      "{↑}X{F1}");  // ↑ on item 2's field number goes to item 1's unit
  EXPECT_EQ(Beeps(), 3);
  LabelItem item = DecodeLabelFormat(Record("TOMOSU.SFM", 1)).item[1];
  EXPECT_EQ(item.field, 3);
  EXPECT_EQ(item.brackets, 3);
  EXPECT_EQ(item.blankLine, 1);
  EXPECT_EQ(U8(item.unit), "X年");
}

TEST_F(LabelEditorTest, TooWideForThePrinterIsRefused) {
  CopyTestData("cards/TOMOSU.SFM");
  const std::string sample = ReadBytes("TOMOSU.SFM");
  // Four labels of 20 with gaps of 2 after a left blank of 1 need 87 columns.
  const std::string across4 = "{RET}{RET}{RET}{RET}{RET}{RET}{RET}{DEL}4{RET}{RET}";
  EXPECT_EXIT(Run(across4 + "{RET}"), ::testing::ExitedWithCode(3), "横幅がプリンタサイズを超えました");
  // After the message editing is back at the horizontal gap.
  EXPECT_EXIT(Run(across4 + "{RET}x{DEL}9"), ::testing::ExitedWithCode(3), "ラベル間空白（横）: 9 ");
  Run(across4 + "{F1}x{ESC}");
  EXPECT_EQ(Beeps(), 1);
  EXPECT_EQ(ReadBytes("TOMOSU.SFM"), sample);
  // With a wider printer the same format goes through.
  t->ui.env.printerWidth = 136;
  ResetUi(t->ui, across4 + "{F1}");
  t->ui.env.printerWidth = 136;
  LabelFormatEditor(t->ui, t->catalogue, t->current, t->data, t->output.labelFormat, 1);
  EXPECT_EQ(DecodeLabelFormat(Record("TOMOSU.SFM", 1)).layout[kLabelsAcross], 4);
}

TEST_F(LabelEditorTest, LabelsPastTheTwentiethLineAreRefused) {
  CopyTestData("cards/TOMOSU.SFM");
  const std::string sample = ReadBytes("TOMOSU.SFM");
  // A label height of 21 is refused at once and the height is asked again.
  EXPECT_EXIT(Run("{RET}{RET}{RET}{RET}{DEL}21{RET}"), ::testing::ExitedWithCode(3),
              "書式の縦サイズを印字行数が上回りました");
  Run("{RET}{RET}{RET}{RET}{DEL}21{RET}x{DEL}{DEL}7{F1}");
  EXPECT_EQ(Beeps(), 1);
  EXPECT_EQ(DecodeLabelFormat(Record("TOMOSU.SFM", 1)).layout[kLabelHeight], 7);
  WriteBytes("TOMOSU.SFM", sample);

  // Item 1 wraps over lines 1-3 and then feeds 19 lines: item 2 would land on line 22,
  // though the sum of the items' lines (2 + 1) is within the height of 5.
  const std::string toItems = std::string("{RET}{RET}") + kLayoutKeys + "{RET}";
  EXPECT_EXIT(Run(toItems + "{RET}{RET}{DEL}19{F1}"), ::testing::ExitedWithCode(3),
              "書式の縦サイズを印字行数が上回りました");
  Run(toItems + "{RET}{RET}{DEL}19{F1}x{ESC}");
  EXPECT_EQ(Beeps(), 1);
  EXPECT_EQ(ReadBytes("TOMOSU.SFM"), sample);
  // The plain line check: item 2 feeds 9 lines, 2 + 9 is more than the height of 5; it
  // is refused without a beep.
  Run(toItems + kLayoutKeys + "{RET}{RET}{DEL}9{F1}x{ESC}");
  EXPECT_EQ(Beeps(), 0);
  EXPECT_EQ(ReadBytes("TOMOSU.SFM"), sample);
}

TEST_F(LabelEditorTest, ReferenceFileFromTheFormatNumber) {
  CopyTestData("cards/SYOSHIKI.SAV");
  // F3 reads it, editing goes on at the name, F1 saves it as the card's format 0.
  Run("{F3}{RET}{F1}");
  EXPECT_EQ(Record("TOMOSU.SFM", 1), ReadBytes("SYOSHIKI.SAV"));
  // F2 writes the format in memory; ESC at the prompt starts the format number over.
  std::filesystem::remove("SYOSHIKI.SAV");
  Run("{F2}{ESC}{F2}{RET}{ESC}");
  EXPECT_EQ(ReadBytes("SYOSHIKI.SAV"), Record("TOMOSU.SFM", 1));
  // A reference too short is refused: the format number is asked again.
  WriteBytes("SHORT.SAV", "x");
  Run("{F3}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}SHORT.SAV{RET}{ESC}");
  EXPECT_EQ(Beeps(), 1);
  EXPECT_EQ(U8(s.format.name), "在庫札");
}

TEST_F(LabelEditorTest, AFormatFileThatCannotBeWrittenIsSaid) {
  std::filesystem::create_directory("TOMOSU.SFM");
  EXPECT_EXIT(Run("{RET}NAME{F1}"), ::testing::ExitedWithCode(3), "書式ファイルに書き込めませんでした");
  Run("{RET}NAME{F1}x{ESC}");
  EXPECT_EQ(Beeps(), 1);
}

}  // namespace
