// Files that are not what they should be: FIFOs and folders under the system's names, huge
// small files, a write that stops part-way, temporary files of killed programs, names that
// leave the directory.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/test_ui.h"

namespace {

namespace fs = std::filesystem;

// Runs body in a child process that an alarm ends after two seconds, so that a call that
// blocks fails the test instead of hanging it. The child's exit status comes back (-1 when
// it was killed).
template <typename Body>
int InChild(Body body) {
  pid_t pid = fork();
  if (pid == 0) {
    alarm(2);
    _exit(body());
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(FilesSafety, OpensNothingButRegularFilesAndNeverBlocks) {
  TempDir dir;
  ASSERT_EQ(mkfifo("TOMOSU.HLP", 0644), 0);
  fs::create_directory("TOMOSU.TBL");
  struct Case {
    const char* name;
    OpenMode mode;
    int code;
  } cases[] = {
      {"TOMOSU.HLP", OpenMode::Read, kAccessError},
      {"tomosu.hlp", OpenMode::ReadWrite, kAccessError},
      {"TOMOSU.HLP", OpenMode::Append, kDeviceUnavailable},  // no reader at the other end
      {"TOMOSU.TBL", OpenMode::Read, kAccessError},
      {"TOMOSU.TBL", OpenMode::ReadWrite, kAccessError},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InChild([&] {
                File f;
                return FileOpen(f, c.name, c.mode);
              }),
              c.code)
        << c.name;
  }
  std::string text;
  EXPECT_EQ(InChild([&] { return FileReadWhole("TOMOSU.HLP", text); }), kAccessError);
  // A regular file still opens, and its reads block as reads of a file do.
  WriteBytes("CTBL1.DAT", "abc");
  File f;
  ASSERT_EQ(FileOpen(f, "CTBL1.DAT", OpenMode::ReadWrite), kOk);
  EXPECT_EQ(ReadBytes("CTBL1.DAT"), "abc");
}

TEST(FilesSafety, ReadWholeStopsAtItsLimit) {
  SKIP_UNDER_ADDRESS_SANITIZER();
  TempDir dir;
  {
    File f;
    ASSERT_EQ(FileOpen(f, "TOMOSU.TBL", OpenMode::ReadWrite), kOk);
    ASSERT_EQ(FileWriteAt(f, 0, " 0 \r\n", 5), kOk);
    ASSERT_EQ(FileTruncate(f, int64_t{3} << 30), kOk);  // 3 GiB, sparse
  }
  // With the address space of the child kept small, reading the file whole cannot succeed.
  EXPECT_EQ(InChild([] {
              rlimit limit{512 << 20, 512 << 20};
              setrlimit(RLIMIT_AS, &limit);
              std::string text;
              int rc = FileReadWhole("TOMOSU.TBL", text, 64 * 1024);
              return rc == kOk && text.size() == 64 * 1024 && text.compare(0, 5, " 0 \r\n") == 0 ? 0 : 1;
            }),
            0);
  std::string small;
  WriteBytes("X", "0123456789");
  ASSERT_EQ(FileReadWhole("X", small, 4), kOk);
  EXPECT_EQ(small, "0123");
  ASSERT_EQ(FileReadWhole("X", small), kOk);
  EXPECT_EQ(small, "0123456789");
}

TEST(FilesSafety, AnAppendThatFailsPartWayLeavesTheFileAsItWas) {
  TempDir dir;
  WriteBytes("CTBL1.TXT", std::string(50, 'a'));
  // A file-size limit of 100 bytes: 50 of the 134 bytes fit, then the write fails.
  int code = InChild([] {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{100, 100};
    setrlimit(RLIMIT_FSIZE, &limit);
    File f;
    if (FileOpen(f, "CTBL1.TXT", OpenMode::Append) != kOk) return 1;
    return FileAppend(f, std::string(134, 'b'));
  });
  EXPECT_EQ(code, kDiskFull);
  EXPECT_EQ(ReadBytes("CTBL1.TXT"), std::string(50, 'a'));
}

TEST(FilesSafety, OnlyTheTemporariesOfDeadProcessesAreRemoved) {
  TempDir dir;
  pid_t dead = fork();
  if (dead == 0) _exit(0);
  int status = 0;
  waitpid(dead, &status, 0);
  const std::string d = std::to_string(dead);
  const std::string mark = kReplacementMark;
  WriteBytes("TOMOSU.TBL" + mark + d, "x");
  WriteBytes("CTBL1.DAT.DEL" + mark + std::to_string(getpid()), "x");  // an earlier run's
  // Not ours: a live process's, a user's files that only look like temporaries, a folder.
  const std::vector<std::string> kept = {"TOMOSU.TBL" + mark + "1", "NOTES" + mark + "abc", mark + d,
                                         "budget.xls.tmp-2024", "CTBL1.DAT.tmp-" + d, "X.tomosu.tmp-"};
  for (const std::string& name : kept) WriteBytes(name, "x");
  fs::create_directory("SUB" + mark + d);
  RemoveDeadTemporaries("");
  EXPECT_FALSE(fs::exists("TOMOSU.TBL" + mark + d));
  EXPECT_FALSE(fs::exists("CTBL1.DAT.DEL" + mark + std::to_string(getpid())));
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(name)) << name;
  EXPECT_TRUE(fs::is_directory("SUB" + mark + d));

  fs::create_directory("ZAIKO");
  WriteBytes("ZAIKO/STOCK.DAT.DEL" + mark + d, "x");
  RemoveDeadTemporaries("ZAIKO");
  EXPECT_FALSE(fs::exists("ZAIKO/STOCK.DAT.DEL" + mark + d));
}

TEST(FilesSafety, ReplaceWholeNeverWritesThroughWhatStandsUnderItsTemporaryName) {
  TempDir dir;
  // The temporary name carries the process number: a FIFO left under it by an earlier
  // process of that number must neither block the write nor stay.
  EXPECT_EQ(InChild([] {
              const std::string temp = "TOMOSU.TBL" + std::string(kReplacementMark) + std::to_string(getpid());
              if (mkfifo(temp.c_str(), 0644) != 0) return 100;
              int rc = FileReplaceWhole("TOMOSU.TBL", "table");
              return rc != kOk ? rc : fs::exists(temp) ? 101 : 0;
            }),
            0);
  EXPECT_EQ(ReadBytes("TOMOSU.TBL"), "table");
}

// What stands in the directory while a file is replaced, after ESC, and after the commit:
// the old file until the commit, the new one after it with the old one's access rights,
// and never a temporary file once it is over; a killed writer leaves at most a temporary
// file that the next start removes.
TEST(FilesSafety, AReplacedFileIsTheOldOneOrTheNewOneWhole) {
  TempDir dir;
  WriteBytes("CARD.DAT", "old");
  chmod("CARD.DAT", 0640);
  auto temporaries = [] {
    int n = 0;
    for (const auto& e : fs::directory_iterator(".")) n += e.path().filename().string() != "CARD.DAT";
    return n;
  };
  {
    ReplacingFile f;
    ASSERT_EQ(ReplaceBegin(f, "CARD.DAT"), kOk);
    ASSERT_EQ(ReplaceWrite(f, "new "), kOk);
    EXPECT_EQ(ReadBytes("CARD.DAT"), "old");
    ReplaceAbandon(f);
    ReplaceAbandon(f);
  }
  EXPECT_EQ(ReadBytes("CARD.DAT"), "old");
  EXPECT_EQ(temporaries(), 0);
  {
    ReplacingFile f;
    ASSERT_EQ(ReplaceBegin(f, "CARD.DAT"), kOk);
    ASSERT_EQ(ReplaceWrite(f, "new "), kOk);
    ASSERT_EQ(ReplaceWrite(f, "records"), kOk);
    ASSERT_EQ(ReplaceCommit(f), kOk);
  }
  EXPECT_EQ(ReadBytes("CARD.DAT"), "new records");
  struct stat st;
  ASSERT_EQ(stat("CARD.DAT", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(temporaries(), 0);
  // Rights the umask would take away (a folder shared by a group, umask 022): kept all the
  // same, or the other members could no longer write the card.
  chmod("CARD.DAT", 0664);
  const mode_t umaskBefore = umask(022);
  EXPECT_EQ(FileReplaceWhole("CARD.DAT", "new records"), kOk);
  umask(umaskBefore);
  ASSERT_EQ(stat("CARD.DAT", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0664u);
  // Going out of scope without a commit is ESC too.
  {
    ReplacingFile f;
    ASSERT_EQ(ReplaceBegin(f, "CARD.DAT"), kOk);
    ASSERT_EQ(ReplaceWrite(f, "half"), kOk);
  }
  EXPECT_EQ(ReadBytes("CARD.DAT"), "new records");
  EXPECT_EQ(temporaries(), 0);

  EXPECT_EQ(InChild([] {
              ReplacingFile f;
              if (ReplaceBegin(f, "CARD.DAT") != kOk || ReplaceWrite(f, "killed") != kOk) return 1;
              raise(SIGKILL);
              return 2;
            }),
            -1);
  RemoveDeadTemporaries("");
  EXPECT_EQ(ReadBytes("CARD.DAT"), "new records");
  EXPECT_EQ(temporaries(), 0);
}

TEST(FilesSafety, AReplacementThatCannotBeWrittenLeavesTheTargetAlone) {
  TempDir dir;
  fs::create_directory("RO");
  WriteBytes("RO/CARD.DAT", "old");
  AsUnprivileged([] {
    chmod("RO", 0555);
    EXPECT_EQ(FileReplaceWhole("RO/CARD.DAT", "new"), kAccessError);
    chmod("RO", 0755);
    EXPECT_EQ(ReadBytes("RO/CARD.DAT"), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator("RO"), fs::directory_iterator()), 1);
  });
}

// Replacing a FIFO, a device or a folder with a regular file would take its place for
// every other program (an export to /dev/null as root would end the null device), and a
// file the user may not write is as closed to a replacement as to a write in place.
TEST(FilesSafety, ReplacesOnlyARegularFileTheUserMayWrite) {
  TempDir dir;
  ASSERT_EQ(mkfifo("PIPE.CSV", 0644), 0);
  fs::create_directory("FOLDER.CSV");
  ASSERT_EQ(symlink("PIPE.CSV", "LINK.CSV"), 0);
  for (const char* name : {"PIPE.CSV", "pipe.csv", "FOLDER.CSV", "LINK.CSV"}) {
    EXPECT_EQ(InChild([&] { return FileReplaceWhole(name, "x"); }), kAccessError) << name;
  }
  EXPECT_TRUE(fs::is_fifo("PIPE.CSV"));
  EXPECT_TRUE(fs::is_directory("FOLDER.CSV"));
  EXPECT_TRUE(fs::is_symlink("LINK.CSV"));
  WriteBytes("KEEP.CSV", "old");
  chmod("KEEP.CSV", 0444);
  WriteBytes("MINE.CSV", "old");
  AsUnprivileged([] {
    EXPECT_EQ(FileReplaceWhole("KEEP.CSV", "new"), kAccessError);
    EXPECT_EQ(ReadBytes("KEEP.CSV"), "old");
    EXPECT_EQ(FileReplaceWhole("MINE.CSV", "new"), kOk);
    EXPECT_EQ(ReadBytes("MINE.CSV"), "new");
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 5);
  });
}

TEST(FilesSafety, NamesThatStayInsideTheDirectory) {
  struct Case {
    const char* name;
    bool inside;
  } cases[] = {
      {"CTBL1.DAT", true},        {"ZAIKO/STOCK-2026.DAT", true}, {"ZAIKO\\STOCK.DAT", true},
      {"./X.DAT", true},          {"A..B.DAT", true},             {"..X", true},
      {"/etc/passwd", false},     {"\\X.DAT", false},             {"../X.DAT", false},
      {"..", false},              {"ZAIKO/../../X", false},       {"ZAIKO\\..\\X", false},
      {"ZAIKO/..", false},
      // 0x5C as the trail byte of a double-byte character (表 is 0x95 0x5C) is no separator.
      {"\x95\x5C..", true},
  };
  for (const Case& c : cases) EXPECT_EQ(NameStaysInside(c.name), c.inside) << c.name;
}

}  // namespace
