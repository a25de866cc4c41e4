/*
 * Checks how the designer gives a card's fields their places, window and page count, and how the
 * confirmation then saves or drops the result. NewDesigner turns a list of field sizes into a
 * designer with queued keys; AutoLayout or ConfirmLayout runs on it, and the tests read the
 * definition, the screen rows and TOMOSU.FMR. Where a test compares next with the number of keys,
 * the key list must match the prompts exactly: a missing key ends the process, a spare one is left
 * over.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "designer/designer.h"
#include "store/catalogue.h"
#include "support/test_ui.h"

namespace {

struct FieldIn {
  int title;   // bytes of the field's name
  int length;
  int repeat;
  // 9 makes the field hidden, which keeps it out of the layout.
  int type = 0;
};

// All zeros stand for a field that got no place.
struct Place {
  int row, column, page;
};

std::vector<FieldIn> Same(int n, FieldIn f) { return std::vector<FieldIn>(static_cast<size_t>(n), f); }

// n fields of width 21 three to a row from row 4 of page 1.
std::vector<Place> ThreeAcross(int n) {
  std::vector<Place> out;
  // Width 21 is a 10-byte name, its colon and 10 bytes of value; two blanks more make the step of
  // 23. Field 30 (i = 29) comes to row 4 + 2 * 9 = 22, column 2 + 23 * 2 = 48, the last place on
  // the page.
  for (int i = 0; i < n; ++i) out.push_back({4 + 2 * (i / 3), 2 + 23 * (i % 3), 1});
  return out;
}

std::vector<Place> Then(std::vector<Place> a, const std::vector<Place>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Filled up with '_' to the exact byte count, since the name's width moves everything after it:
// TitleOf(1, 10) is "N1________".
std::string TitleOf(int i, int bytes) {
  std::string name = "N" + std::to_string(i);
  name.resize(static_cast<size_t>(bytes), '_');
  return name;
}

std::unique_ptr<Designer> NewDesigner(const std::string& keys, const std::vector<FieldIn>& fields) {
  auto d = std::make_unique<Designer>();
  ResetUi(d->ui, keys);
  d->ui.designer = true;
  d->card = 1;
  d->ui.env.cardName[1] = SJ("住所録");
  for (size_t i = 0; i < fields.size(); ++i) {
    // Fields count from 1 in the definition, from 0 in the list.
    FieldDef& f = d->def.field[i + 1];
    f.name = TitleOf(static_cast<int>(i + 1), fields[i].title);
    f.length = fields[i].length;
    f.repeat = fields[i].repeat;
    f.type = fields[i].type;
  }
  // Must follow the loop: the record length the later tests start from, such as 31 * 10 = 310, is
  // there once this has run.
  CompactFieldTable(*d);
  return d;
}

struct LayoutCase {
  const char* what;
  std::vector<FieldIn> fields;
  const char* keys;  // answers to the page-break prompt
  bool completed;
  // May be shorter than the list of fields; the rest then go unchecked.
  std::vector<Place> places;  // of fields 1, 2, ...
  int right, bottom, pages;   // 0 when the layout was cancelled
};

TEST(AutoLayoutTest, LaysOutTheExamples) {
  TempDir dir;
  const LayoutCase cases[] = {
      {"one field", {{4, 20, 0}}, "", true, {{4, 2, 1}}, 27, 4, 1},
      {"the third field grows the window, the block of the second pushes it down",
       {{4, 20, 0}, {4, 12, 3}, {4, 40, 0}}, "", true, {{4, 2, 1}, {4, 29, 1}, {9, 2, 1}}, 47, 9, 1},
      {"two fields of width 25", Same(2, {4, 20, 0}), "", true, {{4, 2, 1}, {6, 2, 1}}, 27, 6, 1},
      {"a wide field that fits the full window", {{8, 70, 0}}, "", true, {{4, 2, 1}}, 76, 5, 1},
      {"length 79 starts at column 1 without growing the window",
       {{4, 79, 0}, {4, 20, 0}, {4, 20, 0}}, "", true, {{4, 1, 1}, {7, 2, 1}, {9, 2, 1}}, 76, 9, 1},
      {"length 80 likewise", {{4, 80, 1}}, "", true, {{4, 1, 1}}, 76, 5, 1},
      {"thirty fields fill the full window", Same(30, {10, 10, 0}), "", true, ThreeAcross(30), 69,
       22, 1},
      {"a second page", Same(31, {10, 10, 0}), "{RETURN}", true,
       Then(ThreeAcross(30), {{4, 2, 2}}), 80, 22, 2},
      {"help at the page break asks again", Same(31, {10, 10, 0}), "{HELP}{F5}{RETURN}", true,
       Then(ThreeAcross(30), {{4, 2, 2}}), 80, 22, 2},
      {"ESC at the page break cancels", Same(31, {10, 10, 0}), "{ESC}", false,
       Then(ThreeAcross(30), {{0, 0, 0}}), 0, 0, 0},
      {"hidden fields get no place", {{4, 20, 0, 9}, {4, 20, 0}, {4, 5, 0, 9}}, "", true,
       {{0, 0, 0}, {4, 2, 1}, {0, 0, 0}}, 27, 4, 1},
      {"nine pages at most", Same(40, {4, 80, 18}),
       "{RETURN}{RETURN}{RETURN}{RETURN}{RETURN}{RETURN}{RETURN}{RETURN}", true,
       {{4, 1, 1}, {4, 1, 2}, {4, 1, 3}, {4, 1, 4}, {4, 1, 5}, {4, 1, 6}, {4, 1, 7}, {4, 1, 8},
        {4, 1, 9}, {0, 0, 0}, {0, 0, 0}},
       80, 22, 9},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto d = NewDesigner(c.keys, c.fields);
    int lastPage = 0;
    EXPECT_EQ(AutoLayout(*d, lastPage), c.completed);
    // The nine-page case lists 11 places for 40 fields, enough to show that fields 10 and 11 get
    // none once page 9 is taken.
    for (size_t i = 0; i < c.places.size(); ++i) {
      SCOPED_TRACE("field " + std::to_string(i + 1));
      const FieldDef& f = d->def.field[i + 1];
      EXPECT_EQ(f.row, c.places[i].row);
      EXPECT_EQ(f.column, c.places[i].column);
      EXPECT_EQ(f.page, c.places[i].page);
    }
    // A cancel leaves these three at 0 but does not take back places already given: in the ESC
    // case fields 1 to 30 keep theirs and field 31 has none.
    EXPECT_EQ(d->def.windowRight, c.right);
    EXPECT_EQ(d->def.windowBottom, c.bottom);
    EXPECT_EQ(d->def.pageCount, c.pages);
    if (c.completed) {
      EXPECT_EQ(lastPage, c.pages);
    }
    // Shows that the prompt came as often as expected. Nine pages take eight RETURNs, one for each
    // break between two pages; after the ninth there is no further question.
    EXPECT_EQ(d->ui.console.keys.next, d->ui.console.keys.keys.size());
  }
}

TEST(AutoLayoutTest, PageBreakAsksBeforeTheSecondPage) {
  TempDir dir;
  auto d = NewDesigner("{F5}{ESC}", Same(31, {10, 10, 0}));
  int lastPage = 0;
  EXPECT_FALSE(AutoLayout(*d, lastPage));
  EXPECT_EQ(d->ui.console.beeps, 1);
  // AwaitedRowText gives the row as it stood while a key was awaited. Row, below, reads the screen
  // after the call, when the prompt is gone.
  EXPECT_NE(AwaitedRowText(d->ui.console, 24).find("頁に収まりません。改頁します。(ESC):"),
            std::string::npos);
  // The page that did not hold the field is on the screen while the user decides.
  EXPECT_NE(AwaitedRowText(d->ui.console, 4).find("N1________:"), std::string::npos);
  EXPECT_EQ(Row(d->ui, 24), "");
}

TEST(AutoLayoutTest, RepeatZeroBecomesOneWhenPlaced) {
  TempDir dir;
  auto d = NewDesigner("", {{4, 20, 0, 9}, {4, 20, 0}, {4, 20, 1}});
  int lastPage = 0;
  EXPECT_TRUE(AutoLayout(*d, lastPage));
  // Hidden, so never placed, and its 0 stays.
  EXPECT_EQ(d->def.field[1].repeat, 0);
  EXPECT_EQ(d->def.field[2].repeat, 1);
  EXPECT_EQ(d->def.field[3].repeat, 1);
}

TEST(AutoLayoutTest, DamagedDefinitionStaysOnTheScreen) {
  TempDir dir;
  // Lengths, repeat counts, rows and columns of 99 in every field, names of odd bytes.
  std::string image(kCatalogueRecord, '9');
  // 400 bytes are ten for each of the 40 names, with values from 0x81 to 0xF8, so none is ASCII.
  for (int i = 0; i < 400; ++i) image[64 + i] = static_cast<char>(0x81 + i % 120);
  // One byte for each field: left at '9' it would make the field hidden, and there would be
  // nothing to lay out.
  for (int i = 0; i < 40; ++i) image[464 + i] = '0';
  CardDef card;
  std::string name;
  RecordToCard(image, card, name);
  for (int repeat : {99, 19, 0}) {
    SCOPED_TRACE(repeat);
    auto d = NewDesigner("{RETURN}{RETURN}{RETURN}{RETURN}{RETURN}{RETURN}{RETURN}{RETURN}", {});
    // Put in after NewDesigner, so CompactFieldTable has not tidied the damaged values before
    // AutoLayout meets them.
    d->def = card;
    for (int i = 1; i <= 40; ++i) d->def.field[i].repeat = repeat;
    int lastPage = 0;
    EXPECT_TRUE(AutoLayout(*d, lastPage));
    EXPECT_GE(d->def.pageCount, 1);
    EXPECT_LE(d->def.pageCount, 9);
    for (int i = 1; i <= 40; ++i) {
      const FieldDef& f = d->def.field[i];
      // Row 22 and column 80 are the furthest a field may start, whatever its length or repeat
      // count.
      EXPECT_LE(f.row, 22);
      EXPECT_LE(f.column, 80);
    }
  }
}

// The confirmation saves into a catalogue of its own directory.
std::unique_ptr<Designer> DesignerWithCatalogue(const std::string& keys,
                                                const std::vector<FieldIn>& fields) {
  auto d = NewDesigner(keys, fields);
  // Opening creates TOMOSU.FMR empty in the current directory, so the caller needs its TempDir
  // first, and a size of 0 later means that nothing was saved.
  EXPECT_TRUE(CatalogueOpen(d->ui, d->catalogue));
  return d;
}

int64_t CatalogueBytes() { return static_cast<int64_t>(ReadBytes("TOMOSU.FMR").size()); }

TEST(ConfirmLayoutTest, KeysAtTheConfirmation) {
  struct KeyCase {
    const char* keys;
    DesignStep step;
  };
  // N goes on and saves just as y does; ↑ and ESC are the ways back. F5, {UP} and {TAB} decide
  // nothing: the prompt waits on for the key after them.
  const KeyCase cases[] = {
      {"N", DesignStep::Done},          {"y", DesignStep::Done},
      {"{RETURN}", DesignStep::Done},   {"{↓}", DesignStep::Done},
      {"{↑}", DesignStep::Menu},        {"{ESC}", DesignStep::Menu},
      {"{F5}{RETURN}", DesignStep::Done}, {"{UP}{TAB}{ESC}", DesignStep::Menu},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.keys);
    TempDir dir;
    auto d = DesignerWithCatalogue(c.keys, {{4, 20, 0}});
    EXPECT_EQ(ConfirmLayout(*d), c.step);
    // Card 1 is the first record, so one save makes the file exactly one record long.
    EXPECT_EQ(CatalogueBytes(), c.step == DesignStep::Done ? kCatalogueRecord : 0);
    EXPECT_EQ(d->ui.console.keys.next, d->ui.console.keys.keys.size());
  }
}

TEST(ConfirmLayoutTest, ShowsTheCardAndSavesItsLayout) {
  TempDir dir;
  // RETURN accepts the page break that field 31 causes, N answers the confirmation.
  auto d = DesignerWithCatalogue("{RETURN}N", Same(31, {10, 10, 0}));
  d->def.coProcess = 1;
  d->def.dataFile = "CTBL1.DAT";
  ASSERT_EQ(d->def.recordLength, 31 * 10);
  EXPECT_EQ(ConfirmLayout(*d), DesignStep::Done);
  // The card screen as the card browser draws page 2 of 2.
  EXPECT_NE(AwaitedRowText(d->ui.console, 2).find("住所録"), std::string::npos);
  EXPECT_NE(AwaitedRowText(d->ui.console, 2).find(" 2/2"), std::string::npos);
  EXPECT_NE(AwaitedRowText(d->ui.console, 4).find("N31_______:"), std::string::npos);
  EXPECT_NE(AwaitedRowText(d->ui.console, 24).find("自動レイアウト確認:"), std::string::npos);

  CardDef saved;
  std::string name;
  RecordToCard(ReadBytes("TOMOSU.FMR"), saved, name);
  EXPECT_EQ(U8(name), "住所録");
  // With coProcess set the saved record is 50 bytes longer than the fields: 310 becomes 360.
  EXPECT_EQ(saved.recordLength, 31 * 10 + 50);
  EXPECT_EQ(saved.pageCount, 2);
  EXPECT_EQ(saved.windowRight, 80);
  EXPECT_EQ(saved.windowBottom, 22);
  EXPECT_EQ(saved.field[31].row, 4);
  EXPECT_EQ(saved.field[31].column, 2);
  EXPECT_EQ(saved.field[31].page, 2);
  // Field 30 is the last on page 1, field 31 the first on page 2, so the break is checked from
  // both sides.
  EXPECT_EQ(saved.field[30].row, 22);
  EXPECT_EQ(saved.field[30].column, 48);
}

TEST(ConfirmLayoutTest, CancelAtThePageBreakSavesNothing) {
  TempDir dir;
  auto d = DesignerWithCatalogue("{ESC}", Same(31, {10, 10, 0}));
  EXPECT_EQ(ConfirmLayout(*d), DesignStep::Menu);
  EXPECT_EQ(CatalogueBytes(), 0);
  // Back on the settings screen, with nothing of the card's layout left around it.
  EXPECT_EQ(Row(d->ui, 22), "");
  EXPECT_NE(ScreenDump(d->ui).find("実カード設定"), std::string::npos);
}

TEST(ConfirmLayoutTest, OverlongRecordIsRefusedAtTheSave) {
  TempDir dir;
  // Forty fields of 80 bytes repeated 18 times: one to a page, nine pages, 57 600 bytes.
  auto d = DesignerWithCatalogue(
      "{RETURN}{RETURN}{RETURN}{RETURN}{RETURN}{RETURN}{RETURN}{RETURN}"
      "{RETURN}{RETURN}",
      Same(40, {4, 80, 18}));
  // 40 * 80 * 18, far over the 4096 bytes a record may have.
  ASSERT_EQ(d->def.recordLength, 57600);
  EXPECT_EQ(ConfirmLayout(*d), DesignStep::Menu);
  EXPECT_EQ(CatalogueBytes(), 0);
  // The refusal concerns the save alone; the layout just made stays in the definition.
  EXPECT_EQ(d->def.pageCount, 9);
  // Ten RETURNs: eight page breaks, the confirmation and the message about the length.
  EXPECT_EQ(d->ui.console.keys.next, d->ui.console.keys.keys.size());
}

}  // namespace
