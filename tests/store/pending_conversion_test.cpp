// The hand-over of a design conversion between the converted records and the catalogue: a
// program killed after any of its steps leaves a directory that the next start settles into
// the old design over the old records or the new design over the new ones, never a mix, and
// with no converted file left over.
#include "store/pending_conversion.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "errors/errors.h"
#include "store/index_file.h"
#include "support/test_ui.h"

namespace {

namespace fs = std::filesystem;
constexpr int kCard = 2;

CardDef Card(int length) {
  CardDef c;
  c.dataFile = "CARD.DAT";
  c.fieldCount = 1;
  c.field[1].name = SJ("名");
  c.field[1].length = length;
  c.field[1].position = 1;
  c.recordLength = length;
  c.indexField[1] = 1;
  return c;
}

struct PendingConversionTest : ::testing::Test {
  TempDir dir;
  Ui ui;
  Catalogue cat;
  const CardDef before = Card(4), after = Card(6);
  const std::string oldRecords = "ab  \xff" "d  ", newRecords = "ab    \xff" "d    ";
  PendingConversion p;

  void SetUp() override {
    ResetUi(ui);
    WriteBytes("TOMOSU.FMR", std::string(kCatalogueRecord, ' ') + CardToRecord(before, SJ("本")));
    WriteBytes("CARD.DAT", oldRecords);
    WriteBytes("CARD.DAT.DEL", "TOMOSU-DEL 4\n2 99 32\n");
    ASSERT_TRUE(CatalogueOpen(ui, cat));
    p.card = kCard;
    p.dataFile = "CARD.DAT";
    p.image = CardToRecord(after, SJ("本"));
    p.kept = {{2, 99, 32}};
  }
  bool Settle() {
    std::string problem;
    const bool settled = SettleConversions(ui, cat, problem);
    EXPECT_EQ(problem, "");
    return settled;
  }
  std::string Stored() { return ReadBytes("TOMOSU.FMR").substr(kCatalogueRecord, kCatalogueRecord); }
  // The design and the records agree, and nothing of the conversion is left.
  void ExpectSettled(bool converted) {
    EXPECT_EQ(Stored(), CardToRecord(converted ? after : before, SJ("本")));
    EXPECT_EQ(ReadBytes("CARD.DAT"), converted ? newRecords : oldRecords);
    EXPECT_EQ(ReadBytes("CARD.DAT.DEL"), converted ? "TOMOSU-DEL 6\n2 99 32\n" : "TOMOSU-DEL 4\n2 99 32\n");
    for (const auto& e : fs::directory_iterator(".")) {
      const std::string name = e.path().filename().string();
      EXPECT_EQ(name.find(".CNV"), std::string::npos) << name;
      EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
    }
  }
};

TEST_F(PendingConversionTest, TheJournalReadsBackAndNothingBrokenPassesForOne) {
  p.kept.push_back({7, 65, -1});
  const std::string text = ConversionJournalText(p);
  PendingConversion back;
  ASSERT_TRUE(ParseConversionJournal(text, back));
  EXPECT_EQ(back.card, kCard);
  EXPECT_EQ(back.dataFile, "CARD.DAT");
  EXPECT_EQ(back.image, p.image);
  ASSERT_EQ(back.kept.size(), 2u);
  EXPECT_EQ(back.kept[1].record, 7);
  EXPECT_EQ(back.kept[1].next, -1);
  for (size_t cut : {size_t{0}, size_t{5}, size_t{40}, text.size() - 1})
    EXPECT_FALSE(ParseConversionJournal(text.substr(0, cut), back)) << cut;
  std::string other = text;
  other.replace(11, 1, "0");  // card 0
  EXPECT_FALSE(ParseConversionJournal(other, back));
}

// The conversion's steps in a child killed after each of them in turn, then a start.
TEST_F(PendingConversionTest, AKillAfterAnyStepIsSettledAtTheNextStart) {
  for (int step = 0; step <= 4; ++step) {
    SCOPED_TRACE("killed after step " + std::to_string(step));
    SetUp();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ReplacingFile out;
      if (ReplaceBegin(out, ConvertedFileName("CARD.DAT")) != kOk || ReplaceWrite(out, newRecords) != kOk) _exit(1);
      if (step == 0) raise(SIGKILL);  // while the records are written
      if (ReplaceCommit(out) != kOk) _exit(1);
      if (step == 1) raise(SIGKILL);  // converted, not yet accepted
      if (WriteConversionJournal(p) != kOk) _exit(1);
      if (step == 2) raise(SIGKILL);  // accepted, nothing carried out
      if (!CatalogueWriteImage(ui, cat, kCard, p.image)) _exit(1);
      if (step == 3) raise(SIGKILL);  // the new design over the old records
      if (!FinishConversion(ui, cat, p)) _exit(1);
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(step == 4 ? WIFEXITED(status) && WEXITSTATUS(status) == 0 : WIFSIGNALED(status));
    RemoveDeadTemporaries("");
    EXPECT_TRUE(Settle());
    ExpectSettled(step >= 2);
    // The index reads the records that are there.
    if (step >= 2 && step < 4) {
      EXPECT_EQ(ReadBytes(IndexFileName(kCard, 1)).substr(0, 6), "ab    ");
    }
  }
}

TEST_F(PendingConversionTest, FinishingTwiceGivesTheSame) {
  WriteBytes("CARD.DAT.CNV", newRecords);
  ASSERT_EQ(WriteConversionJournal(p), kOk);
  ASSERT_TRUE(FinishConversion(ui, cat, p));
  // The journal back, as a power cut before its removal reached the disk could leave it.
  ASSERT_EQ(WriteConversionJournal(p), kOk);
  EXPECT_TRUE(Settle());
  ExpectSettled(true);
}

// A journal left behind after its converted records took the data file's place (its
// removal failed), or after the designer put the old design back and removed them, has
// nothing left to do: the card stays as it is, also when its design was saved again since.
TEST_F(PendingConversionTest, AJournalWithNothingLeftToCarryOutOnlyGoes) {
  CardDef later = after;
  later.field[1].name = SJ("書名");
  struct Case {
    const char* what;
    CardDef design;
    bool converted;
  } cases[] = {
      {"the old design put back", before, false},
      {"the design saved again since", later, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    if (c.converted) {
      WriteBytes("CARD.DAT.CNV", newRecords);
      ASSERT_EQ(WriteConversionJournal(p), kOk);
      ASSERT_TRUE(FinishConversion(ui, cat, p));
    }
    ASSERT_EQ(WriteConversionJournal(p), kOk);
    ASSERT_TRUE(CatalogueWriteImage(ui, cat, kCard, CardToRecord(c.design, SJ("本"))));
    const std::string side = ReadBytes("CARD.DAT.DEL");
    EXPECT_TRUE(Settle());
    EXPECT_EQ(Stored(), CardToRecord(c.design, SJ("本")));
    EXPECT_EQ(ReadBytes("CARD.DAT"), c.converted ? newRecords : oldRecords);
    EXPECT_EQ(ReadBytes("CARD.DAT.DEL"), side);
    EXPECT_FALSE(fs::exists(kConversionJournal));
    // The index is built on the design that stands: keys of its field's length.
    EXPECT_EQ(ReadBytes(IndexFileName(kCard, 1)).substr(0, 6), c.converted ? "ab    " : "ab  \xff" "d");
  }
}

TEST_F(PendingConversionTest, AJournalThatIsNotThisCardsConversionIsDropped) {
  WriteBytes("CARD.DAT.CNV", newRecords);
  for (const char* file : {"OTHER.DAT", "TOMOSU.FMR"}) {
    SCOPED_TRACE(file);
    p.dataFile = file;
    ASSERT_EQ(WriteConversionJournal(p), kOk);
    EXPECT_TRUE(Settle());
    ExpectSettled(false);
    EXPECT_TRUE(fs::exists("TOMOSU.FMR"));
  }
}

// A journal that cannot be read or followed through leaves everything as it is, the
// catalogue, the records and the converted file, and says why: nobody can tell which
// design the records are in.
TEST_F(PendingConversionTest, AJournalThatCannotBeFollowedStopsTheStart) {
  const std::string catalogue = ReadBytes("TOMOSU.FMR");
  const std::string cut = ConversionJournalText(p).substr(0, 20);
  struct Case {
    const char* what;
    std::function<void()> plant;
    const char* problem;
  } cases[] = {
      {"cut short", [&] { WriteBytes(kConversionJournal, cut); }, "is damaged"},
      {"no file", [] { fs::create_directory(kConversionJournal); }, "cannot be read (path or file access error)"},
      {"in the way",
       [&] {
         ASSERT_EQ(WriteConversionJournal(p), kOk);
         fs::remove("CARD.DAT");
         fs::create_directories("CARD.DAT/in");  // the converted file cannot take its place
       },
       "cannot be finished (path or file access error)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes("CARD.DAT.CNV", newRecords);
    c.plant();
    const std::string journal = fs::is_regular_file(kConversionJournal) ? ReadBytes(kConversionJournal) : "";
    std::string problem;
    EXPECT_FALSE(SettleConversions(ui, cat, problem));
    EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    EXPECT_TRUE(fs::exists(kConversionJournal));
    if (!journal.empty()) {
      EXPECT_EQ(ReadBytes(kConversionJournal), journal);
    }
    EXPECT_EQ(ReadBytes("CARD.DAT.CNV"), newRecords);
    fs::remove_all(kConversionJournal);
    fs::remove_all("CARD.DAT");
    WriteBytes("CARD.DAT", oldRecords);
    WriteBytes("TOMOSU.FMR", catalogue);
  }
}

}  // namespace
