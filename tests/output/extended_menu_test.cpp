// The extended menu: bulk output, purge, erase all and the two display settings.
#include "output/extended_menu.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include "output/card_dir.h"
#include "platform/file_calls.h"
#include "store/environment_table.h"
#include "store/index_file.h"
#include "store/new_data_file.h"
#include "support/file_faults.h"

namespace {

// A file system that shares blocks (btrfs), whose copy_file_range copies by the kernel (and
// is counted) or refuses with `refusal`.
int FileSystemOfBtrfs(int fd, struct statfs* st) {
  const int rc = SystemFileCalls().fstatfs(fd, st);
  st->f_type = 0x9123683E;
  return rc;
}
int gRefusal = 0;
int gKernelCopies = 0;
ssize_t CopyOrRefuse(int in, off_t* inOffset, int out, off_t* outOffset, size_t n, unsigned flags) {
  if (gRefusal != 0) {
    errno = gRefusal;
    return -1;
  }
  ++gKernelCopies;
  return SystemFileCalls().copyFileRange(in, inOffset, out, outOffset, n, flags);
}

struct ExtendedMenuTest : CardDir {
  // Card 2 gets a third record with blanks before its co-process command and before its
  // number, and loses its first record (deleted, its first byte kept in the side file).
  void PrepareStock() {
    std::string third = "C-3     " "   42" "  echo \"a, b\"";
    third.resize(kStockLength, ' ');
    WriteBytes(kStockFile, ReadBytes(kStockFile) + third);
    Open(kStock);
    ReadRecord(t->ui, t->data, 1);
    ASSERT_TRUE(DeleteRecord(t->ui, t->data, 1));
    CloseDataFile(t->data);
    ASSERT_TRUE(Exists(std::string(kStockFile) + ".DEL"));
  }
  std::string StockRecords(std::initializer_list<int> numbers) {
    std::string out;
    for (int n : numbers) out += RecordOf(kStockFile, kStockLength, n);
    return out;
  }
};

TEST_F(ExtendedMenuTest, PurgeGivesBackEveryLiveRecordByteForByte) {
  // Card 1: the hidden field of record 1, the quotes and comma of record 4 stay; the
  // numbers close up (former 4 and 5 are now 2 and 3).
  const std::string books = RecordOf(kBooksFile, kBooksLength, 1) + RecordOf(kBooksFile, kBooksLength, 4) +
                            RecordOf(kBooksFile, kBooksLength, 5);
  Browse(kBooks, "{F6}2{RET}{ESC}");
  EXPECT_EQ(ReadBytes(kBooksFile), books);
  // Card 2: the leading blanks of the number and of the co-process command stay, the side
  // file of the deleted record goes.
  PrepareStock();
  const std::string stock = StockRecords({2, 3});
  Browse(kStock, "{F6}2{RET}{ESC}");
  EXPECT_EQ(ReadBytes(kStockFile), stock);
  EXPECT_FALSE(Exists(std::string(kStockFile) + ".DEL"));
  EXPECT_FALSE(LeftTemporary("ZAIKO"));
  EXPECT_FALSE(LeftTemporary());
  // Without deleted records the purge changes nothing.
  Browse(kStock, "{F6}2{RET}{ESC}");
  EXPECT_EQ(ReadBytes(kStockFile), stock);
}

TEST_F(ExtendedMenuTest, PurgeRebuildsTheCardsIndex) {
  PrepareStock();
  Browse(kStock, "{F6}2{RET}C-3{RET}{ESC}{ESC}");
  EXPECT_EQ(Trim(FieldValue(t->current, t->data.previous, 1, 1)), "C-3");
  const std::string written = ReadBytes("IX2X1.INX");
  Open(kStock);
  BuildIndex(t->ui, kStock, t->current, t->data, 1);
  EXPECT_EQ(ReadBytes("IX2X1.INX"), written);
}

TEST_F(ExtendedMenuTest, AnUnfinishedPurgeLeavesTheCardAsItWas) {
  const std::string before = ReadBytes(kBooksFile);
  // ESC between records.
  Open(kBooks, "", {"", "", rawkey::kEsc});
  EXPECT_FALSE(PurgeDeletedRecords(t->ui, t->current, t->data));
  EXPECT_EQ(ReadBytes(kBooksFile), before);
  EXPECT_FALSE(LeftTemporary());
  // A full disk: the error message, the end of the program, the old file.
  EXPECT_EXIT(
      {
        Open(kBooks);
        LimitFileSize(100);
        PurgeDeletedRecords(t->ui, t->current, t->data);
      },
      ::testing::ExitedWithCode(3), "ERROR-CODE: 61");
  EXPECT_EQ(ReadBytes(kBooksFile), before);
  EXPECT_FALSE(LeftTemporary());
  // A folder that takes no new file.
  AsUnprivileged([&] {
    chmod("ZAIKO", 0555);
    Open(kStock);
    EXPECT_FALSE(PurgeDeletedRecords(t->ui, t->current, t->data));
    chmod("ZAIKO", 0755);
    EXPECT_FALSE(LeftTemporary("ZAIKO"));
  });
}

TEST_F(ExtendedMenuTest, APurgeInAFolderThatTakesNoNewFileSaysSo) {
  PrepareStock();
  const std::string before = ReadBytes(kStockFile);
  AsUnprivileged([&] {
    chmod("ZAIKO", 0555);
    EXPECT_EXIT(Browse(kStock, "{F6}2{RET}"), ::testing::ExitedWithCode(3), "ERROR-CODE: 75");
    chmod("ZAIKO", 0755);
    EXPECT_EQ(ReadBytes(kStockFile), before);
    EXPECT_FALSE(LeftTemporary("ZAIKO"));
  });
}

TEST_F(ExtendedMenuTest, AKilledPurgeLeavesNoTemporaryFile) {
  const std::string before = ReadBytes(kBooksFile);
  Open(kBooks);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    NewDataFile fresh;
    if (!BeginNewDataFile(t->ui, fresh, t->data)) _exit(1);
    if (fresh.file.named) _exit(77);  // this file system has no unnamed files
    AddRecord(t->ui, fresh, before.substr(0, kBooksLength));
    raise(SIGKILL);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "no unnamed files here";
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_FALSE(LeftTemporary());
  EXPECT_EQ(ReadBytes(kBooksFile), before);
}

// Card 1 with long runs of live records between a deleted and a blank one, and a last
// record cut short; what the purge must leave of it.
struct LongRuns {
  std::string before, after;
};
LongRuns WriteLongRuns() {
  const std::string live = RecordOf(kBooksFile, kBooksLength, 1), other = RecordOf(kBooksFile, kBooksLength, 4);
  std::string deleted = other;
  deleted[0] = '\xff';
  LongRuns r;
  auto add = [&](const std::string& record, int n, bool kept) {
    for (int k = 0; k < n; ++k) {
      r.before += record;
      if (kept) r.after += record;
    }
  };
  add(live, 20000, true);  // 1.6 MB: beyond the first megabyte the kernel copies (in place)
  add(deleted, 1, false);
  add(other, 10, true);
  add(std::string(kBooksLength, ' '), 1, false);
  add(other, 15000, true);
  r.before += "Tail";
  r.after += "Tail" + std::string(kBooksLength - 4, ' ');
  WriteBytes(kBooksFile, r.before);
  return r;
}

TEST_F(ExtendedMenuTest, APurgeOfLongRunsCopiesThemWholeByTheKernelOrThroughTheProgram) {
  FileCalls calls = SystemFileCalls();
  calls.copyFileRange = CopyOrRefuse;
  calls.fstatfs = FileSystemOfBtrfs;
  const FileCalls* system = SwapFileCalls(&calls);
  // Where the file system refuses the copy (another file system, an old kernel, one that
  // cannot), the records go through the program: the same bytes.
  for (int refusal : {0, EXDEV, ENOSYS, EOPNOTSUPP}) {
    SCOPED_TRACE(refusal);
    const LongRuns runs = WriteLongRuns();
    gRefusal = refusal;
    gKernelCopies = 0;
    Open(kBooks);
    EXPECT_TRUE(PurgeDeletedRecords(t->ui, t->current, t->data));
    CloseDataFile(t->data);
    EXPECT_TRUE(ReadBytes(kBooksFile) == runs.after) << ReadBytes(kBooksFile).size() << " bytes";
    EXPECT_EQ(gKernelCopies > 0, refusal == 0);
    EXPECT_FALSE(LeftTemporary());
  }
  gRefusal = 0;
  SwapFileCalls(system);
}

TEST_F(ExtendedMenuTest, APurgeOfLongRunsIsTheOldFileOrTheNewWhicheverCallFails) {
  const LongRuns runs = WriteLongRuns();
  for (FileFault fault : {FileFault::Io, FileFault::NoSpace, FileFault::Interrupt, FileFault::ShortWrite}) {
    int points = 0;
    for (int at = 1;; ++at) {
      SCOPED_TRACE(std::string(FileFaultName(fault)) + " at call " + std::to_string(at));
      WriteBytes(kBooksFile, runs.before);
      const pid_t pid = fork();
      if (pid == 0) {
        freopen("/dev/null", "w", stderr);  // the screen of the error, left for the status to tell
        Open(kBooks);
        FaultyFiles faults(fault, at);
        const bool purged = PurgeDeletedRecords(t->ui, t->current, t->data);
        // 0: done with no fault, 2: done over a fault, 5: refused (told through the error flag).
        _exit(!purged ? 5 : faults.Fired() ? 2 : 0);
      }
      int status = 0;
      waitpid(pid, &status, 0);
      ASSERT_TRUE(WIFEXITED(status));
      const int code = WEXITSTATUS(status);  // 3: the error shown, the program ended
      const std::string now = ReadBytes(kBooksFile);
      EXPECT_TRUE(now == runs.before || now == runs.after) << now.size() << " bytes, status " << code;
      if (code == 0 || code == 2) {
        EXPECT_TRUE(now == runs.after);
      }
      if (code == 5) {
        EXPECT_TRUE(now == runs.before);
      }
      EXPECT_FALSE(LeftTemporary());
      if (code == 0) break;
      ++points;
    }
    EXPECT_GT(points, 2) << FileFaultName(fault);
  }
}

TEST_F(ExtendedMenuTest, EraseAllOnlyWithY) {
  PrepareStock();
  const std::string before = ReadBytes(kStockFile);
  for (const char* keys : {"{F6}3{RET}n{ESC}", "{F6}3{RET}{RET}{ESC}", "{F6}3{RET}{ESC}{ESC}"}) {
    Browse(kStock, keys);
    EXPECT_EQ(ReadBytes(kStockFile), before) << keys;
  }
  // The card's index holds the records before the erase.
  Open(kStock);
  BuildIndex(t->ui, kStock, t->current, t->data, 1);
  CloseDataFile(t->data);
  const std::string full = ReadBytes("IX2X1.INX");
  Browse(kStock, "{F6}3{RET}y{ESC}");
  EXPECT_EQ(ReadBytes(kStockFile), "");
  EXPECT_FALSE(Exists(std::string(kStockFile) + ".DEL"));
  // The index is what a fresh build of the empty card gives, and a search finds nothing.
  const std::string written = ReadBytes("IX2X1.INX");
  EXPECT_TRUE(written != full) << "the index of the erased records stayed";
  Open(kStock);
  BuildIndex(t->ui, kStock, t->current, t->data, 1);
  EXPECT_EQ(ReadBytes("IX2X1.INX"), written);
  Browse(kStock, "C-3{RET}{RET}{ESC}");
  EXPECT_EQ(Trim(FieldValue(t->current, t->data.previous, 1, 1)), "");
}

TEST_F(ExtendedMenuTest, BulkOutputPutsOutEveryLiveRecordInFileOrder) {
  // The same as F2 on each record shown, in list mode 4 (the table's).
  Browse(kBooks, "{RET}{F2}{RET}{F2}{RET}{F2}{ESC}{ESC}");
  const std::string byHand = ReadBytes("CTBL1.TXT");
  ASSERT_EQ(byHand.substr(0, Expected("LIST-MODE4.TXT").size()), Expected("LIST-MODE4.TXT"));
  std::filesystem::remove("CTBL1.TXT");
  Browse(kBooks, "{F6}1{RET}{ESC}");
  EXPECT_EQ(ReadBytes("CTBL1.TXT"), byHand);
  // Deleted records never go out, even while they are shown.
  std::filesystem::remove("CTBL1.TXT");
  Browse(kBooks, "{F6}5{RET}1{F6}1{RET}{ESC}");
  EXPECT_EQ(t->browser.showDeleted, 1);
  EXPECT_EQ(ReadBytes("CTBL1.TXT"), byHand);
  // Printed in mode 1, with the closing form feed when the card browser ends.
  Browse(kBooks, "{RET}{F5}1{ESC}{F6}1{RET}{ESC}");
  EXPECT_EQ(ReadBytes("TOMOSU.PRN"), byHand + "\f");
  // ESC stops between records: the first record is out, the rest not.
  std::filesystem::remove("CTBL1.TXT");
  t->ui.env.listMode = 4;
  Open(kBooks, "", {"", rawkey::kEsc});
  t->ui.env.listMode = 4;
  BulkOutput(t->ui, t->catalogue, t->output, t->current, t->data);
  EXPECT_EQ(ReadBytes("CTBL1.TXT"), Expected("LIST-MODE4.TXT").substr(0, Expected("LIST-MODE4.TXT").find("\r\n" + SJ("書名")) + 2));
}

TEST_F(ExtendedMenuTest, DisplaySettings) {
  // Frame lines: kept in the table at once; 2 or more asks again.
  Browse(kBooks, "{F6}4{RET}20{ESC}");
  Ui written;
  ReadEnvironment(written);
  EXPECT_EQ(written.env.frameLines, 0);
  Browse(kBooks, "{F6}4{RET}1{ESC}");
  ReadEnvironment(written);
  EXPECT_EQ(written.env.frameLines, 1);
  // Show deleted: the scan stops at the deleted record 2 (memory only).
  Browse(kBooks, "{F6}5{RET}1{RET}{RET}{ESC}{ESC}");
  EXPECT_EQ(t->browser.showDeleted, 1);
  EXPECT_EQ(t->data.previous[0], '\xff');
  Browse(kBooks, "{F6}5{RET}0{RET}{RET}{ESC}{ESC}");
  EXPECT_EQ(U8(Trim(FieldValue(t->current, t->data.previous, 1, 1))), "Tale, \"of\" Two");
}

TEST_F(ExtendedMenuTest, MenuScreenHelpAndLeaving) {
  EXPECT_EXIT(Browse(kBooks, "{F6}"), ::testing::ExitedWithCode(3), "5.削除カード表示       \\(選択\\):");
  // Help, then the menu again; ESC or a number the menu does not have leaves it.
  const std::string before = ReadBytes(kBooksFile);
  Browse(kBooks, "{F6}{HELP}x9{RET}{F6}{ESC}{ESC}");
  EXPECT_EQ(ReadBytes(kBooksFile), before);
  EXPECT_EQ(t->ui.console.beeps, 0);
}

}  // namespace
