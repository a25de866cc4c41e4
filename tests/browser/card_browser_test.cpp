// The card browser driven by scripted keys on the sample cards (copied into a fresh
// directory per case). What a run leaves behind tells what happened: the previous-record
// buffer holds the last record shown, the data file what was written. Screens in the middle
// of a run are read from a death test whose keys run out there (the screen goes to stderr).
#include "browser/card_browser.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/tomosu_state.h"
#include "entry/record_display.h"
#include "platform/sjis.h"
#include "store/catalogue.h"
#include "store/data_file.h"
#include "store/environment_table.h"
#include "store/index_file.h"
#include "support/test_ui.h"
#include "toolkit/keys.h"

namespace {

constexpr int kBooks = 1;  // 蔵書: record length 82, five records (live, deleted, empty, live, live)
constexpr int kStock = 2;  // 在庫: co-process, search mode 1 through an index on 品番 (length 8)
constexpr int kPaged = 3;  // made here: three pages, one field of four bytes on each
constexpr int kBooksLength = 82;
constexpr int kStockLength = 63;

// A card of three pages, added to the sample catalogue as card 3 with its own data file.
CardDef PagedCard() {
  CardDef c;
  c.dataFile = "PAGES.DAT";
  c.recordLength = 12;
  c.fieldCount = 3;
  c.windowRight = 40;
  c.windowBottom = 10;
  c.pageCount = 3;
  for (int i = 1; i <= 3; ++i) {
    FieldDef& f = c.field[i];
    f.name = "P" + std::to_string(i);
    f.page = i;
    f.position = 1 + 4 * (i - 1);
    f.length = 4;
    f.repeat = 1;
    f.column = 2;
    f.row = 4;
  }
  return c;
}

struct CardBrowserTest : ::testing::Test {
  TempDir dir;
  std::unique_ptr<Tomosu> t = std::make_unique<Tomosu>();
  std::map<int, std::string> names;  // card names set over those of the sample table

  void SetUp() override {
    CopyTestData("cards/TOMOSU.FMR");
    CopyTestData("cards/TOMOSU.TBL");
    CopyTestData("cards/CTBL1.DAT");
    CopyTestData("cards/ZAIKO/STOCK-2026.DAT", "ZAIKO/STOCK-2026.DAT");
  }

  void AddCard(int n, const CardDef& card, const std::string& name) {
    std::string fmr = ReadBytes("TOMOSU.FMR");
    fmr.resize(static_cast<size_t>(n - 1) * kCatalogueRecord, ' ');
    fmr += CardToRecord(card, SJ(name));
    WriteBytes("TOMOSU.FMR", fmr);
    names[n] = SJ(name);
  }

  void AddPagedCard() {
    AddCard(kPaged, PagedCard(), "PAGES");
    WriteBytes("PAGES.DAT", "AAAABBBBCCCCDDDDEEEEFFFF");
  }

  // One run of the card browser on card n; the state outlives it, as in the program.
  // `waiting` is what the looks for a waiting key during a scan find, one by one ("" for
  // nothing).
  void Run(int card, const std::string& keys, const std::vector<std::string>& waiting = {}) {
    ResetUi(t->ui, keys);
    for (const std::string& k : waiting) t->ui.console.keys.waiting.push_back(k);
    ReadEnvironment(t->ui);
    for (const auto& [n, name] : names) t->ui.env.cardName[n] = name;
    t->catalogue = Catalogue{};
    ASSERT_TRUE(CatalogueOpen(t->ui, t->catalogue));
    t->ui.env.currentCard = card;
    CardBrowser(t->ui, t->catalogue, t->current, t->other, t->data, t->browser, t->constraint, t->entry,
                t->output);
    EXPECT_EQ(t->ui.console.keys.next, t->ui.console.keys.keys.size()) << "keys left over: " << keys;
  }

  // The first field of the last record shown (blank when none was).
  std::string LastShown() const {
    return U8(Trim(FieldValue(t->current, t->data.previous, 1, 1)));
  }

  // The screen as it stood at the last key the run waited for.
  std::string AwaitedScreen() const {
    std::string out;
    for (int r = 1; r <= kRows; ++r) out += AwaitedRowText(t->ui.console, r) + "\n";
    return out;
  }
};

std::string Record(const std::string& file, int length, int n) {
  return ReadBytes(file).substr(static_cast<size_t>(n - 1) * length, length);
}

TEST_F(CardBrowserTest, EmptyAnswerShowsEveryLiveRecordInFileOrder) {
  // Records 2 (deleted) and 3 (empty) are passed over; the end of the file says 終了.
  struct Case {
    const char* keys;
    const char* lastShown;
    int beeps;
  } cases[] = {
      {"{RET}{ESC}{ESC}", "吾輩は猫である", 0},
      {"{RET}{RET}{ESC}{ESC}", "Tale, \"of\" Two", 0},
      {"{RET}{RET}{RET}{ESC}{ESC}", "ｶﾀｶﾅ ﾀｲﾄﾙ", 0},
      {"{RET}{RET}{RET}{RET}{ESC}{ESC}", "ｶﾀｶﾅ ﾀｲﾄﾙ", 1},
      // ↓ and an ordinary key go on like RETURN.
      {"{RET}{↓}x{ESC}{ESC}", "ｶﾀｶﾅ ﾀｲﾄﾙ", 0},
      // Backwards from record 4 passes over 3 and 2 to record 1; back past record 1 beeps
      // and turns forward again at record 1.
      {"{RET}{RET}{UP}{ESC}{ESC}", "吾輩は猫である", 0},
      {"{RET}{RET}{↑}{ESC}{ESC}", "吾輩は猫である", 0},
      {"{RET}{UP}{RET}{ESC}{ESC}", "Tale, \"of\" Two", 1},
      // At the end, ↑ turns the scan round.
      {"{RET}{RET}{RET}{RET}{↑}{ESC}{ESC}", "ｶﾀｶﾅ ﾀｲﾄﾙ", 1},
      {"{RET}{RET}{RET}{RET}{↑}{UP}{ESC}{ESC}", "Tale, \"of\" Two", 1},
  };
  for (const Case& c : cases) {
    Run(kBooks, c.keys);
    EXPECT_EQ(LastShown(), c.lastShown) << c.keys;
    EXPECT_EQ(t->ui.console.beeps, c.beeps) << c.keys;
  }
}

TEST_F(CardBrowserTest, SearchIgnoresWidthAndCaseAndMarksTheFields) {
  struct Case {
    const char* keys;
    const char* lastShown;
    std::array<int, 5> marked;  // fields 1-4 marked (non-zero) or not
  } cases[] = {
      {"ＴＡＬＥ{RET}{ESC}{ESC}", "Tale, \"of\" Two", {0, 1, 0, 0, 0}},
      {"ｔｗｏ{RET}{ESC}{ESC}", "Tale, \"of\" Two", {0, 1, 0, 0, 0}},
      {"DICKENS{RET}{ESC}{ESC}", "Tale, \"of\" Two", {0, 0, 1, 0, 0}},
      {"カタカナ{RET}{ESC}{ESC}", "ｶﾀｶﾅ ﾀｲﾄﾙ", {0, 1, 0, 0, 0}},
      {"著者Ｂ{RET}{ESC}{ESC}", "ｶﾀｶﾅ ﾀｲﾄﾙ", {0, 0, 1, 0, 0}},
      // The deleted record 2 holds 夏目漱石 too, but is passed over.
      {"夏目{RET}{RET}{ESC}{ESC}", "吾輩は猫である", {0, 0, 1, 0, 0}},
      {"1859{RET}{ESC}{ESC}", "Tale, \"of\" Two", {0, 0, 0, 1, 0}},
      // Nothing matches: 終了, then the command screen.
      {"xyzzy{RET}{ESC}{ESC}", "", {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    t->browser.marks = FieldMarks{};
    Run(kBooks, c.keys);
    EXPECT_EQ(LastShown(), c.lastShown) << c.keys;
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(t->browser.marks.field[i] != 0, c.marked[i] != 0) << c.keys << " field " << i;
  }
}

// An address book with readings: a name written in one width is found in the other, a
// half-width kana with its voiced mark being the one voiced kana.
TEST_F(CardBrowserTest, VoicedKanaAreFoundInEitherWidth) {
  CardDef c;
  c.dataFile = "KANA.DAT";
  c.recordLength = 22;
  c.fieldCount = 2;
  c.windowRight = 40;
  c.windowBottom = 10;
  c.pageCount = 1;
  for (int i = 1; i <= 2; ++i) {
    FieldDef& f = c.field[i];
    f.name = i == 1 ? SJ("名前") : SJ("フリガナ");
    f.position = 1 + 10 * (i - 1);
    f.length = i == 1 ? 10 : 12;
    f.repeat = 1;
    f.column = 2;
    f.row = 2 + 2 * i;
  }
  AddCard(kPaged, c, "KANA");
  std::string data;
  for (const char* name : {"山田", "鈴木", "ジョン", "パン屋", "ヴィラ", "田中"}) {
    std::string n = SJ(name);
    n.resize(10, ' ');
    data += n;
  }
  std::string readings;
  for (const char* reading : {"ﾔﾏﾀﾞ ﾀﾛｳ", "スズキ", "ｼﾞｮﾝ", "ﾊﾟﾝﾔ", "ｳﾞｨﾗ", "ﾀﾅｶ"}) {
    std::string r = SJ(reading);
    r.resize(12, ' ');
    readings += r;
  }
  std::string records;
  for (size_t k = 0; k < 6; ++k) records += data.substr(k * 10, 10) + readings.substr(k * 12, 12);
  WriteBytes("KANA.DAT", records);
  struct Case {
    const char* keys;
    const char* lastShown;
    std::array<int, 3> marked;  // fields 1-2 marked or not
  } cases[] = {
      {"ヤマダ{RET}{ESC}{ESC}", "山田", {0, 0, 1}},
      {"ｽｽﾞｷ{RET}{ESC}{ESC}", "鈴木", {0, 0, 1}},
      {"ジョン{RET}{ESC}{ESC}", "ジョン", {0, 1, 1}},
      {"パン{RET}{ESC}{ESC}", "パン屋", {0, 1, 1}},
      {"ヴィ{RET}{ESC}{ESC}", "ヴィラ", {0, 1, 1}},
      // ﾀﾞ is ダ, not タ: only ﾔﾏﾀﾞ holds ダ, and タ stands in 山田's ﾀﾛｳ and 田中's ﾀﾅｶ;
      // ﾊﾟ is パ, so no record holds ハ.
      {"ダ{RET}{RET}{ESC}{ESC}", "山田", {0, 0, 1}},
      {"タ{RET}{RET}{ESC}{ESC}", "田中", {0, 0, 1}},
      {"ﾊ{RET}{ESC}{ESC}", "", {0, 0, 0}},
  };
  for (const Case& c : cases) {
    t->browser.marks = FieldMarks{};
    Run(kPaged, c.keys);
    EXPECT_EQ(LastShown(), c.lastShown) << c.keys;
    for (int i = 1; i <= 2; ++i) EXPECT_EQ(t->browser.marks.field[i] != 0, c.marked[i] != 0) << c.keys << " field " << i;
  }
}

TEST_F(CardBrowserTest, TextAcrossAFieldBorderIsNoMatch) {
  AddPagedCard();
  Run(kPaged, "AB{RET}{ESC}{ESC}");  // "AAAA" + "BBBB": only across the border
  EXPECT_EQ(LastShown(), "");
  Run(kPaged, "ee{RET}{ESC}{ESC}");
  EXPECT_EQ(LastShown(), "DDDD");
}

TEST_F(CardBrowserTest, ReturnTurnsThePagesOfARecordBeforeGoingOn) {
  AddPagedCard();
  struct Case {
    const char* keys;  // they run out while the record is shown
    const char* screen;
  } cases[] = {
      {"{RET}", "P1:AAAA"},
      {"{RET}{RET}", "P2:BBBB"},
      {"{RET}{RET}{RET}", "P3:CCCC"},
      {"{RET}{RET}{RET}{RET}", "P1:DDDD"},
      {"{RET}{RET}{RET}{↑}", "P2:BBBB"},
      {"{RET}{RET}{RET}{DOWN}", "P1:DDDD"},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(Run(kPaged, c.keys), ::testing::ExitedWithCode(3), c.screen) << c.keys;
  }
  EXPECT_EXIT(Run(kPaged, "{RET}{RET}"), ::testing::ExitedWithCode(3), " 2/3") << "page indicator";
}

TEST_F(CardBrowserTest, F10DeletesOnlyOnYAndF9Restores) {
  const std::string original = Record("CTBL1.DAT", kBooksLength, 1);
  struct Case {
    const char* keys;
    bool deleted;
  } cases[] = {
      {"{RET}{F10}N{ESC}{ESC}", false},
      {"{RET}{F10}x{ESC}{ESC}", false},
      {"{RET}{F10}{RET}{ESC}{ESC}", false},
      {"{RET}{F10}y{ESC}{ESC}", true},
      {"{RET}{F10}Y{F9}{ESC}{ESC}", false},
      {"{RET}{F10}Y{ESC}{ESC}", true},
  };
  for (const Case& c : cases) {
    CopyTestData("cards/CTBL1.DAT");
    std::filesystem::remove("CTBL1.DAT.DEL");
    Run(kBooks, c.keys);
    std::string record = Record("CTBL1.DAT", kBooksLength, 1);
    EXPECT_EQ(record[0] == '\xFF', c.deleted) << c.keys;
    EXPECT_EQ(record.substr(1), original.substr(1)) << c.keys;
    if (!c.deleted) {
      EXPECT_EQ(record, original) << c.keys;  // the kept first byte is back
    }
  }
  // The deleted record 1 is now passed over; with deleted records shown it comes back,
  // marked, and F9 restores it.
  Run(kBooks, "{RET}{ESC}{ESC}");
  EXPECT_EQ(LastShown(), "Tale, \"of\" Two");
  t->browser.showDeleted = 1;
  EXPECT_EXIT(Run(kBooks, "{RET}"), ::testing::ExitedWithCode(3), "\\(削\\)");
  Run(kBooks, "{RET}{F9}{ESC}{ESC}");
  EXPECT_EQ(Record("CTBL1.DAT", kBooksLength, 1), original);
}

TEST_F(CardBrowserTest, DeletedRecordIsShownAgainAtOnceWithItsMark) {
  EXPECT_EXIT(Run(kBooks, "{RET}{F10}Y"), ::testing::ExitedWithCode(3), "\\(削\\)");
}

TEST_F(CardBrowserTest, ClrBringsBackTheLastSearchTextFromAnotherCard) {
  // 在庫 has nothing by Dickens: its index search ends at once, with the beep of a search
  // that found nothing.
  Run(kStock, "dickens{RET}{ESC}{ESC}");
  EXPECT_EQ(t->ui.console.beeps, 1);
  Run(kBooks, "{CLR}{RET}{ESC}{ESC}");
  EXPECT_EQ(LastShown(), "Tale, \"of\" Two");
  EXPECT_EQ(t->browser.searchText, "dickens");
}

TEST_F(CardBrowserTest, RegisteringWritesEveryAcceptedRecordAndNotTheOneLeft) {
  const std::string before = ReadBytes("CTBL1.DAT");
  // Each record: a title, F10 to finish, RETURN to confirm; ESC on field 1 ends.
  Run(kBooks, "{F1}One{F10}{RET}Two{F10}{RET}Three{F10}{RET}Four{ESC}{ESC}");
  std::string after = ReadBytes("CTBL1.DAT");
  ASSERT_EQ(after.size(), before.size() + 3 * kBooksLength);
  EXPECT_EQ(after.substr(0, before.size()), before);
  const char* titles[] = {"One", "Two", "Three"};
  for (int k = 0; k < 3; ++k) {
    std::string record = after.substr(before.size() + k * kBooksLength, kBooksLength);
    EXPECT_EQ(record, std::string(titles[k]) + std::string(kBooksLength - std::strlen(titles[k]), ' '));
  }
  // The new records are found like the others.
  Run(kBooks, "three{RET}{ESC}{ESC}");
  EXPECT_EQ(LastShown(), "Three");
}

TEST_F(CardBrowserTest, RegisteringOnAnIndexedCardOffersTheRebuild) {
  struct Case {
    const char* answer;
    bool built;
  } cases[] = {{"{RET}", true}, {"{ESC}", false}};
  for (const Case& c : cases) {
    std::filesystem::remove("IX2X1.INX");
    // Record: 品番, F10, the co-process prompt, the confirmation; then ESC on field 1.
    Run(kStock, std::string("{F1}C-003{F10}{RET}{RET}{ESC}") + c.answer + "{ESC}");
    EXPECT_EQ(ReadBytes("ZAIKO/STOCK-2026.DAT").size() % kStockLength, 0u);
    if (c.built) {
      std::string index = ReadBytes("IX2X1.INX");
      ASSERT_EQ(index.size(), static_cast<size_t>(kIndexBlock)) << c.answer;
      EXPECT_EQ(index.substr(0, 24), "A-001   B-002   C-003   ");
    } else {
      EXPECT_FALSE(std::filesystem::exists("IX2X1.INX"));
    }
  }
  EXPECT_EQ(ReadBytes("ZAIKO/STOCK-2026.DAT").size(), 4u * kStockLength);
}

TEST_F(CardBrowserTest, RebuildPromptIsShown) {
  EXPECT_EXIT(Run(kStock, "{F1}C-003{F10}{RET}{RET}{ESC}"), ::testing::ExitedWithCode(3),
              "索引部を再設定して下さい\\(ESC\\)");
}

TEST_F(CardBrowserTest, EscDuringAScanEndsItWithTheClosingPrompt) {
  EXPECT_EXIT(Run(kBooks, "{RET}", {rawkey::kEsc}), ::testing::ExitedWithCode(3), "終了");
  // Any key then leads to the command screen; nothing was shown.
  Run(kBooks, "{RET}{ESC}{ESC}", {rawkey::kEsc});
  EXPECT_EQ(LastShown(), "");
  EXPECT_EQ(t->ui.console.beeps, 1);
  // ↑ turns round instead: backwards from record 1 beeps and goes forward to record 1.
  Run(kBooks, "{RET}{↑}{ESC}{ESC}", {rawkey::kEsc});
  EXPECT_EQ(LastShown(), "吾輩は猫である");
  // Other waiting keys are taken and dropped.
  Run(kBooks, "{RET}{ESC}{ESC}", {"a"});
  EXPECT_EQ(LastShown(), "吾輩は猫である");
}

TEST_F(CardBrowserTest, ProgressLineShowsDirectionAndRecordNumber) {
  AddPagedCard();
  std::string data;
  for (int k = 0; k < 12; ++k) data += "AAAABBBBCCCC";
  WriteBytes("PAGES.DAT", data);
  // Nothing matches: forward to the end (position of record 13), then ↑ turns the scan
  // round, and an ESC at the look before record 9 stops it ("10" became "9").
  EXPECT_EXIT(Run(kPaged, "zz{RET}"), ::testing::ExitedWithCode(3), "正方向 13 +終了");
  std::vector<std::string> waiting(16, "");
  waiting.push_back(rawkey::kEsc);
  EXPECT_EXIT(Run(kPaged, "zz{RET}{↑}", waiting), ::testing::ExitedWithCode(3), "逆方向 9 +終了");
}

TEST_F(CardBrowserTest, OpeningRefusesMissingAndDamagedCards) {
  CardDef noFile = PagedCard();
  noFile.dataFile = "";
  CardDef damaged = PagedCard();
  damaged.field[3].length = 40;  // past the end of the record
  AddCard(3, noFile, "NOFILE");
  AddCard(4, damaged, "DAMAGED");
  names[6] = SJ("GHOST");  // a name without a catalogue record
  struct Case {
    int card;
    const char* message;
  } cases[] = {
      {5, "フォーマットが見つかりません"},
      {6, "フォーマットが見つかりません"},
      {3, "ファイルは破棄されています。"},
      {4, "ファイルは破棄されています。"},
  };
  for (const Case& c : cases) {
    Run(c.card, "{RET}");
    EXPECT_NE(AwaitedScreen().find(c.message), std::string::npos) << c.card << "\n" << AwaitedScreen();
    EXPECT_FALSE(std::filesystem::exists("PAGES.DAT")) << c.card;
  }
}

TEST_F(CardBrowserTest, CoProcessCommandRunsAndComesBackToTheRecord) {
  struct Case {
    const char* command;
    bool ran;
  } cases[] = {
      {"touch ran.txt", true},
      {"exit 3", false},
      {"no-such-command-here", false},
  };
  for (const Case& c : cases) {
    std::filesystem::remove("ran.txt");
    std::string data = ReadBytes("ZAIKO/STOCK-2026.DAT");
    std::string area(c.command);
    area.resize(50, ' ');
    data.replace(kStockLength - 50, 50, area);
    WriteBytes("ZAIKO/STOCK-2026.DAT", data);
    // After the command, RETURN goes on to record 2: the browser came back to record 1.
    Run(kStock, "{RET}{F4}{RET}{ESC}{ESC}");
    EXPECT_EQ(LastShown(), "B-002") << c.command;
    EXPECT_EQ(std::filesystem::exists("ran.txt"), c.ran) << c.command;
  }
  // Record 2 has no command: F4 does nothing.
  Run(kStock, "{RET}{RET}{F4}{UP}{ESC}{ESC}");
  EXPECT_EQ(LastShown(), "A-001");
}

TEST_F(CardBrowserTest, IndexSearchFollowsTheIndexAndAMissingIndexIsBuiltFirst) {
  // An index whose entries are swapped against the data: through it, "B-002" leads to
  // record 1, which the match test rejects; a sequential scan finds record 2.
  std::string swapped(kIndexBlock, ' ');
  swapped.replace(0, 16, "B-002   A-001   ");
  struct Case {
    const char* index;  // "" = none
    int mode;
    const char* keys;
    const char* lastShown;
  } cases[] = {
      {"true", 1, "b-002{RET}{ESC}{ESC}", ""},  // the index is exact bytes: lower case misses
      {"true", 1, "B-002{RET}{ESC}{ESC}", "B-002"},
      {"swapped", 1, "B-002{RET}{ESC}{ESC}", ""},
      {"swapped", 0, "B-002{RET}{ESC}{ESC}", "B-002"},
      {"swapped", 1, "{RET}{ESC}{ESC}", "A-001"},  // no text: sequential
      {"", 1, "A-001{RET}{ESC}{ESC}", "A-001"},
      // UP leaves the index: backwards from record 2 is sequential.
      {"true", 1, "-00{RET}{RET}{UP}{ESC}{ESC}", "A-001"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove("IX2X1.INX");
    if (std::string(c.index) == "true") CopyTestData("expected/IX2X1.INX");
    if (std::string(c.index) == "swapped") WriteBytes("IX2X1.INX", swapped);
    std::string fmr = ReadBytes("TOMOSU.FMR");
    CardDef stock;
    std::string name;
    RecordToCard(fmr.substr(kCatalogueRecord, kCatalogueRecord), stock, name);
    stock.searchMode = c.mode;
    fmr.replace(kCatalogueRecord, kCatalogueRecord, CardToRecord(stock, name));
    WriteBytes("TOMOSU.FMR", fmr);
    Run(kStock, c.keys);
    // The index search works in the previous-record buffer, so what was shown is told by
    // the closing beep of a search that found nothing.
    const bool shown = *c.lastShown != '\0';
    EXPECT_EQ(t->ui.console.beeps, shown ? 0 : 1) << c.index << " " << c.mode << " " << c.keys;
    if (shown) {
      EXPECT_EQ(LastShown(), c.lastShown) << c.index << " " << c.mode << " " << c.keys;
    }
    // A missing index is built by the first search through it.
    if (std::string(c.index).empty()) {
      EXPECT_EQ(ReadBytes("IX2X1.INX"), ReadBytes(std::string(TOMOSU_TEST_DATA) + "/expected/IX2X1.INX"));
    }
  }
}

}  // namespace

namespace {

TEST_F(CardBrowserTest, AModificationLeftWithoutAcceptingChangesNothingLater) {
  // The typed title is not saved: the record shows as stored, and deleting or restoring it
  // afterwards touches byte 1 only.
  const std::string original = Record("CTBL1.DAT", kBooksLength, 1);
  EXPECT_EXIT(Run(kBooks, "{RET}{F1}Changed{ESC}"), ::testing::ExitedWithCode(3), "吾輩は猫である");
  Run(kBooks, "{RET}{F1}Changed{ESC}{F10}Y{ESC}{ESC}");
  std::string record = Record("CTBL1.DAT", kBooksLength, 1);
  EXPECT_EQ(record[0], '\xFF');
  EXPECT_EQ(record.substr(1), original.substr(1));
  t->browser.showDeleted = 1;
  Run(kBooks, "{RET}{F1}Changed{ESC}{F9}{ESC}{ESC}");
  EXPECT_EQ(Record("CTBL1.DAT", kBooksLength, 1), original);
}

}  // namespace

namespace {

// A card of one field filling records of `length` bytes, as card 3 with its own data file.
CardDef WideCard(int length, int searchMode) {
  CardDef c;
  c.dataFile = "WIDE.DAT";
  c.recordLength = length;
  c.fieldCount = 1;
  c.windowRight = 40;
  c.windowBottom = 10;
  c.pageCount = 1;
  c.searchMode = searchMode;
  c.indexField[1] = searchMode != 0 ? 1 : 0;
  c.field[1].name = "W";
  c.field[1].position = 1;
  c.field[1].length = length;
  c.field[1].repeat = 1;
  c.field[1].column = 2;
  c.field[1].row = 4;
  return c;
}

TEST_F(CardBrowserTest, EscStopsAnIndexSearchBetweenBlocks) {
  // One record per index block; only the last of forty records holds the text, so the
  // search reads forty blocks. ESC at the second look between blocks ends it there.
  AddCard(kPaged, WideCard(kIndexBlock, 1), "WIDE");
  std::string data(40 * kIndexBlock, ' ');
  data.replace(39 * kIndexBlock, 6, "FINDME");
  WriteBytes("WIDE.DAT", data);
  WriteBytes("IX3X1.INX", data);
  // The index is the data's: built after it, not only in the same tick of the clock.
  std::filesystem::last_write_time("WIDE.DAT", std::filesystem::last_write_time("IX3X1.INX") - std::chrono::seconds(1));
  Run(kPaged, "FINDME{RET}{ESC}{ESC}", {"", rawkey::kEsc});
  EXPECT_EQ(LastShown(), "");
  EXPECT_EQ(t->ui.console.beeps, 1);
  // Without a key the same search finds the record.
  Run(kPaged, "FINDME{RET}{ESC}{ESC}");
  EXPECT_EQ(LastShown(), "FINDME");
}

TEST_F(CardBrowserTest, ForwardSearchShowsExactlyTheRecordsThePlainTestPasses) {
  // Records of mixed widths, cases and scripts; the scan must stop at each record the plain
  // test passes and at no other, also where the text runs across two records.
  AddCard(kPaged, WideCard(12, 0), "WIDE");
  const std::vector<std::string> words = {"XQZ-77", "ｘｑｚ－７７", "xq", "Z-77", SJ("存在語"), SJ("ｿﾝｻﾞｲ"),
                                          SJ("ソンザイ"), SJ("日本語"), "  ", "A", SJ("ア"), SJ("語存")};
  std::string data;
  std::vector<std::string> records;
  unsigned seed = 3;
  for (int r = 0; r < 3000; ++r) {
    std::string rec;
    while (rec.size() < 12) {
      seed = seed * 1103515245u + 12345u;
      rec += words[(seed >> 16) % words.size()];
    }
    rec = rec.substr(0, rec.size() > 12 && IsLeadByte(static_cast<unsigned char>(rec[11])) ? 11 : 12);
    rec.resize(12, ' ');
    records.push_back(rec);
    data += rec;
  }
  WriteBytes("WIDE.DAT", data);
  for (const char* text : {"xqz-77", "ソンザイ", "存在語", "Z-77X", "語存在"}) {
    SearchPattern p;
    PrepareSearch(p, SJ(text));
    int expected = 0;
    std::string last;
    for (const std::string& rec : records) {
      std::string buffer = rec + std::string(kMaxRecordLength - rec.size(), ' ');
      FieldMarks marks;
      MarkMatchingFields(WideCard(12, 0), buffer, p, marks);
      if (FindNormalised(p, rec) != 0 && marks.recordMatch) {
        ++expected;
        last = rec;
      }
    }
    ASSERT_GT(expected, 0) << text;
    std::string keys = std::string(text) + "{RET}";
    for (int k = 0; k < expected; ++k) keys += "{RET}";
    Run(kPaged, keys + "{ESC}{ESC}");
    EXPECT_EQ(t->ui.console.beeps, 1) << text;
    EXPECT_EQ(t->data.previous.substr(0, 12), last) << text;
  }
}

TEST_F(CardBrowserTest, EscStopsASearchAtTheRecordOfItsLookAsOneRecordAtATimeWould) {
  // The search passes over thousands of records at once, yet the look for a waiting key
  // of each record is taken: an ESC at the 100th look stops it at record 100, and the
  // progress line says so; without a key it runs to the end (record 3001).
  AddCard(kPaged, WideCard(12, 0), "WIDE");
  std::string data;
  for (int r = 0; r < 3000; ++r) data += SJ("ソンザイ") + "abcd";
  WriteBytes("WIDE.DAT", data);
  std::vector<std::string> waiting(99, "");
  waiting.push_back(rawkey::kEsc);
  EXPECT_EXIT(Run(kPaged, "xyz{RET}", waiting), ::testing::ExitedWithCode(3), "正方向 100 +終了");
  EXPECT_EXIT(Run(kPaged, "xyz{RET}"), ::testing::ExitedWithCode(3), "正方向 3001 +終了");
  // A record shown on the way: the looks go on counting from it.
  data.replace(50 * 12, 12, "xyz         ");
  WriteBytes("WIDE.DAT", data);
  waiting.assign(50 + 9, "");
  waiting.push_back(rawkey::kEsc);
  EXPECT_EXIT(Run(kPaged, "xyz{RET}{RET}", waiting), ::testing::ExitedWithCode(3), "正方向 60 +終了");
}

}  // namespace
