// The projection from the main menu: the dialogue, the copy, and what lands in the files.
#include "catalogue/tomosu_state.h"
#include "transfer/projection.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "catalogue/main_menu.h"
#include "platform/sjis.h"
#include "store/data_file.h"
#include "store/index_file.h"
#include "toolkit/draw.h"
#include "transfer_support.h"

namespace {

constexpr int kBooks = 1;
constexpr int kList = 2;

struct ProjectionTest : ::testing::Test, TransferFixture {
  // 蔵書: 題名 (12), 著者 (8), 価格 (number, 6), a field without bytes; five slots: live,
  // deleted, empty, live, live.
  CardDef books = MakeCard("BOOKS.DAT", {{"題名", 0, 12}, {"著者", 0, 8}, {"価格", 1, 6}, {"空", 0, 0}});
  // 一覧: 価格 (number, 4), 題名 over two values of 8, and a field of its own.
  CardDef list = MakeCard("LIST.DAT", {{"価格", 1, 4}, {"題名", 0, 8, 2}, {"メモ", 0, 4}});
  std::string old = MakeRecord(list, {"1", "old", "", "memo"});

  void SetUp() override {
    std::string deleted = MakeRecord(books, {"Kokoro", "Soseki", "700"});
    deleted[0] = '\xff';
    AddCard(kBooks, books, "蔵書",
            {MakeRecord(books, {"Botchan", "Soseki", "500"}), deleted, std::string(26, ' '),
             MakeRecord(books, {"Rashomon ni", "Akutagawa", "80"}), MakeRecord(books, {"Yukiguni", "Kawabata", "1200"})});
    AddCard(kList, list, "一覧", {old});
  }

  // F3 in the main menu with the keys that follow it.
  void ProjectFromMenu(const std::string& keys, const std::vector<std::string>& waiting = {}) {
    Start("{F3}" + keys, waiting);
    MenuCalls calls;
    calls.browse = [](Tomosu&) {};
    MainMenuPass(*t, calls);
    EXPECT_EQ(t->ui.console.keys.next, t->ui.console.keys.keys.size()) << "keys left: " << keys;
  }
  // The projection alone, so that the screen it leaves can be read.
  void Project(const std::string& keys, const std::vector<std::string>& waiting = {}) {
    Start(keys, waiting);
    Projection(t->ui, t->catalogue, t->current, t->other, t->data, t->constraint, t->browser.showDeleted,
               DrawTitleScreen);
    EXPECT_EQ(t->ui.console.keys.next, t->ui.console.keys.keys.size()) << "keys left: " << keys;
  }
  std::vector<std::string> ListTitles() {
    std::vector<std::string> out;
    const std::string data = ReadBytes("LIST.DAT");
    const size_t length = static_cast<size_t>(list.recordLength);
    for (size_t at = 0; at + length <= data.size(); at += length) {
      const std::string r = data.substr(at, length);
      out.push_back(U8(TrimRight(FieldValue(list, r, 2, 1))) + "|" + U8(TrimRight(FieldValue(list, r, 2, 2))));
    }
    return out;
  }
};

}  // namespace

TEST_F(ProjectionTest, CopiesLiveRecordsByNameAndTheTargetBecomesTheCurrentCard) {
  ProjectFromMenu("1{RET}2{RET}{RET}{RET}{RET}");
  EXPECT_EQ(ListTitles(), (std::vector<std::string>{"old|", "Botchan|", "Rashomon|ni", "Yukiguni|"}));
  const std::string second = Record("LIST.DAT", list.recordLength, 2);
  // 価格 500 of length 6 into length 4: the value's first four bytes; メモ has no namesake.
  EXPECT_EQ(second, MakeRecord(list, {"   5", "Botchan", "", ""}));
  EXPECT_EQ(Record("LIST.DAT", list.recordLength, 1), old);
  EXPECT_EQ(t->ui.env.currentCard, kList);
  EXPECT_EQ(t->ui.env.workMode, 3);
  EXPECT_EQ(ReadBytes("BOOKS.DAT").size(), 5u * 26);
}

TEST_F(ProjectionTest, ShowsTheCountAndTheLastRecordInTheTargetWindow) {
  Project("1{RET}2{RET}{RET}{RET}{RET}");
  EXPECT_EQ(Row(t->ui, 24), "  5 / 5") << ScreenDump(t->ui);
  EXPECT_NE(ScreenDump(t->ui).find("一覧"), std::string::npos);
  EXPECT_NE(ScreenDump(t->ui).find("Yukiguni"), std::string::npos) << ScreenDump(t->ui);
}

TEST_F(ProjectionTest, ConstraintAndSortKeyChooseAndOrderTheRecords) {
  struct Case {
    const char* keys;
    std::vector<std::string> titles;
  } cases[] = {
      // Sort by 価格 ascending: numbers compare right-aligned.
      {"3{RET}0{RET}", {"old|", "Rashomon|ni", "Botchan|", "Yukiguni|"}},
      {"3{RET}1{RET}", {"old|", "Yukiguni|", "Botchan|", "Rashomon|ni"}},
      {"1{RET}{RET}", {"old|", "Botchan|", "Rashomon|ni", "Yukiguni|"}},
  };
  for (const Case& c : cases) {
    WriteBytes("LIST.DAT", old);
    ProjectFromMenu(std::string("1{RET}2{RET}{RET}{RET}") + c.keys);
    EXPECT_EQ(ListTitles(), c.titles) << c.keys;
  }
  // A match constraint on 著者: only Soseki's live record.
  WriteBytes("LIST.DAT", old);
  ProjectFromMenu("1{RET}2{RET}{RET}2{RET}1{RET}Soseki{RET}{RET}");
  EXPECT_EQ(ListTitles(), (std::vector<std::string>{"old|", "Botchan|"}));
}

TEST_F(ProjectionTest, DeletedRecordsAreCopiedAsLiveOnesOnlyWhileShown) {
  // The deleted record keeps its first byte beside the data file.
  WriteBytes("BOOKS.DAT.DEL", "TOMOSU-DEL 26\n2 75 111\n");
  t->browser.showDeleted = 1;
  ProjectFromMenu("1{RET}2{RET}{RET}{RET}{RET}");
  EXPECT_EQ(ListTitles(), (std::vector<std::string>{"old|", "Botchan|", "Kokoro|", "Rashomon|ni", "Yukiguni|"}));
}

TEST_F(ProjectionTest, EraseEmptiesTheTargetAtOnceEvenWhenTheUserBacksOut) {
  // Erased, then ESC at the sort key and the constraint: nothing copied, the target empty.
  WriteBytes("LIST.DAT.DEL", "TOMOSU-DEL 24\n1 32 32\n");
  ProjectFromMenu("1{RET}2{RET}y{RET}{ESC}{ESC}{ESC}{ESC}");
  EXPECT_FALSE(std::filesystem::exists("LIST.DAT"));
  EXPECT_FALSE(std::filesystem::exists("LIST.DAT.DEL"));
  ProjectFromMenu("1{RET}2{RET}Y{RET}{RET}");
  EXPECT_EQ(ListTitles(), (std::vector<std::string>{"Botchan|", "Rashomon|ni", "Yukiguni|"}));
}

TEST_F(ProjectionTest, IntoItselfCopiesTheOriginalRecordsOnceAndRefusesTheErase) {
  const std::string before = ReadBytes("BOOKS.DAT");
  // Y at the erase question beeps and asks again; N goes on.
  ProjectFromMenu("1{RET}1{RET}Y{RET}{RET}{RET}");
  // The source prompt's own beep, the refusal, and the constraint left without a field.
  EXPECT_EQ(t->ui.console.beeps, 3);
  const std::string after = ReadBytes("BOOKS.DAT");
  ASSERT_EQ(after.size(), before.size() + 3 * 26);
  EXPECT_EQ(after.substr(0, before.size()), before);
  EXPECT_EQ(after.substr(before.size(), 26), before.substr(0, 26));
  // In sorted order too.
  ProjectFromMenu("1{RET}1{RET}{RET}{RET}1{RET}0{RET}");
  EXPECT_EQ(ReadBytes("BOOKS.DAT").size(), after.size() + 6 * 26);
}

TEST_F(ProjectionTest, ALastRecordCutShortIsCopiedToo) {
  // The file ends four bytes into its sixth record: those bytes are a record, read with
  // blanks for the rest.
  const std::string whole = ReadBytes("BOOKS.DAT");
  WriteBytes("BOOKS.DAT", whole + "Tail");
  ProjectFromMenu("1{RET}2{RET}{RET}{RET}{RET}");
  EXPECT_EQ(ListTitles(), (std::vector<std::string>{"old|", "Botchan|", "Rashomon|ni", "Yukiguni|", "Tail|"}));
  EXPECT_EQ(ReadBytes("BOOKS.DAT"), whole + "Tail");

  // Into itself: the cut-short record is made whole before the copies follow it, so it is
  // neither written over nor copied from a copy.
  ProjectFromMenu("1{RET}1{RET}{RET}{RET}{RET}");
  const std::string tail = "Tail" + std::string(22, ' ');
  const std::string after = ReadBytes("BOOKS.DAT");
  ASSERT_EQ(after.size(), whole.size() + 26 + 4 * 26);
  EXPECT_EQ(after.substr(0, whole.size() + 26), whole + tail);
  EXPECT_EQ(after.substr(after.size() - 26), tail);
  EXPECT_EQ(after.substr(whole.size() + 26, 26), whole.substr(0, 26));
}

TEST_F(ProjectionTest, EscDuringTheCopyKeepsWhatWasWritten) {
  // The looks during the copy: ESC at the third record.
  ProjectFromMenu("1{RET}2{RET}{RET}{RET}{RET}", {"", "", "\x1b"});
  EXPECT_EQ(ListTitles(), (std::vector<std::string>{"old|", "Botchan|"}));
}

TEST_F(ProjectionTest, EscWhileSortKeysAreReadCopiesOnlyTheSlotsRead) {
  ProjectFromMenu("1{RET}2{RET}{RET}{RET}3{RET}1{RET}", {"", "", "", "", "\x1b"});
  // Slots 1-4 read and sorted descending by 価格: 700 (deleted, skipped), 500, 80, empty.
  EXPECT_EQ(ListTitles(), (std::vector<std::string>{"old|", "Botchan|", "Rashomon|ni"}));
}

TEST_F(ProjectionTest, BadNumbersBeepAndAskAgain) {
  AddCard(5, MakeCard("SUB", {{"題名", 0, 4}}), "壊れた", {});
  std::filesystem::remove("SUB");
  std::filesystem::create_directory("SUB");  // its data file cannot be opened
  CardDef broken = MakeCard("B.DAT", {{"題名", 0, 4}});
  broken.field[1].position = 9;  // past the end of its record
  AddCard(6, broken, "不正", {});
  // Source: 0, 46, an undefined card, the directory, then 1. Target: the same, the broken
  // card, then 2. Sort key: the field without bytes, a number past the fields, a free row,
  // 41, then 3; order 7, then back and no sort key.
  ProjectFromMenu("0{RET}46{RET}9{RET}5{RET}1{RET}"
                  "0{RET}46{RET}9{RET}5{RET}6{RET}2{RET}"
                  "{RET}{RET}4{RET}5{RET}40{RET}41{RET}3{RET}7{RET}{ESC}{RET}");
  EXPECT_EQ(t->ui.console.beeps, 1 + 4 + 5 + 1 + 4 + 1);
  EXPECT_EQ(ListTitles(), (std::vector<std::string>{"old|", "Botchan|", "Rashomon|ni", "Yukiguni|"}));
}

TEST_F(ProjectionTest, EscGoesBackStepByStepAndEndsAtTheSource) {
  // Order → sort key → constraint → target → source; ESC at the source: card 1, no copy.
  ProjectFromMenu("1{RET}2{RET}{RET}{RET}3{RET}{ESC}{ESC}{ESC}{ESC}{ESC}");
  EXPECT_EQ(ListTitles(), (std::vector<std::string>{"old|"}));
  EXPECT_EQ(t->ui.env.currentCard, 1);
  ProjectFromMenu("{UP}{ESC}");
  EXPECT_EQ(ListTitles(), (std::vector<std::string>{"old|"}));
}

TEST_F(ProjectionTest, RebuildsTheIndexesOfTheTarget) {
  list.indexField[1] = 3;  // メモ
  list.indexField[2] = 2;  // 題名
  AddCard(kList, list, "一覧", {old});
  ProjectFromMenu("1{RET}2{RET}{RET}{RET}{RET}");
  const std::string index = ReadBytes(IndexFileName(kList, 2));
  ASSERT_EQ(index.size(), 4096u);
  EXPECT_EQ(index.substr(0, 32), "old     Botchan RashomonYukiguni");
}

TEST_F(ProjectionTest, RebuildsTheIndexesOfEveryCardOnTheTargetsDataFile) {
  // 一覧の索引: a second card on LIST.DAT, searched through an index on 題名.
  CardDef second = list;
  second.indexField[1] = 2;
  AddCard(3, second, "一覧の索引", {old});
  ProjectFromMenu("1{RET}2{RET}{RET}{RET}{RET}");
  EXPECT_EQ(ReadBytes(IndexFileName(3, 2)).substr(0, 32), "old     Botchan RashomonYukiguni");
}

TEST_F(ProjectionTest, EveryCardErasedInOneDialogueHasItsIndexesRebuilt) {
  list.indexField[1] = 2;
  AddCard(kList, list, "一覧", {old});
  WriteBytes(IndexFileName(kList, 2), "old     " + std::string(4088, ' '));  // its record 1
  AddCard(3, MakeCard("OTHER.DAT", {{"題名", 0, 8}}), "別", {});
  // 一覧 erased, back to the target, 別 erased and copied into.
  ProjectFromMenu("1{RET}2{RET}y{RET}{ESC}{ESC}3{RET}y{RET}{RET}");
  EXPECT_EQ(ReadBytes("LIST.DAT"), "");
  EXPECT_EQ(ReadBytes("OTHER.DAT").size(), 3u * 8);
  // The index of the erased 一覧 holds no record any more.
  EXPECT_EQ(ReadBytes(IndexFileName(kList, 2)).find("old"), std::string::npos);
}

// HELP at every question (the page takes a key), then back from the last question to the
// first: each question comes back as it was, and the copy is the one without the detour.
TEST_F(ProjectionTest, HelpAndBackAtEveryQuestionLeadToTheSameCopy) {
  WriteBytes("TOMOSU.HLP", std::string(24 * 740, ' '));
  Project("1{RET}{HELP}x2{RET}{HELP}x{RET}{HELP}x{RET}{HELP}x1{RET}{HELP}x{↑}{↑}{↑}{↑}"
          "1{RET}2{RET}{RET}{RET}{RET}");
  EXPECT_EQ(ListTitles(), (std::vector<std::string>{"old|", "Botchan|", "Rashomon|ni", "Yukiguni|"}));
  // The source question beeps each time it is asked; no constraint field beeps each time.
  EXPECT_EQ(t->ui.console.beeps, 4);
  EXPECT_EQ(t->ui.env.currentCard, kList);
}
