// The door into a card directory: the readers-writer lock, the conversion a killed program
// left, the sweep of its temporaries.
#include "store/card_directory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "store/pending_conversion.h"
#include "support/test_ui.h"

namespace {

namespace fs = std::filesystem;

// A lock held by "another program": a descriptor of its own, so the lock conflicts.
struct Holder {
  int fd = -1;
  Holder(int how) {
    fd = open("TOMOSU.FMR", O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(flock(fd, how | LOCK_NB), 0);
  }
  ~Holder() { close(fd); }
};

bool Open(Catalogue& cat, LockKind kind, double wait = 0) {
  std::string message;
  DirectoryRequest r;
  r.lock = kind;
  r.waitSeconds = wait;
  const bool open = OpenCardDirectory(cat, r, message);
  EXPECT_EQ(open, message.empty()) << message;
  if (!open) {
    EXPECT_NE(message.find("another TOMOSU program or job is using this directory"), std::string::npos) << message;
  }
  return open;
}

CardDef Card(int length) { return OneFieldCard("CARD.DAT", length); }

TEST(CardDirectory, ReadersSideBySideWritersAlone) {
  TempDir dir;
  WriteBytes("TOMOSU.FMR", "");
  {
    Holder reader(LOCK_SH);
    Catalogue a, b, w;
    EXPECT_TRUE(Open(a, LockKind::Shared));
    EXPECT_TRUE(Open(b, LockKind::Shared));
    EXPECT_FALSE(Open(w, LockKind::Exclusive));
    EXPECT_FALSE(FileIsOpen(w.file));
  }
  {
    Catalogue writer, other;
    EXPECT_TRUE(Open(writer, LockKind::Exclusive));
    EXPECT_FALSE(Open(other, LockKind::Shared));
    EXPECT_FALSE(Open(other, LockKind::Exclusive, 0.05));  // waited, still held
  }
  // A holder that lets go within the wait.
  const pid_t child = fork();
  if (child == 0) {
    Holder h(LOCK_EX);
    usleep(200'000);
    _exit(0);
  }
  usleep(50'000);
  Catalogue waited;
  EXPECT_TRUE(Open(waited, LockKind::Exclusive, 30));
  waitpid(child, nullptr, 0);
}

TEST(CardDirectory, AReaderNeverCreatesTheCatalogueNorWritesWithoutOne) {
  TempDir dir;
  Catalogue cat;
  std::string message;
  DirectoryRequest job;
  job.needCatalogue = true;
  EXPECT_FALSE(OpenCardDirectory(cat, job, message));
  EXPECT_NE(message.find("no card catalogue"), std::string::npos) << message;
  job.needCatalogue = false;
  job.lock = LockKind::Shared;
  EXPECT_FALSE(OpenCardDirectory(cat, job, message));
  EXPECT_TRUE(fs::is_empty("."));
  EXPECT_TRUE(OpenCardDirectory(cat, DirectoryRequest{}, message)) << message;
  EXPECT_TRUE(fs::exists("TOMOSU.FMR"));
}

// A reader that finds a conversion cut short finishes it before it reads, with the
// directory to itself, and keeps it so; beside another reader it is refused instead.
TEST(CardDirectory, AReaderFindingAConversionFinishesItAlone) {
  TempDir dir;
  const std::string before = CardToRecord(Card(4), SJ("本")), after = CardToRecord(Card(6), SJ("本"));
  auto plant = [&] {
    WriteBytes("TOMOSU.FMR", before);
    WriteBytes("CARD.DAT", "ab  cd  ");
    WriteBytes("CARD.DAT.CNV", "ab    cd    ");
    PendingConversion p;
    p.card = 1;
    p.dataFile = "CARD.DAT";
    p.image = after;
    ASSERT_EQ(WriteConversionJournal(p), kOk);
  };
  plant();
  {
    Holder other(LOCK_SH);
    Catalogue cat;
    std::string message;
    DirectoryRequest r;
    r.lock = LockKind::Shared;
    EXPECT_FALSE(OpenCardDirectory(cat, r, message));
    EXPECT_NE(message.find("conversion cut short is to be finished first"), std::string::npos) << message;
    EXPECT_TRUE(fs::exists(kConversionJournal));
    EXPECT_EQ(ReadBytes("TOMOSU.FMR"), before);
  }
  Catalogue cat;
  ASSERT_TRUE(Open(cat, LockKind::Shared));
  EXPECT_EQ(ReadBytes("TOMOSU.FMR"), after);
  EXPECT_EQ(ReadBytes("CARD.DAT"), "ab    cd    ");
  EXPECT_FALSE(fs::exists(kConversionJournal));
  Catalogue second;
  EXPECT_FALSE(Open(second, LockKind::Shared));
}

TEST(CardDirectory, AJournalThatCannotBeFollowedKeepsEveryProgramOut) {
  TempDir dir;
  WriteBytes("TOMOSU.FMR", CardToRecord(Card(4), SJ("本")));
  WriteBytes(kConversionJournal, "TOMOSU-CNV\n1\nCARD");
  for (LockKind kind : {LockKind::Exclusive, LockKind::Shared}) {
    Catalogue cat;
    std::string message;
    DirectoryRequest r;
    r.lock = kind;
    EXPECT_FALSE(OpenCardDirectory(cat, r, message));
    EXPECT_EQ(message,
              "TOMOSU.CNV: the journal of a design conversion cut short is damaged; no card is opened while it stands");
    EXPECT_FALSE(FileIsOpen(cat.file));
    EXPECT_TRUE(fs::exists(kConversionJournal));
  }
}

// What killed programs left is swept, beside the cards' data files in subfolders too; a
// user's file that only looks like a temporary stays.
TEST(CardDirectory, OnlyTheSystemsOwnLeftoversAreSwept) {
  TempDir dir;
  CardDef card = Card(4);
  card.dataFile = "ZAIKO/STOCK.DAT";
  WriteBytes("TOMOSU.FMR", CardToRecord(card, SJ("在庫")));
  fs::create_directory("ZAIKO");
  const std::string earlier = std::string(kReplacementMark) + std::to_string(getpid());  // an earlier run's
  for (const std::string& left : {"TOMOSU.TBL" + earlier, "ZAIKO/STOCK.DAT.DEL" + earlier}) WriteBytes(left, "half");
  WriteBytes("budget.xls.tmp-2024", "the user's");
  WriteBytes("ZAIKO/budget.xls.tmp-2024", "the user's");
  Catalogue cat;
  ASSERT_TRUE(Open(cat, LockKind::Exclusive));
  EXPECT_FALSE(fs::exists("TOMOSU.TBL" + earlier));
  EXPECT_FALSE(fs::exists("ZAIKO/STOCK.DAT.DEL" + earlier));
  EXPECT_EQ(ReadBytes("budget.xls.tmp-2024"), "the user's");
  EXPECT_EQ(ReadBytes("ZAIKO/budget.xls.tmp-2024"), "the user's");
}

}  // namespace
