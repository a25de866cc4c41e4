// The card directory's files stay inside it: names resolved through the links inside, never
// through one that leads out, with and without openat2.
#include "platform/names_inside.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

// A folder swapped for a link out just before the system changes a name in it, as another
// program racing the resolution could: every call that makes, renames or removes a name,
// and every folder sync, must still land in the folder the name was resolved in. The calls
// go on to the table that was in front of the disk before.
struct FolderSwappedForALink {
  static inline const FileCalls* next = nullptr;
  static inline bool armed = false;
  static inline std::vector<std::string> synced;  // the folders synced, as the kernel names them
  FileCalls calls;
  const FileCalls* before;
  static void Swap() {
    if (!armed) return;
    armed = false;
    fs::rename("ZAIKO", "ZAIKO.OLD");
    fs::create_symlink("../outside", "ZAIKO");
  }
  FolderSwappedForALink() : calls(FileOs()) {
    next = &FileOs();
    armed = true;
    synced.clear();
    calls.renameat = [](int a, const char* from, int b, const char* to) {
      Swap();
      return next->renameat(a, from, b, to);
    };
    calls.unlinkat = [](int dir, const char* path, int flags) {
      Swap();
      return next->unlinkat(dir, path, flags);
    };
    calls.linkat = [](int a, const char* from, int b, const char* to, int flags) {
      Swap();
      return next->linkat(a, from, b, to, flags);
    };
    calls.fsync = [](int fd) {
      struct stat st;
      if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
        synced.push_back(fs::read_symlink("/proc/self/fd/" + std::to_string(fd)).filename());
      return next->fsync(fd);
    };
    before = SwapFileCalls(&calls);
  }
  ~FolderSwappedForALink() { SwapFileCalls(before); }
};

TEST(NamesInside, AFolderSwappedForALinkAfterTheLookupTakesNothingOut) {
  const std::string dead = "X.DAT" + std::string(kReplacementMark) + "999999999";
  struct Case {
    const char* what;
    std::function<int()> run;
    const char* real;   // ZAIKO.OLD/STOCK.DAT afterwards ("" gone)
    const char* moved;  // ZAIKO.OLD/MOVED.DAT afterwards ("" none)
    bool syncs;         // the folder afterwards
  } cases[] = {
      {"replace", [] { return FileReplaceWhole("ZAIKO/STOCK.DAT", "new stock"); }, "new stock", "", true},
      {"delete", [] { return FileDelete("ZAIKO/STOCK.DAT"); }, "", "", false},
      {"rename", [] { return FileRename("ZAIKO/STOCK.DAT", "ZAIKO/MOVED.DAT"); }, "", "stock", true},
      {"sweep", [] { RemoveDeadTemporaries("ZAIKO"); return kOk; }, "stock", "", false},
  };
  for (bool openat2 : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (openat2 ? ", openat2" : ", one folder at a time"));
      Directory d;
      WriteBytes("ZAIKO/" + dead, "left by a killed program");
      WriteBytes("../outside/STOCK.DAT", "not a card's");
      WriteBytes("../outside/" + dead, "not a card's either");
      std::unique_ptr<WithoutOpenat2> without;
      if (!openat2) without = std::make_unique<WithoutOpenat2>();
      int rc;
      {
        FolderSwappedForALink race;
        rc = c.run();
        EXPECT_FALSE(race.armed) << "no name was changed";
        for (const std::string& folder : race.synced) EXPECT_EQ(folder, "ZAIKO.OLD");
        EXPECT_EQ(race.synced.empty(), !c.syncs);
      }
      EXPECT_EQ(rc, kOk);
      EXPECT_EQ(fs::exists("ZAIKO.OLD/STOCK.DAT") ? ReadBytes("ZAIKO.OLD/STOCK.DAT") : "", c.real);
      EXPECT_EQ(fs::exists("ZAIKO.OLD/MOVED.DAT") ? ReadBytes("ZAIKO.OLD/MOVED.DAT") : "", c.moved);
      EXPECT_EQ(fs::exists("ZAIKO.OLD/" + dead), std::string(c.what) != "sweep");
      // The folder outside holds what it held.
      EXPECT_EQ(ReadBytes("../outside/STOCK.DAT"), "not a card's");
      EXPECT_EQ(ReadBytes("../outside/" + dead), "not a card's either");
      EXPECT_EQ(std::distance(fs::directory_iterator("../outside"), fs::directory_iterator()), 3);
    }
  }
}

}  // namespace
