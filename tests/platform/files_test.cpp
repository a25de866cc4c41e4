// Files: 64-bit positions, the read-ahead window, names in either letter case, error codes
// and whole-file replacement.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/tomosu_state.h"
#include "platform/files.h"
#include "support/test_ui.h"

namespace {

// The order of directory_iterator is unspecified, so callers compare only the count or a list of
// one name.
std::vector<std::string> DirectoryEntries() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(".")) names.push_back(e.path().filename().string());
  return names;
}

// The buffer starts at the full n bytes and is cut to what FileReadAt reports. A read that meets
// the end of the file therefore gives a shorter string and still has to return kOk.
std::string ReadString(File& f, int64_t offset, size_t n) {
  std::string buf(n, '\0');
  size_t got = 0;
  EXPECT_EQ(FileReadAt(f, offset, buf.data(), n, got), kOk);
  buf.resize(got);
  return buf;
}

TEST(Files, ReadsAndWritesBeyondFourGibibytes) {
  TempDir dir;
  File f;
  ASSERT_EQ(FileOpen(f, "BIG.DAT", OpenMode::ReadWrite), kOk);
  FileSetReadAhead(f, 256 * 1024);
  // The low 32 bits of this offset are 17, so a position cut to 32 bits would put TAIL at byte 17
  // and the length would come out as 21.
  const int64_t far = (int64_t{1} << 32) * 3 + 17;  // a sparse file: costs no disk space
  ASSERT_EQ(FileWriteAt(f, far, "TAIL", 4), kOk);
  int64_t length = 0;
  ASSERT_EQ(FileLength(f, length), kOk);
  EXPECT_EQ(length, far + 4);
  EXPECT_EQ(ReadString(f, far, 4), "TAIL");
  // Ten bytes are asked for and six exist: two zeros from the hole, then TAIL. The explicit 6 is
  // needed because the literal starts with a NUL.
  EXPECT_EQ(ReadString(f, far - 2, 10), std::string("\0\0TAIL", 6));  // short at the end
  // Starting exactly at the end is a success with no bytes, not an error.
  EXPECT_EQ(ReadString(f, far + 4, 8), "");
  ASSERT_EQ(FileTruncate(f, 10), kOk);
  ASSERT_EQ(FileLength(f, length), kOk);
  EXPECT_EQ(length, 10);
}

TEST(Files, AWriteDropsTheReadAheadWindow) {
  TempDir dir;
  File f;
  ASSERT_EQ(FileOpen(f, "CTBL1.DAT", OpenMode::ReadWrite), kOk);
  FileSetReadAhead(f, 64 * 1024);
  std::string records(4096, 'a');
  ASSERT_EQ(FileWriteAt(f, 0, records.data(), records.size()), kOk);
  EXPECT_EQ(ReadString(f, 100, 4), "aaaa");  // the window now holds the file
  // Bytes 102 and 103 lie inside the window filled by the read above. If the write left that
  // window in use, the next read would still give "aaaa".
  ASSERT_EQ(FileWriteAt(f, 102, "bb", 2), kOk);
  EXPECT_EQ(ReadString(f, 100, 4), "aabb");
}

TEST(Files, AppendingAddsAtTheEnd) {
  TempDir dir;
  WriteBytes("CTBL1.TXT", "old\r\n");
  File f;
  ASSERT_EQ(FileOpen(f, "CTBL1.TXT", OpenMode::Append), kOk);
  ASSERT_EQ(FileAppend(f, "one\r\n"), kOk);
  ASSERT_EQ(FileAppend(f, "two\r\n"), kOk);
  FileClose(f);
  EXPECT_EQ(ReadBytes("CTBL1.TXT"), "old\r\none\r\ntwo\r\n");
}

TEST(Files, ANameThatDiffersOnlyInLetterCaseIsUsed) {
  TempDir dir;
  WriteBytes("tomosu.fmr", "catalogue");
  std::filesystem::create_directory("Sub");
  WriteBytes("Sub/Card.Dat", "records");
  std::string text;
  EXPECT_EQ(FileReadWhole("TOMOSU.FMR", text), kOk);
  EXPECT_EQ(text, "catalogue");
  // Both the folder and the file differ in case here, and the backslash counts as a separator, so
  // each part of the path has to be matched.
  EXPECT_EQ(FileReadWhole("SUB\\CARD.DAT", text), kOk);
  EXPECT_EQ(text, "records");
  EXPECT_TRUE(FileExists("Tomosu.Fmr"));
  File f;
  ASSERT_EQ(FileOpen(f, "TOMOSU.FMR", OpenMode::ReadWrite), kOk);  // no second file
  FileClose(f);
  // The two entries are tomosu.fmr and Sub; opening by the exact spelling would have created a
  // third.
  EXPECT_EQ(DirectoryEntries().size(), 2u);
  EXPECT_EQ(FileDelete("TOMOSU.FMR"), kOk);
  EXPECT_FALSE(std::filesystem::exists("tomosu.fmr"));
}

TEST(Files, FailuresBecomeCodesOfTheErrorTable) {
  struct Case {
    int err;
    int code;
  };
  // The codes stand here as plain numbers, so the expectation does not move with the named
  // constants. Several errno values share one code: EACCES, EPERM, EISDIR and EBUSY all give 75.
  const Case table[] = {{ENOENT, 53}, {ENOTDIR, 76}, {EACCES, 75}, {EPERM, 75}, {EISDIR, 75},
                        {EBUSY, 75},  {ENAMETOOLONG, 64}, {EILSEQ, 64}, {EBADF, 52},
                        {ENOSPC, 61}, {EDQUOT, 61}, {EROFS, 70}, {EIO, 57}, {ENOMEM, 7}};
  for (const Case& c : table) EXPECT_EQ(ErrnoToCode(c.err), c.code) << c.err;

  TempDir dir;
  WriteBytes("plain", "x");
  std::filesystem::create_directory("folder");
  File f;
  EXPECT_EQ(FileOpen(f, "MISSING.DAT", OpenMode::Read), kFileNotFound);
  EXPECT_FALSE(FileIsOpen(f));
  // A regular file used as a folder is a path error, unlike a missing last name, which is
  // kFileNotFound.
  EXPECT_EQ(FileOpen(f, "plain\\X.DAT", OpenMode::Create), kPathNotFound);
  EXPECT_EQ(FileOpen(f, "folder", OpenMode::Read), kAccessError);
  EXPECT_EQ(FileOpen(f, "", OpenMode::Read), kBadFileName);
  size_t got = 0;
  char c;
  // None of the opens above succeeded, so f is still closed and the read must report that.
  EXPECT_EQ(FileReadAt(f, 0, &c, 1, got), kBadFileNumber);
}

TEST(Files, AReadOnlyFolderIsAnAccessError) {
  // Root ignores permission bits, so the refusals can only be seen without its rights.
  AsUnprivileged([&] {
    TempDir dir;
    std::filesystem::create_directory("ro");
    chmod("ro", 0555);
    File f;
    EXPECT_EQ(FileOpen(f, "ro\\NEW.DAT", OpenMode::Create), kAccessError);
    EXPECT_EQ(FileReplaceWhole("ro\\TOMOSU.TBL", "x"), kAccessError);
  });
}

TEST(Files, ReplacingAWholeFileLeavesNoTemporaryFile) {
  TempDir dir;
  // The old contents are longer than the new, so an overwrite without truncation would leave a
  // tail behind.
  WriteBytes("tomosu.tbl", "old contents that are longer");
  ASSERT_EQ(FileReplaceWhole("TOMOSU.TBL", "new"), kOk);
  EXPECT_EQ(ReadBytes("tomosu.tbl"), "new");
  // The single entry keeps its lower-case spelling: the replacement went to the existing file and
  // not to a second, upper-case one.
  EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"tomosu.tbl"});
  // With no file to replace and nothing to write, an empty file must still appear.
  ASSERT_EQ(FileReplaceWhole("FRESH.TBL", ""), kOk);
  EXPECT_TRUE(std::filesystem::exists("FRESH.TBL"));
  EXPECT_EQ(DirectoryEntries().size(), 2u);
}

}  // namespace
