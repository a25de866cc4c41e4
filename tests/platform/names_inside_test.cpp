// The card directory's files stay inside it: names resolved through the links inside, never
// through one that leads out, with and without openat2.
#include "platform/names_inside.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/file_calls.h"
#include "platform/files.h"
#include "support/test_ui.h"

namespace {

namespace fs = std::filesystem;

// A kernel without openat2: the file layer opens one folder at a time instead.
struct WithoutOpenat2 {
  FileCalls calls = SystemFileCalls();
  const FileCalls* before;
  WithoutOpenat2() {
    calls.openat2 = [](int, const char*, open_how*, size_t) {
      errno = ENOSYS;
      return -1;
    };
    before = SwapFileCalls(&calls);
  }
  ~WithoutOpenat2() { SwapFileCalls(before); }
};

// A card directory "cards" with links inside and out, beside a folder "outside".
struct Directory {
  TempDir dir;
  Directory() {
    fs::create_directories("outside");
    fs::create_directories("cards/DATA");
    fs::create_directories("cards/ZAIKO");
    WriteBytes("outside/.profile", "the user's own");
    WriteBytes("cards/DATA/REAL.DAT", "records");
    WriteBytes("cards/ZAIKO/STOCK.DAT", "stock");
    fs::current_path("cards");
    fs::create_symlink("DATA/REAL.DAT", "LINK.DAT");
    fs::create_symlink("DATA", "INNER");
    fs::create_symlink("../DATA/REAL.DAT", "ZAIKO/UP.DAT");  // climbs, but stays inside
    fs::create_symlink("DATA/NONE.DAT", "GONE.DAT");
    fs::create_symlink("../outside", "h");
    fs::create_symlink(fs::absolute("../outside"), "H2");
    fs::create_symlink("../outside/.profile", "OUT.DAT");
    fs::create_symlink("LOOP", "LOOP");
  }
};

TEST(NamesInside, LinksInsideLeadToTheirTargetsAndNoneLeadsOut) {
  Directory d;
  struct Case {
    const char* name;
    int code;
    const char* path;
  } cases[] = {
      {"CTBL1.DAT", kOk, "CTBL1.DAT"},  // still to be made
      {"data\\real.dat", kOk, "DATA/REAL.DAT"},
      {"LINK.DAT", kOk, "DATA/REAL.DAT"},
      {"inner/real.dat", kOk, "DATA/REAL.DAT"},
      {"ZAIKO/UP.DAT", kOk, "DATA/REAL.DAT"},
      {"GONE.DAT", kOk, "DATA/NONE.DAT"},
      {"zaiko/stock.dat", kOk, "ZAIKO/STOCK.DAT"},
      {"h/.profile", kAccessError, ""},
      {"H2/.profile", kAccessError, ""},
      {"OUT.DAT", kAccessError, ""},
      {"../outside/.profile", kAccessError, ""},
      {"/etc/passwd", kAccessError, ""},
      {"LOOP", kAccessError, ""},
      {"NO/X.DAT", kFileNotFound, ""},
      {"ZAIKO/STOCK.DAT/X", kPathNotFound, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path;
    EXPECT_EQ(ResolveInside(c.name, path), c.code);
    EXPECT_EQ(path, c.path);
  }
}

// What the file layer does with them: a link inside is read and replaced through, a link
// out is neither, with and without openat2; a name the user types still goes out.
TEST(NamesInside, TheFileLayerFollowsNoLinkOut) {
  for (bool openat2 : {true, false}) {
    SCOPED_TRACE(openat2 ? "openat2" : "one folder at a time");
    Directory d;
    std::unique_ptr<WithoutOpenat2> without;
    if (!openat2) without = std::make_unique<WithoutOpenat2>();
    File f;
    for (const char* out : {"h/.profile", "OUT.DAT"}) {
      SCOPED_TRACE(out);
      EXPECT_EQ(FileOpen(f, out, OpenMode::ReadWrite), kAccessError);
      EXPECT_EQ(FileReplaceWhole(out, "evil"), kAccessError);
      EXPECT_EQ(FileDelete(out), kAccessError);
      EXPECT_FALSE(FileExists(out));
    }
    EXPECT_EQ(ReadBytes("../outside/.profile"), "the user's own");
    EXPECT_EQ(FileOpen(f, "h/.profile", OpenMode::Read, Reach::AsTyped), kOk);
    FileClose(f);

    ASSERT_EQ(FileReplaceWhole("LINK.DAT", "new records"), kOk);
    EXPECT_TRUE(fs::is_symlink("LINK.DAT"));
    EXPECT_EQ(ReadBytes("DATA/REAL.DAT"), "new records");
    ASSERT_EQ(FileOpen(f, "GONE.DAT", OpenMode::ReadWrite), kOk);  // made where the link points
    FileClose(f);
    EXPECT_TRUE(fs::is_regular_file("DATA/NONE.DAT"));
    ASSERT_EQ(FileRename("LINK.DAT", "ZAIKO/MOVED.DAT"), kOk);
    EXPECT_TRUE(fs::is_symlink("LINK.DAT"));
    EXPECT_EQ(ReadBytes("ZAIKO/MOVED.DAT"), "new records");

    // A link put in the way after the name was resolved is not followed either.
    std::string path;
    ASSERT_EQ(ResolveInside("ZAIKO/STOCK.DAT", path), kOk);
    fs::rename("ZAIKO", "ZAIKO.OLD");
    fs::create_symlink("../outside", "ZAIKO");
    WriteBytes("../outside/STOCK.DAT", "not a card's");
    EXPECT_LT(OpenInside(path, O_RDWR | O_CLOEXEC, 0), 0);
  }
}

}  // namespace
