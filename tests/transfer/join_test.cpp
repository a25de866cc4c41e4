// The join from the main menu: the dialogue, the matching by key, the transfer of records
// that matched nothing, and the results against the first-match rule done the slow way.
#include "catalogue/tomosu_state.h"
#include "transfer/join.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <random>

#include "catalogue/main_menu.h"
#include "platform/sjis.h"
#include "store/data_file.h"
#include "store/index_file.h"
#include "toolkit/draw.h"
#include "transfer/field_mapping.h"
#include "transfer_support.h"

namespace {

constexpr int kUpdates = 1;

// Inside a death test: writes past this many bytes of any file fail, as on a full disk.
void LimitFileSize(rlim_t bytes) {
  signal(SIGXFSZ, SIG_IGN);
  rlimit limit{bytes, bytes};
  setrlimit(RLIMIT_FSIZE, &limit);
}
constexpr int kBooks = 2;

struct JoinTest : ::testing::Test, TransferFixture {
  // 更新: コード (6), 題名 (12), 価格 (number, 6), メモ (not in 蔵書), 秘 (hidden, 2), and
  // a field without bytes.
  CardDef updates = MakeCard("UPD.DAT", {{"コード", 0, 6}, {"題名", 0, 12}, {"価格", 1, 6}, {"メモ", 0, 4},
                                         {"秘", 9, 2}, {"空", 0, 0}});
  // 蔵書: 題名 (12), コード (8), 価格 (number, 4), 場所 (not in 更新), 秘 (hidden, 2).
  CardDef books = MakeCard("BOOKS.DAT", {{"題名", 0, 12}, {"コード", 0, 8}, {"価格", 1, 4}, {"場所", 0, 6}, {"秘", 9, 2}});

  void SetUp() override {
    std::string deleted = MakeRecord(updates, {"D4", "Del D", "400"});
    deleted[0] = '\xff';
    AddCard(kUpdates, updates, "更新",
            {MakeRecord(updates, {"A1", "New A", "100"}), MakeRecord(updates, {"B2", "New B", "200"}),
             MakeRecord(updates, {"A1", "Dup A", "300"}), deleted, MakeRecord(updates, {"", "No key", "5"}),
             MakeRecord(updates, {"", "", "", "memo"}), MakeRecord(updates, {" C3 ", "New C", "9"})});
    // The first byte of the deleted update, kept beside its data file.
    WriteBytes("UPD.DAT.DEL", "TOMOSU-DEL 30\n4 68 52\n");
    std::string gone = MakeRecord(books, {"Old B", "B2", "2", "top"});
    gone[0] = '\xff';
    AddCard(kBooks, books, "蔵書",
            {MakeRecord(books, {"Old A", "A1", "1", "shelf"}), MakeRecord(books, {"Old A2", " A1", "1", "desk"}),
             MakeRecord(books, {"No code", "", "1", "box"}), gone, MakeRecord(books, {"Old D", "D4", "4", "bag"}),
             MakeRecord(books, {"Old Q", "Q7", "7", "floor"})});
  }

  void JoinFromMenu(const std::string& keys, const std::vector<std::string>& waiting = {}) {
    Start("{F4}" + keys, waiting);
    MenuCalls calls;
    calls.browse = [](Tomosu&) {};
    MainMenuPass(*t, calls);
    EXPECT_EQ(t->ui.console.keys.next, t->ui.console.keys.keys.size()) << "keys left: " << keys;
  }
  // Each book as 題名|コード|価格|場所, deleted ones marked with a leading "x".
  std::vector<std::string> Books() {
    std::vector<std::string> out;
    const std::string data = ReadBytes("BOOKS.DAT");
    const size_t length = static_cast<size_t>(books.recordLength);
    for (size_t at = 0; at + length <= data.size(); at += length) {
      std::string r = data.substr(at, length);
      std::string mark = r[0] == '\xff' ? "x" : "";
      if (r[0] == '\xff') r[0] = ' ';
      std::string s = mark;
      for (int i = 1; i <= 4; ++i) s += (i > 1 ? "|" : "") + U8(Trim(FieldValue(books, r, i, 1)));
      out.push_back(s);
    }
    return out;
  }
};

}  // namespace

TEST_F(JoinTest, ReplacesMatchingRecordsFromTheFirstSourceOfTheirKey) {
  JoinFromMenu("1{RET}2{RET}1{RET}2{RET}{RET}");
  EXPECT_EQ(Books(), (std::vector<std::string>{
                         "New A|A1|1|",  // 価格 "   100" cut to its first 4 bytes
                         "New A|A1|1|",  // the same key: the same (first) source record
                         "No code||1|box",  // an empty key is never replaced
                         "New B|B2|2|",  // a deleted target record becomes live
                         "Del D|D4|4|",  // a deleted source record matches by its own text
                         "Old Q|Q7|7|floor",
                     }));
  EXPECT_EQ(t->ui.env.currentCard, kBooks);
  EXPECT_EQ(t->ui.env.workMode, 4);
}

TEST_F(JoinTest, UnmatchedSourceRecordsAreAppendedOnRequest) {
  JoinFromMenu("1{RET}2{RET}1{RET}2{RET}y");
  const std::vector<std::string> all = Books();
  // The second A1, the record without a key and C3; not the deleted one (matched anyway),
  // not the one whose copied fields are all blank.
  ASSERT_EQ(all.size(), 9u) << testing::PrintToString(all);
  EXPECT_EQ(all[6], "Dup A|A1|3|");
  EXPECT_EQ(all[7], "No key|||");
  EXPECT_EQ(all[8], "New C|C3||");
}

TEST_F(JoinTest, EscDuringTheMatchingAppendsEverySourceNotMatchedSoFar) {
  // The looks: the key table's seven, then ESC at the second target record.
  JoinFromMenu("1{RET}2{RET}1{RET}2{RET}Y", {"", "", "", "", "", "", "", "", "\x1b"});
  const std::vector<std::string> all = Books();
  ASSERT_EQ(all.size(), 6u + 4);
  EXPECT_EQ(all[1], "Old A2|A1|1|desk");  // not reached
  EXPECT_EQ(all[6], "New B|B2|2|");       // matched nothing before the ESC
}

TEST_F(JoinTest, ADeletedTargetRecordMatchesByItsOwnTextAsADeletedSourceDoes) {
  // The deleted book "Old B" keyed by 題名, its first field: the byte the deletion replaced
  // is kept beside the data file, and its key is the text the user deleted.
  WriteBytes("BOOKS.DAT.DEL", "TOMOSU-DEL 32\n4 79 108\n");
  AddCard(kUpdates, updates, "更新", {MakeRecord(updates, {"B9", "Old B", "250"})});
  JoinFromMenu("1{RET}2{RET}2{RET}1{RET}y");
  const std::vector<std::string> all = Books();
  ASSERT_EQ(all.size(), 6u) << testing::PrintToString(all);  // matched, so not appended
  EXPECT_EQ(all[3], "Old B|B9|2|");                           // live, with the update's values
  EXPECT_FALSE(std::filesystem::exists("BOOKS.DAT.DEL"));     // nothing left to restore
}

TEST_F(JoinTest, ACardIsNeverJoinedIntoItselfNorIntoAnotherCardOnItsRecords) {
  // 蔵書 joined into itself would rebuild every matched record from a blank buffer over the
  // record it was read from: its hidden values gone, a second record of a key overwritten.
  std::string hidden = MakeRecord(books, {"Old A", "A1", "1", "shelf", "HH"});
  AddCard(kBooks, books, "蔵書", {hidden, MakeRecord(books, {"Old A2", "A1", "2", "desk", "KK"})});
  const std::string before = ReadBytes("BOOKS.DAT");
  CardDef alias = books;
  AddCard(3, alias, "蔵書の別名", {hidden, MakeRecord(books, {"Old A2", "A1", "2", "desk", "KK"})});
  // Target 2 and 3: a beep each and the question again; then 1 is taken.
  JoinFromMenu("2{RET}2{RET}3{RET}1{RET}2{RET}1{RET}{RET}");
  EXPECT_EQ(t->ui.console.beeps, 1 + 2);
  EXPECT_EQ(ReadBytes("BOOKS.DAT"), before);
  EXPECT_EQ(t->ui.env.currentCard, kUpdates);
  EXPECT_EQ(U8(Trim(FieldValue(updates, Record("UPD.DAT", updates.recordLength, 1), 2, 1))), "Old A");
}

TEST_F(JoinTest, ADeletedRecordWhoseFirstByteIsLostHasNoKey) {
  // Deleted on the old machine: nothing kept beside the data file. "A100" with its first
  // byte under the mark is not "100".
  const CardDef keyed = MakeCard("K.DAT", {{"コード", 0, 6}, {"題名", 0, 12}});
  std::string lost = MakeRecord(keyed, {"A100", "Lost"});
  lost[0] = '\xff';
  AddCard(kUpdates, keyed, "更新", {lost, MakeRecord(keyed, {"B200", "Live"})});
  std::string gone = MakeRecord(books, {"Gone", "A200", "1", "box"});
  gone[0] = '\xff';
  AddCard(kBooks, books, "蔵書",
          {MakeRecord(books, {"Old", "100", "1", "shelf"}), MakeRecord(books, {"Old2", "B200", "2", "desk"})});
  JoinFromMenu("1{RET}2{RET}1{RET}2{RET}y");
  EXPECT_EQ(Books(), (std::vector<std::string>{"Old|100|1|shelf", "Live|B200||"}));

  // The same on the target's side: a deleted book whose first field is its key.
  AddCard(kUpdates, keyed, "更新", {MakeRecord(keyed, {"one", "Update"})});
  AddCard(kBooks, books, "蔵書", {gone});
  JoinFromMenu("1{RET}2{RET}1{RET}1{RET}{RET}");
  EXPECT_EQ(Books(), (std::vector<std::string>{"xone|A200|1|box"}));
}

TEST_F(JoinTest, TheLastQuestionSaysWhatARewrittenRecordLoses) {
  JoinFromMenu("1{RET}2{RET}1{RET}2{RET}{RET}");
  // The screen as the answer was awaited, then cleared for the transfer.
  EXPECT_EQ(AwaitedRowText(t->ui.console, 21).find("一致した結合先のカードは空白から作り直されます"), 1u);
  EXPECT_EQ(AwaitedRowText(t->ui.console, 22).find("隠し項目・コプロセスのコマンドは空白になります"), 1u);
  EXPECT_EQ(Row(t->ui, 21), "");
}

TEST_F(JoinTest, BadNumbersSayWhyAndAskAgain) {
  AddCard(5, MakeCard("SUB", {{"題名", 0, 4}}), "壊れた", {});
  std::filesystem::remove("SUB");
  std::filesystem::create_directory("SUB");  // its data file cannot be opened
  // Target: 0, 46, an undefined card, the directory (each "カードがありません" and a key).
  // Source key: 0, 41, a field of length 0, a free row, then 1. Target key: the hidden
  // field, then 2 (each "その項目はありません" and a key).
  JoinFromMenu("1{RET}0{RET}x46{RET}x9{RET}x5{RET}x2{RET}"
               "0{RET}x41{RET}x6{RET}x7{RET}x1{RET}5{RET}x2{RET}{RET}");
  EXPECT_EQ(t->ui.console.beeps, 1 + 4 + 4 + 1);
  EXPECT_EQ(Books()[0], "New A|A1|1|");
}

TEST_F(JoinTest, EscWhileUnmatchedRecordsAreAppendedKeepsThoseAppended) {
  // The looks: seven for the key table, six for the matching, then ESC at the fourth source
  // slot of the appending (slot 3, the second A1, is appended before it).
  std::vector<std::string> looks(13 + 3, "");
  looks.push_back("\x1b");
  JoinFromMenu("1{RET}2{RET}1{RET}2{RET}y", looks);
  const std::vector<std::string> all = Books();
  ASSERT_EQ(all.size(), 7u);
  EXPECT_EQ(all[6], "Dup A|A1|3|");
}

TEST_F(JoinTest, EscWhileTheKeysAreReadMatchesOnlyTheSlotsRead) {
  // ESC at the third look: updates 1 and 2 are in the key table, the rest are not.
  Start("", {"", "", "\x1b"});
  ASSERT_TRUE(CatalogueRead(t->ui, t->catalogue, kUpdates, t->current));
  ASSERT_TRUE(CatalogueReadOther(t->ui, t->catalogue, kBooks, t->other));
  ASSERT_TRUE(OpenDataFile(t->ui, t->data, t->current));
  const JoinCounts counts = TransferByKey(t->ui, t->catalogue, t->current, t->other, t->data, kBooks, 1, 2,
                                          false);
  EXPECT_EQ(counts.replaced, 3);  // both A1 and B2, not D4
  EXPECT_EQ(Books()[4], "Old D|D4|4|bag");
  // Row 24: the count of the matching, over the target's slots; in the window the last
  // record replaced (B2).
  EXPECT_EQ(Row(t->ui, 24), "  6 / 6") << ScreenDump(t->ui);
  EXPECT_NE(ScreenDump(t->ui).find("New B"), std::string::npos) << ScreenDump(t->ui);
}

TEST_F(JoinTest, ATargetFileWithAPartialRecordKeepsItsWholeRecords) {
  const std::string before = ReadBytes("BOOKS.DAT");
  WriteBytes("BOOKS.DAT", before + "xyz");
  JoinFromMenu("1{RET}2{RET}1{RET}2{RET}y");
  const std::string after = ReadBytes("BOOKS.DAT");
  // The partial record is no record: the appended ones take its place at the end.
  EXPECT_EQ(after.size(), before.size() + 3 * static_cast<size_t>(books.recordLength));
  EXPECT_EQ(Books()[5], "Old Q|Q7|7|floor");
}

TEST_F(JoinTest, ASourceRecordCutShortAtTheEndStillMatches) {
  // The last update holds only its code and title: its key is read like any other, and
  // what the file lacks reads as blanks.
  WriteBytes("UPD.DAT", ReadBytes("UPD.DAT") + MakeRecord(updates, {"Q7", "New Q"}).substr(0, 18));
  JoinFromMenu("1{RET}2{RET}1{RET}2{RET}{RET}");
  EXPECT_EQ(Books()[5], "New Q|Q7||");
}

TEST_F(JoinTest, EscGoesBackStepByStepAndChangesNothing) {
  const std::string before = ReadBytes("BOOKS.DAT");
  JoinFromMenu("1{RET}2{RET}1{RET}2{RET}{ESC}{ESC}{ESC}{ESC}{ESC}");
  EXPECT_EQ(ReadBytes("BOOKS.DAT"), before);
  EXPECT_EQ(t->ui.env.currentCard, 1);
}

TEST_F(JoinTest, AFullDiskLeavesTheTargetAsItWas) {
  const std::string before = ReadBytes("BOOKS.DAT");
  const std::string kept = "TOMOSU-DEL 32\n4 79 108\n";
  WriteBytes("BOOKS.DAT.DEL", kept);
  // Writes past 100 bytes of any file fail, as on a full disk: not even the records
  // replaced before the failure are in the target.
  EXPECT_EXIT(
      {
        LimitFileSize(100);
        JoinFromMenu("1{RET}2{RET}1{RET}2{RET}y");
      },
      ::testing::ExitedWithCode(3), "ERROR-CODE: 61");
  EXPECT_EQ(ReadBytes("BOOKS.DAT"), before);
  EXPECT_EQ(ReadBytes("BOOKS.DAT.DEL"), kept);
  for (const auto& entry : std::filesystem::directory_iterator("."))
    EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

TEST_F(JoinTest, AJoinInAFolderThatTakesNoNewFileSaysSo) {
  const std::string before = ReadBytes("BOOKS.DAT");
  AsUnprivileged([&] {
    chmod(".", 0555);
    EXPECT_EXIT(JoinFromMenu("1{RET}2{RET}1{RET}2{RET}y"), ::testing::ExitedWithCode(3), "ERROR-CODE: 75");
    chmod(".", 0755);
    EXPECT_EQ(ReadBytes("BOOKS.DAT"), before);
  });
}

TEST_F(JoinTest, RebuildsTheIndexesOfTheTarget) {
  books.indexField[1] = 1;
  AddCard(kBooks, books, "蔵書", {MakeRecord(books, {"Old A", "A1"})});
  JoinFromMenu("1{RET}2{RET}1{RET}2{RET}{RET}");
  EXPECT_EQ(ReadBytes(IndexFileName(kBooks, 1)).substr(0, 12), "New A       ");
}

TEST_F(JoinTest, AnotherCardOnTheTargetsRecordsSeesTheResult) {
  // Card 3 names 蔵書's data file in other letters, as cards copied from old disks do: the
  // joined records take the place of that file, not of a new one beside it, and card 2
  // reads them, its index rebuilt.
  books.indexField[1] = 1;
  AddCard(kBooks, books, "蔵書", {MakeRecord(books, {"Old A", "A1"}), MakeRecord(books, {"Old Q", "Q7"})});
  CardDef alias = books;
  alias.dataFile = "books.dat";
  AddCard(3, alias, "蔵書の別名", {});
  std::filesystem::remove("books.dat");
  JoinFromMenu("1{RET}3{RET}1{RET}2{RET}{RET}");
  EXPECT_FALSE(std::filesystem::exists("books.dat"));
  EXPECT_EQ(Books(), (std::vector<std::string>{"New A|A1|1|", "Old Q|Q7||"}));
  EXPECT_EQ(ReadBytes(IndexFileName(kBooks, 1)).substr(0, 12), "New A       ");
}

// The join against the first-match rule done the slow way, on random cards with numeric
// keys of two lengths (equal once their blanks are removed), repeated and empty keys; the
// last rounds on larger cards with a sort memory so small that every key table goes to
// disk in many runs.
TEST(JoinKeys, SameResultsAsTheFirstMatchRule) {
  TransferFixture f;
  const CardDef source = MakeCard("S.DAT", {{"番号", 1, 5}, {"値", 0, 4}});
  const CardDef target = MakeCard("T.DAT", {{"値", 0, 4}, {"番号", 1, 3}});
  std::mt19937 rng(3);
  for (int round = 0; round < 24; ++round) {
    const bool large = round >= 20;
    if (large) setenv("TOMOSU_SORT_MEMORY", "4K", 1);
    std::vector<std::string> s, tg;
    const unsigned most = large ? 5000 : 200;
    const int ns = static_cast<int>(rng() % most), nt = static_cast<int>(rng() % most);
    const auto key = [&] { return rng() % 8 == 0 ? std::string() : std::to_string(rng() % (large ? 900 : 50)); };
    for (int i = 0; i < ns; ++i) s.push_back(MakeRecord(source, {key(), "s" + std::to_string(i)}));
    for (int i = 0; i < nt; ++i) tg.push_back(MakeRecord(target, {"t" + std::to_string(i), key()}));
    f.AddCard(1, source, "S", s);
    f.AddCard(2, target, "T", tg);
    // The rule: each target record takes the first source record of its key.
    const FieldMapping m = BuildFieldMapping(source, target);
    std::string expected;
    std::vector<bool> used(s.size());
    for (const std::string& r : tg) {
      std::string out = r;
      const std::string k = Trim(FieldValue(target, r, 2, 1));
      for (size_t i = 0; i < s.size() && !k.empty(); ++i) {
        if (Trim(FieldValue(source, s[i], 1, 1)) == k) {
          BuildTargetRecord(m, source, s[i], target, out, 0);
          out.resize(static_cast<size_t>(target.recordLength));
          used[i] = true;
          break;
        }
      }
      expected += out;
    }
    for (size_t i = 0; i < s.size(); ++i) {
      if (used[i]) continue;
      std::string out;
      BuildTargetRecord(m, source, s[i], target, out, 0);
      expected += out.substr(0, static_cast<size_t>(target.recordLength));
    }
    f.Start("");
    ASSERT_TRUE(CatalogueRead(f.t->ui, f.t->catalogue, 1, f.t->current));
    ASSERT_TRUE(CatalogueReadOther(f.t->ui, f.t->catalogue, 2, f.t->other));
    ASSERT_TRUE(OpenDataFile(f.t->ui, f.t->data, f.t->current));
    TransferByKey(f.t->ui, f.t->catalogue, f.t->current, f.t->other, f.t->data, 2, 1, 2, true);
    CloseDataFile(f.t->data);
    unsetenv("TOMOSU_SORT_MEMORY");
    ASSERT_EQ(ReadBytes("T.DAT"), expected) << "round " << round;
  }
}

// HELP at every question (the page takes a key), then back from the last question to the
// first: the join is the one without the detour.
TEST_F(JoinTest, HelpAndBackAtEveryQuestionLeadToTheSameJoin) {
  WriteBytes("TOMOSU.HLP", std::string(24 * 740, ' '));
  JoinFromMenu("1{RET}{HELP}x2{RET}{HELP}x1{RET}{HELP}x2{RET}{HELP}x{↑}{↑}{↑}{↑}1{RET}2{RET}1{RET}2{RET}{RET}");
  const std::vector<std::string> books = Books();
  ASSERT_EQ(books.size(), 6u);
  EXPECT_EQ(books[0], "New A|A1|1|");
  EXPECT_EQ(books[3], "New B|B2|2|");
  EXPECT_EQ(books[5], "Old Q|Q7|7|floor");
  EXPECT_EQ(t->ui.env.currentCard, kBooks);
}
