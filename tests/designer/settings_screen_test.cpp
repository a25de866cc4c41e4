// The settings screen and the steps that set the data file name, co-process flag, child card
// and key fields: what each key leads to and what stays in the definition.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "designer/designer.h"
#include "store/catalogue.h"
#include "store/environment_table.h"
#include "support/test_ui.h"

namespace {

// Card n of the sample cards (1 蔵書: four fields, the fourth hidden; 2 在庫), loaded, with
// the keys that follow.
std::unique_ptr<Designer> Loaded(int n, const std::string& keys) {
  CopyTestData("cards/TOMOSU.FMR");
  CopyTestData("cards/TOMOSU.TBL");
  auto d = std::make_unique<Designer>();
  ResetUi(d->ui, keys);
  d->ui.designer = true;
  ReadEnvironment(d->ui);
  EXPECT_TRUE(CatalogueOpen(d->ui, d->catalogue));
  LoadDefinition(*d, n);
  return d;
}

TEST(SettingsPanel, ShowsTheCardsSettingsBesideTheFieldTableTitles) {
  TempDir dir;
  auto d = Loaded(2, "");
  EXPECT_EQ(RowPart(d->ui, 3, 31, 12), "実カード設定");
  EXPECT_EQ(Row(d->ui, 4), " カード名    :在庫");
  EXPECT_EQ(Row(d->ui, 5), " ファィル名  :ZAIKO/STOCK-2026.DAT");
  EXPECT_EQ(Row(d->ui, 6), " 子カード　  :蔵書");
  EXPECT_EQ(RowPart(d->ui, 7, 2, 16), "キー項目番号: 1 ");
  EXPECT_EQ(RowPart(d->ui, 8, 2, 16), "相手キー項目: 1 ");
  EXPECT_EQ(RowPart(d->ui, 9, 2, 16), "ｺﾌﾟﾛｾｽ 有無 : 1 ");
  EXPECT_EQ(RowPart(d->ui, 10, 2, 17), "レコード長  : 63 ");
  EXPECT_EQ(RowPart(d->ui, 11, 2, 16), "項目数      : 2 ");
  // "桁" at column 69 writes over the second half of "行”".
  EXPECT_EQ(RowPart(d->ui, 8, 30, 45), "番号 項目名    型    長さ 反復 位置 行 桁  頁");

  // A shorter value leaves nothing of a longer one; a child card beyond 45 has no name.
  d->ui.env.cardName[2] = "AB";
  d->def.dataFile = "X";
  d->def.childCard = 46;
  d->def.recordLength = 7;
  DrawSettingsPanel(*d);
  EXPECT_EQ(Row(d->ui, 4), " カード名    :AB");
  EXPECT_EQ(Row(d->ui, 5), " ファィル名  :X");
  EXPECT_EQ(Row(d->ui, 6), " 子カード　  :");
  EXPECT_EQ(RowPart(d->ui, 10, 2, 22), "レコード長  : 7       ");
}

TEST(EditDataFileName, OffersTheDefaultAndRefusesABlankName) {
  struct Case {
    int card;
    const char* keys;
    DesignStep step;
    const char* dataFile;
    int beeps;
  } cases[] = {
      {7, "{RETURN}", DesignStep::FieldTable, "CTBL7.DAT", 0},
      {7, "{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{RETURN}{↓}", DesignStep::FieldTable, "CTBL7.DAT", 1},
      {7, "{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}   {DOWN}{RETURN}", DesignStep::FieldTable, "CTBL7.DAT", 1},
      {1, "{DEL}{DEL}{DEL}{DEL}X{RETURN}", DesignStep::FieldTable, "X1.DAT", 0},
      {1, "ABC{↑}", DesignStep::Menu, "CTBL1.DAT", 0},
      {1, "ABC{UP}", DesignStep::Menu, "CTBL1.DAT", 0},
      {1, "ABC{ESC}", DesignStep::Menu, "CTBL1.DAT", 0},
      {1, "{F1}{RETURN}", DesignStep::FieldTable, "CTBL1.DAT", 1},
  };
  for (const Case& c : cases) {
    TempDir dir;
    auto d = Loaded(c.card, c.keys);
    EXPECT_EQ(EditDataFileName(*d), c.step) << c.keys;
    EXPECT_EQ(d->def.dataFile, c.dataFile) << c.keys;
    EXPECT_EQ(d->ui.console.beeps, c.beeps) << c.keys;
  }
}

TEST(EditDataFileName, HelpRedrawsTheSettingsScreen) {
  TempDir dir;
  WriteBytes("TOMOSU.HLP", std::string(24 * 740, 'h'));
  auto d = Loaded(1, "{HELP}x{RETURN}");
  EXPECT_EQ(EditDataFileName(*d), DesignStep::FieldTable);
  // The help page covered the right half of the window: its column titles are back.
  EXPECT_EQ(RowPart(d->ui, 8, 61, 4), "位置") << ScreenDump(d->ui);
  EXPECT_EQ(Row(d->ui, 9).find('h'), std::string::npos) << ScreenDump(d->ui);
}

TEST(EditCoProcessFlag, TakesTheDigitOrGoesBackToTheFieldTable) {
  struct Case {
    const char* keys;
    DesignStep step;
    int flag;
    int beeps;
  } cases[] = {
      {"1{RETURN}", DesignStep::ChildCard, 1, 0},
      {"7{↓}", DesignStep::ChildCard, 7, 0},
      {"1{ESC}", DesignStep::FieldTable, 0, 0},
      {"{↑}", DesignStep::FieldTable, 0, 0},
      {"{F3}{DOWN}", DesignStep::ChildCard, 0, 1},
  };
  for (const Case& c : cases) {
    TempDir dir;
    auto d = Loaded(1, c.keys);
    EXPECT_EQ(EditCoProcessFlag(*d), c.step) << c.keys;
    EXPECT_EQ(d->def.coProcess, c.flag) << c.keys;
    EXPECT_EQ(d->ui.console.beeps, c.beeps) << c.keys;
  }
}

TEST(EditChildCard, ZeroSkipsTheKeyQuestions) {
  struct Case {
    const char* keys;
    DesignStep step;
    int child;
  } cases[] = {
      {"{RETURN}", DesignStep::Layout, 0},
      {"2{RETURN}", DesignStep::KeyFields, 2},
      {"46{↓}", DesignStep::KeyFields, 46},  // taken as typed
      {"2{ESC}", DesignStep::CoProcessFlag, 0},
      {"{HELP}x2{RETURN}", DesignStep::KeyFields, 2},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteBytes("TOMOSU.HLP", std::string(24 * 740, ' '));
    auto d = Loaded(1, c.keys);
    EXPECT_EQ(EditChildCard(*d), c.step) << c.keys;
    EXPECT_EQ(d->def.childCard, c.child) << c.keys;
    EXPECT_EQ(d->def.keyField, 0) << c.keys;
  }
}

TEST(EditChildCard, ListsTheCardSlots) {
  TempDir dir;
  auto d = Loaded(1, "");
  EXPECT_EXIT(EditChildCard(*d), testing::ExitedWithCode(3), " 2 在庫[^\n]*\n.*検索時に同時に参照したいカード番号:");
}

TEST(EditKeyFields, RefusesFieldsThatCannotBeKeys) {
  struct Case {
    const char* keys;
    DesignStep step;
    int key, partner, beeps;
  } cases[] = {
      // Field 0, a number above the field count and the hidden field 4 beep; 2 is taken.
      {"0{RETURN}5{RETURN}4{RETURN}2{RETURN}3{RETURN}", DesignStep::Layout, 2, 3, 3},
      {"1{DOWN}{RETURN}", DesignStep::Layout, 1, 0, 0},
      {"{ESC}", DesignStep::ChildCard, 0, 0, 0},
      {"1{RETURN}9{↑}{↑}", DesignStep::ChildCard, 1, 0, 0},
      {"1{RETURN}{F2}{RETURN}", DesignStep::Layout, 1, 0, 1},
      // HELP (the page takes a key) asks the same question again.
      {"{HELP}x2{RETURN}{HELP}x3{RETURN}", DesignStep::Layout, 2, 3, 0},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteBytes("TOMOSU.HLP", std::string(24 * 740, ' '));
    auto d = Loaded(1, c.keys);
    EXPECT_EQ(EditKeyFields(*d), c.step) << c.keys;
    EXPECT_EQ(d->def.keyField, c.key) << c.keys;
    EXPECT_EQ(d->def.partnerKeyField, c.partner) << c.keys;
    EXPECT_EQ(d->ui.console.beeps, c.beeps) << c.keys;
  }
}

}  // namespace
