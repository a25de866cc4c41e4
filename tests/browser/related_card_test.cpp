// The related card lookup on a small parent card and its child card of two pages: which
// child records are shown for each key, in both directions and on both pages, and what
// becomes of child cards, key fields and data files that cannot be looked up.
#include "browser/related_card.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "browser/card_browser.h"
#include "browser/small_cards.h"
#include "catalogue/tomosu_state.h"
#include "platform/sjis.h"
#include "store/environment_table.h"
#include "toolkit/keys.h"
#include "types/environment.h"

namespace {

constexpr int kParent = 1;
constexpr int kChild = 2;
constexpr int kChildLength = 9;

// Parent 読書: 書名 (8 bytes, the key) and 備考. Child 本 on two pages: ID and KEY (the
// partner key) on page 1, P2 on page 2.
CardDef ParentCard() {
  CardDef c = SmallCard("PARENT.DAT", {PlacedField("書名", 1, 8, 4), PlacedField("備考", 9, 4, 6)});
  c.childCard = kChild;
  c.keyField = 1;
  c.partnerKeyField = 2;
  return c;
}

CardDef ChildCard() {
  return SmallCard("CHILD.DAT",
                   {PlacedField("ID", 1, 3, 4), PlacedField("KEY", 4, 4, 6), PlacedField("P2", 8, 2, 4, 2)});
}

struct RelatedCardTest : SmallCardsTest {
  void SetUp() override {
    MakeCards(ParentCard(), ChildCard());
    WriteBytes("PARENT.DAT", Records({" AA     memo", "ZZ      memo", "        blnk"}, 12));
    std::string child = Records({"c1 AA  x1", "c2 BB  x2", "c3   AAx3", "", "c5 AA  x5", "c6 aa  x6", "c7 ＡＡx7",
                                 "c8 AA  x8", "c9     x9"},
                                kChildLength);
    child[4 * kChildLength] = '\xFF';  // record 5 deleted
    WriteBytes("CHILD.DAT", child);
  }

  void MakeCards(const CardDef& parent, const CardDef& child) {
    std::filesystem::remove("TOMOSU.FMR");
    AddCard(kParent, parent, "読書");
    AddCard(kChild, child, "本");
  }

  // The lookup from parent record `shown`; afterwards the ID of the child record shown last.
  std::string Lookup(const std::string& keys, int64_t shown = 1, const std::vector<std::string>& waiting = {}) {
    Open(kParent, keys, waiting, shown);
    RelatedCardLookup(t->ui, t->catalogue, t->current, t->data, t->browser, t->other);
    EXPECT_TRUE(KeysAllUsed()) << keys;
    return U8(Trim(FieldValue(t->other, t->data.previous, 1, 1)));
  }
};

TEST_F(RelatedCardTest, MatchesAreShownInBothDirectionsAndOnEveryPage) {
  struct Case {
    const char* keys;
    const char* shown;
    int beeps;
  } cases[] = {
      // The key " AA" matches c1, c3 ("  AA") and c8; not c6 (aa), c7 (ＡＡ), nor the deleted c5.
      {"{ESC}", "c1", 0},
      {"{RET}{ESC}", "c1", 0},  // page 2 of the same record
      {"{RET}{RET}{ESC}", "c3", 0},
      {"{RET}{RET}{RET}{RET}{ESC}", "c8", 0},
      {"{↓}{↓}{ESC}", "c3", 0},
      {"{DOWN}{ESC}", "c3", 0},
      {"{DOWN}{DOWN}{↑}{ESC}", "c3", 0},
      // ↑ on page 2 goes back to the previous match, on page 1.
      {"{RET}{RET}{RET}{↑}{ESC}", "c1", 0},
      {"{DOWN}{RET}{UP}{ESC}", "c1", 0},
      // Back past the first record beeps and the scan turns forward again.
      {"{↑}{ESC}", "c1", 1},
      {"{UP}{ESC}", "c1", 1},
      {"{DOWN}{↑}{↑}{RET}{RET}{ESC}", "c3", 1},
      {"{F5}{ESC}", "c1", 1},
      {"x{ESC}", "c1", 0},  // a character goes on like RETURN: page 2
      // The end of the child file beeps and returns to the parent.
      {"{DOWN}{DOWN}{DOWN}", "", 1},
  };
  for (const Case& c : cases) {
    const std::string shown = Lookup(c.keys);
    if (*c.shown) {
      EXPECT_EQ(shown, c.shown) << c.keys;
    }
    EXPECT_EQ(t->ui.console.beeps, c.beeps) << c.keys;
  }
}

TEST_F(RelatedCardTest, TheChildWindowShowsEachPageOfTheRecord) {
  Lookup("{ESC}");
  const std::string page1 = AwaitedScreen();
  EXPECT_NE(page1.find("ID:c1"), std::string::npos) << page1;
  EXPECT_NE(page1.find("KEY:AA"), std::string::npos) << page1;
  EXPECT_NE(page1.find(" 1/2"), std::string::npos) << page1;
  EXPECT_NE(page1.find("本"), std::string::npos) << page1;
  EXPECT_NE(AwaitedRow(24).find("RET:検索続行 ESC.親に戻る"), std::string::npos) << page1;
  Lookup("{RET}{ESC}");
  const std::string page2 = AwaitedScreen();
  EXPECT_NE(page2.find("P2:x1"), std::string::npos) << page2;
  EXPECT_EQ(page2.find("ID:"), std::string::npos) << page2;
  EXPECT_NE(page2.find(" 2/2"), std::string::npos) << page2;
  // The scan's progress: direction and record number on row 24.
  Lookup("{RET}{RET}{ESC}");
  EXPECT_EQ(AwaitedRow(24).substr(0, 11), "正方向 3");
  Lookup("{DOWN}{DOWN}{↑}{ESC}");
  EXPECT_EQ(AwaitedRow(24).substr(0, 11), "逆方向 3");
}

TEST_F(RelatedCardTest, BlankKeysDeletedRecordsAndEscDuringTheScan) {
  EXPECT_EQ(Lookup("{ESC}", 3), "c9");  // a blank key matches blank partner keys only
  Lookup("", 2);                        // no match: the end of the file
  EXPECT_EQ(t->ui.console.beeps, 1);
  t->browser.showDeleted = 1;
  Lookup("{DOWN}{DOWN}{ESC}");
  EXPECT_EQ(t->data.previous.substr(0, kChildLength), "\xFF" "5 AA  x5");
  t->browser.showDeleted = 0;
  Lookup("", 1, {rawkey::kEsc});  // ESC before the first match: back without a beep
  EXPECT_EQ(t->ui.console.beeps, 0);
}

TEST_F(RelatedCardTest, AChildRecordCutShortAtTheEndOfTheFileIsReadAsBlanks) {
  WriteBytes("CHILD.DAT", ReadBytes("CHILD.DAT") + "c10AA");
  EXPECT_EQ(Lookup("{DOWN}{DOWN}{DOWN}{ESC}"), "c10");
  Lookup("{DOWN}{DOWN}{DOWN}{DOWN}");
  EXPECT_EQ(t->ui.console.beeps, 1);
}

TEST_F(RelatedCardTest, ACardThatIsItsOwnChildLooksUpItsOwnRecords) {
  CardDef parent = ParentCard();
  parent.childCard = kParent;
  parent.partnerKeyField = 1;
  MakeCards(parent, ChildCard());
  EXPECT_EQ(Lookup("{ESC}"), "AA");
  Lookup("{RET}");  // one match only: RETURN goes on to the end
  EXPECT_EQ(t->ui.console.beeps, 1);
}

TEST_F(RelatedCardTest, ChildCardsAndKeyFieldsThatCannotBeLookedUpAreRefusedWithAMessage) {
  const char* const noChild = "子カードが見つかりません";
  const char* const broken = "子ファイルは破棄されています。";
  const char* const badKey = "キー項目番号が正しくありません";
  const char* const badPartner = "相手キー項目が正しくありません";
  struct Case {
    const char* what;
    std::function<void(CardDef& parent, CardDef& child)> change;
    const char* message;
  } cases[] = {
      {"no child", [](CardDef& p, CardDef&) { p.childCard = 0; }, noChild},
      {"child 46", [](CardDef& p, CardDef&) { p.childCard = 46; }, noChild},
      {"child 999", [](CardDef& p, CardDef&) { p.childCard = 999; }, noChild},
      {"child without a name", [](CardDef& p, CardDef&) { p.childCard = 3; }, noChild},
      {"child past the catalogue", [](CardDef& p, CardDef&) { p.childCard = 7; }, noChild},
      {"no data file", [](CardDef&, CardDef& c) { c.dataFile = ""; }, broken},
      {"field outside the record", [](CardDef&, CardDef& c) { c.field[3].position = 9; }, broken},
      {"data file that cannot be made", [](CardDef&, CardDef& c) { c.dataFile = "NODIR/C.DAT"; }, broken},
      {"key field 0", [](CardDef& p, CardDef&) { p.keyField = 0; }, badKey},
      {"key field past the count", [](CardDef& p, CardDef&) { p.keyField = 3; }, badKey},
      {"key field 41", [](CardDef& p, CardDef&) { p.keyField = 41; }, badKey},
      {"hidden key field", [](CardDef& p, CardDef&) { p.field[1].type = kHidden; }, badKey},
      {"key field of length 0", [](CardDef& p, CardDef&) { p.field[1].length = 0; }, badKey},
      {"partner 0", [](CardDef& p, CardDef&) { p.partnerKeyField = 0; }, badPartner},
      {"partner past the count", [](CardDef& p, CardDef&) { p.partnerKeyField = 4; }, badPartner},
      {"hidden partner", [](CardDef&, CardDef& c) { c.field[2].type = kHidden; }, badPartner},
      {"partner of length 0", [](CardDef&, CardDef& c) { c.field[2].length = 0; }, badPartner},
  };
  for (const Case& c : cases) {
    CardDef parent = ParentCard(), child = ChildCard();
    c.change(parent, child);
    MakeCards(parent, child);
    names[7] = SJ("幽霊");  // a name without a catalogue record
    Lookup("{RET}");
    EXPECT_NE(AwaitedScreen().find(c.message), std::string::npos) << c.what << "\n" << AwaitedScreen();
    names.erase(7);
  }
  EXPECT_FALSE(std::filesystem::exists("NODIR"));
}

// Through the card browser: F3 on a shown record, and the record shown again afterwards.
TEST_F(RelatedCardTest, F3OnAShownRecordOpensTheLookupAndComesBackToTheRecord) {
  EXPECT_EXIT(
      {
        Open(kParent, "{RET}{F3}");
        CloseDataFile(t->data);
        CardBrowser(t->ui, t->catalogue, t->current, t->other, t->data, t->browser, t->constraint, t->entry,
                    t->output);
      },
      ::testing::ExitedWithCode(3), "ID:c1");
  EXPECT_EXIT(
      {
        Open(kParent, "{RET}{F3}{ESC}");
        CloseDataFile(t->data);
        CardBrowser(t->ui, t->catalogue, t->current, t->other, t->data, t->browser, t->constraint, t->entry,
                    t->output);
      },
      ::testing::ExitedWithCode(3), "f3.関連.*RET:検索続行:");
  Open(kParent, "{RET}{F3}{RET}{RET}{ESC}{RET}{ESC}{ESC}");
  CloseDataFile(t->data);
  CardBrowser(t->ui, t->catalogue, t->current, t->other, t->data, t->browser, t->constraint, t->entry,
              t->output);
  EXPECT_TRUE(KeysAllUsed());
  // RETURN after the lookup went on to the parent's record 2.
  EXPECT_EQ(U8(Trim(FieldValue(t->current, t->data.previous, 1, 1))), "ZZ");
}

}  // namespace

namespace {

// The demo directory's reading log looks up the books of the same author in 蔵書: one entry
// has two of them, so the lookup pages both ways.
TEST(DemoRelatedCard, TheReadingLogFindsEveryBookOfItsAuthor) {
  TempDir dir;
  const std::string mkdemo = std::string(TOMOSU_BIN_DIR) + "/mkdemo";
  if (access(mkdemo.c_str(), X_OK) != 0) GTEST_SKIP() << "mkdemo is not built";
  ASSERT_EQ(std::system(("'" + mkdemo + "' demo >/dev/null").c_str()), 0);
  std::filesystem::current_path("demo");
  auto t = std::make_unique<Tomosu>();
  struct Case {
    const char* keys;
    const char* shown;  // 書名 of the book shown last
  } cases[] = {
      {"{ESC}", "吾輩は猫である"},
      {"{RET}{ESC}", "坊っちゃん"},
      {"{RET}{↑}{ESC}", "吾輩は猫である"},
  };
  for (const Case& c : cases) {
    ResetUi(t->ui, c.keys);
    ReadEnvironment(t->ui);
    t->catalogue = Catalogue{};
    ASSERT_TRUE(CatalogueOpen(t->ui, t->catalogue));
    t->ui.env.currentCard = 4;
    ASSERT_TRUE(CatalogueRead(t->ui, t->catalogue, 4, t->current));
    ASSERT_EQ(U8(t->ui.env.cardName[4]), "読書記録");
    ASSERT_TRUE(OpenDataFile(t->ui, t->data, t->current));
    ReadRecord(t->ui, t->data, 1);  // 坊っちゃん, 夏目漱石
    RelatedCardLookup(t->ui, t->catalogue, t->current, t->data, t->browser, t->other);
    EXPECT_EQ(U8(Trim(FieldValue(t->other, t->data.previous, 1, 1))), c.shown) << c.keys;
  }
  std::filesystem::current_path(dir.path);  // so that the directory can be removed
}

}  // namespace
