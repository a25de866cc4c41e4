// The card table list on small cards: which records each page lists, paging, scrolling,
// picking a record by number, ESC while a page fills, the constraint, and the card browser
// going on from the record picked.
#include "browser/card_table_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "browser/card_browser.h"
#include "browser/small_cards.h"
#include "platform/sjis.h"
#include "toolkit/keys.h"

namespace {

constexpr int kLength = 12;

struct CardTableListTest : SmallCardsTest {
  // Card 1: 題名 (10 bytes) and 区分 (2 bytes); records R01 ... R<count>, 区分 "A" or "B".
  void MakeCard(int count) {
    AddCard(1, SmallCard("LIST.DAT", {PlacedField("題名", 1, 10, 4), PlacedField("区分", 11, 2, 6)}), "一覧");
    std::vector<std::string> records;
    for (int k = 1; k <= count; ++k) {
      std::string title = "R" + std::string(k < 10 ? "0" : "") + std::to_string(k);
      title.resize(10, ' ');
      records.push_back(title + (k % 2 ? "A" : "B"));
    }
    WriteBytes("LIST.DAT", Records(records, kLength));
  }

  // One run of the list; "{RET}" first answers the constraint's field prompt with no field.
  void List(const std::string& keys, const std::vector<std::string>& waiting = {}) {
    Open(1, keys, waiting);
    t->browser.position = 1;
    CardTableList(t->ui, t->current, t->data, t->constraint, t->browser);
    EXPECT_TRUE(KeysAllUsed()) << keys;
  }

  // The record numbers in rows 3-22 of the screen at the last key awaited.
  std::vector<long long> Listed() const {
    std::vector<long long> out;
    for (int r = 3; r <= 22; ++r) {
      std::string row = AwaitedRow(r);
      if (row.size() > 1) out.push_back(std::atoll(row.c_str() + 1));
    }
    return out;
  }

  int64_t PickedRecord() const { return (t->browser.position - 1) / kLength + 1; }
};

std::vector<long long> Range(long long from, long long to) {
  std::vector<long long> out;
  for (long long k = from; k <= to; ++k) out.push_back(k);
  return out;
}

TEST_F(CardTableListTest, PagesListTwentyRecordsEachAndEndAfterTheLast) {
  MakeCard(25);
  List("{RET}{ESC}");
  EXPECT_EQ(Listed(), Range(1, 20));
  EXPECT_EQ(AwaitedRow(3), "      1   R01       A");
  EXPECT_NE(AwaitedRow(2).find("NO"), std::string::npos);
  EXPECT_NE(AwaitedRow(2).find("カード表検索"), std::string::npos);
  // Anything but a number, ↑, ↓ or HELP leaves with the position of record 1.
  EXPECT_EQ(t->browser.position, 1);
  EXPECT_EQ(U8(t->ui.lastKey), "ESC");

  List("{RET}{RET}{ESC}");
  EXPECT_EQ(Listed(), Range(21, 25));
  // The next page lists nothing: the list ends without asking, past the end of the file.
  List("{RET}{RET}{RET}");
  EXPECT_EQ(Listed(), Range(21, 25));
  EXPECT_GT(t->browser.position, t->data.length);
  EXPECT_EQ(U8(t->ui.lastKey), "RETURN");
}

TEST_F(CardTableListTest, PickingANumberGoesOnFromThatRecordEvenPastTheEnd) {
  MakeCard(25);
  struct Case {
    const char* keys;
    int64_t record;  // where the browser goes on
    int refusals;    // beeps beyond the one of the constraint's empty field
  } cases[] = {
      {"{RET}7{RET}", 7, 0},
      {"{RET}{RET}3{RET}", 3, 0},  // whichever records the page shows
      {"{RET}25{RET}", 25, 0},
      // Not tested against the file: the card browser's scan ends at once.
      {"{RET}26{RET}", 26, 0},
      {"{RET}9999{RET}", 9999, 0},
      {"{RET}-4{RET}12{RET}", 12, 1},
      {"{RET} 8{RET}", 8, 0},
  };
  for (const Case& c : cases) {
    List(c.keys);
    EXPECT_EQ(PickedRecord(), c.record) << c.keys;
    EXPECT_EQ(t->ui.console.beeps, 1 + c.refusals) << c.keys;
  }
}

TEST_F(CardTableListTest, RecordNumbersBeyondThirtyTwoBitsArePicked) {
  // A sparse file of 3,000,000,001 one-byte records (NUL bytes, neither blank nor deleted).
  AddCard(1, SmallCard("BIG.DAT", {PlacedField("X", 1, 1, 4)}), "大");
  WriteBytes("BIG.DAT", "");
  ASSERT_EQ(truncate("BIG.DAT", 3000000001LL), 0);
  Open(1, "{RET}3000000001{RET}");
  CardTableList(t->ui, t->current, t->data, t->constraint, t->browser);
  EXPECT_EQ(t->browser.position, 3000000001LL);
  EXPECT_NE(AwaitedRow(3).find("         1"), std::string::npos) << AwaitedRow(3);
  Open(1, "{RET}3000000002{RET}");
  CardTableList(t->ui, t->current, t->data, t->constraint, t->browser);
  EXPECT_EQ(t->browser.position, 3000000002LL);
  EXPECT_EQ(t->ui.console.beeps, 1);
}

TEST_F(CardTableListTest, ScrollingMovesOneEntryAndLeavesTheFrameAsItWas) {
  MakeCard(25);
  struct Case {
    const char* keys;
    std::vector<long long> listed;
    int beeps;  // beyond the constraint's
  } cases[] = {
      {"{RET}{↓}{ESC}", Range(2, 21), 0},
      {"{RET}{↓}{↓}{↑}{ESC}", Range(2, 21), 0},
      {"{RET}{↓}{↑}{↑}{ESC}", Range(1, 20), 1},  // row 3 holds record 1: nothing before it
      {"{RET}{↑}{ESC}", Range(1, 20), 1},
      // After a scroll the next page goes on after the lowest row, also when scrolling
      // back has taken the lowest row off.
      {"{RET}{↓}{↓}{RET}{ESC}", Range(23, 25), 0},
      {"{RET}{↓}{↑}{RET}{ESC}", Range(21, 25), 0},
      {"{RET}{↓}{↓}{↑}{RET}{ESC}", Range(22, 25), 0},
      // A page of fewer rows grows at the bottom; after the last record ↓ beeps.
      {"{RET}{RET}{↑}{ESC}", Range(20, 25), 0},
      {"{RET}{RET}{↓}{ESC}", Range(21, 25), 1},
  };
  for (const Case& c : cases) {
    List(c.keys);
    EXPECT_EQ(Listed(), c.listed) << c.keys;
    EXPECT_EQ(t->ui.console.beeps, 1 + c.beeps) << c.keys;
  }
  // ESC stops the search for the next entry: the table stays, the next page goes on after it.
  std::vector<std::string> pageThenEsc(20, "");
  pageThenEsc.push_back(rawkey::kEsc);
  List("{RET}{↓}{ESC}", pageThenEsc);
  EXPECT_EQ(Listed(), Range(1, 20));
  EXPECT_EQ(t->ui.console.beeps, 2);
  List("{RET}{↓}{RET}{ESC}", pageThenEsc);
  EXPECT_EQ(Listed(), Range(21, 25));

  List("{RET}{ESC}");
  const std::vector<unsigned char> frame = t->ui.console.screen.pixels;
  List("{RET}{↓}{↓}{↓}{↑}{ESC}");
  EXPECT_TRUE(t->ui.console.screen.pixels == frame);
}

TEST_F(CardTableListTest, OnlyLiveRecordsWithinTheConstraintAreListed) {
  MakeCard(6);
  std::string data = ReadBytes("LIST.DAT");
  data[2 * kLength] = '\xFF';                                         // record 3 deleted
  data.replace(4 * kLength, kLength, std::string(kLength, ' '));      // record 5 empty
  WriteBytes("LIST.DAT", data);
  List("{RET}{ESC}");
  EXPECT_EQ(Listed(), (std::vector<long long>{1, 2, 4, 6}));
  t->browser.showDeleted = 1;
  List("{RET}{ESC}");
  EXPECT_EQ(Listed(), (std::vector<long long>{1, 2, 3, 4, 6}));
  t->browser.showDeleted = 0;
  // 区分 must hold "B": records 2, 4 and 6; scrolling honours it too.
  List("2{RET}1{RET}B{RET}{ESC}");
  EXPECT_EQ(Listed(), (std::vector<long long>{2, 4, 6}));
  List("2{RET}1{RET}B{RET}{↓}{ESC}");
  EXPECT_EQ(t->ui.console.beeps, 1);
}

TEST_F(CardTableListTest, RowsShowTheFirstSeventyBytesAtMost) {
  for (int length : {82, 30}) {
    AddCard(1, SmallCard("W.DAT", {PlacedField("長", 1, length, 4)}), "幅");
    std::string record;
    for (int k = 0; k < length; ++k) record += static_cast<char>('a' + k % 26);
    WriteBytes("W.DAT", record);
    Open(1, "{RET}{ESC}");
    CardTableList(t->ui, t->current, t->data, t->constraint, t->browser);
    EXPECT_EQ(AwaitedRow(3), "      1   " + record.substr(0, std::min(length, 70))) << length;
  }
}

TEST_F(CardTableListTest, EscWhileAPageFillsShowsWhatWasFoundAndTheNextPageGoesOnFromThere) {
  MakeCard(25);
  // The third look finds ESC: records 1 and 2 are listed, record 3 was not read yet.
  List("{RET}{ESC}", {"", "", rawkey::kEsc});
  EXPECT_EQ(Listed(), Range(1, 2));
  List("{RET}{RET}{ESC}", {"", "", rawkey::kEsc});
  EXPECT_EQ(Listed(), Range(3, 22));
  // ESC before any record was found ends the list; the browser goes on from that record.
  List("{RET}", {rawkey::kEsc});
  EXPECT_EQ(t->browser.position, 1);
  EXPECT_EQ(U8(t->ui.lastKey), "RETURN");
}

TEST_F(CardTableListTest, LeavingTheConstraintDialogueLeavesTheList) {
  MakeCard(3);
  for (const char* key : {"{ESC}", "{↑}", "{UP}"}) {
    List(key);
    EXPECT_EQ(t->browser.position, 1) << key;
    EXPECT_EQ("{" + U8(t->ui.lastKey) + "}", key);
  }
  // An empty card lists nothing: no prompt, and the position lies past the end.
  WriteBytes("LIST.DAT", "");
  List("{RET}");
  EXPECT_GT(t->browser.position, t->data.length);
}

TEST_F(CardTableListTest, HelpRedrawsTheTable) {
  MakeCard(3);
  WriteBytes("TOMOSU.HLP", std::string(17 * 740, ' '));  // any key closes the page
  List("{RET}{HELP}{ESC}{ESC}");
  EXPECT_EQ(Listed(), Range(1, 3));
  EXPECT_EQ(AwaitedRow(3), "      1   R01       A");
}

// Through the card browser: F4 on the command screen, and the browser going on.
TEST_F(CardTableListTest, TheCardBrowserGoesOnFromTheRecordPicked) {
  MakeCard(25);
  struct Case {
    const char* keys;
    const char* shown;  // the last record the browser showed ("" none)
  } cases[] = {
      {"{F4}{RET}7{RET}{ESC}{ESC}", "R07"},
      {"{F4}{RET}7{RET}{RET}{ESC}{ESC}", "R08"},
      {"{F4}{ESC}{ESC}", ""},            // the command screen again, then the end
      {"{F4}{↑}{ESC}{ESC}", "R01"},      // the scan from record 1
      {"{F4}{RET}{F1}{ESC}{ESC}", "R01"},
      {"{F4}{RET}{ESC}{ESC}", ""},
      // A number past the end: the scan ends at once with 終了, then the command screen.
      {"{F4}{RET}30{RET}{RET}{ESC}", ""},
  };
  for (const Case& c : cases) {
    Open(1, c.keys);
    CloseDataFile(t->data);
    CardBrowser(t->ui, t->catalogue, t->current, t->other, t->data, t->browser, t->constraint, t->entry,
                t->output);
    EXPECT_TRUE(KeysAllUsed()) << c.keys;
    EXPECT_EQ(U8(Trim(FieldValue(t->current, t->data.previous, 1, 1))), c.shown) << c.keys;
  }
}

}  // namespace
