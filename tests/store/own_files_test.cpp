// The system's own files and the names a card may use: by name in any letter case, and by
// the file itself.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "catalogue/tomosu_state.h"
#include "store/own_files.h"
#include "support/test_ui.h"

namespace {

// The printer setting for one test, put back afterwards.
struct PrinterSetting {
  std::string before;
  bool had = false;
  explicit PrinterSetting(const char* value) {
    if (const char* v = std::getenv("TOMOSU_PRINTER")) {
      had = true;
      before = v;
    }
    if (value) setenv("TOMOSU_PRINTER", value, 1);
    else unsetenv("TOMOSU_PRINTER");
  }
  ~PrinterSetting() {
    if (had) setenv("TOMOSU_PRINTER", before.c_str(), 1);
    else unsetenv("TOMOSU_PRINTER");
  }
};

// Every name the system writes, in any letter case and under another name of the same
// file; and names that only look like them.
TEST(OwnFiles, EveryNameTheSystemWrites) {
  TempDir dir;
  PrinterSetting printer("PRINTS/OUT.LOG");
  std::filesystem::create_directory("ZAIKO");
  std::filesystem::create_directory("PRINTS");
  for (const char* f : {"TOMOSU.FMR", "CTBL2.TXT", "ZAIKO/S.DAT.DEL", "PRINTS/OUT.LOG", "IX3X1.INX"}) WriteBytes(f, "");
  ASSERT_EQ(link("TOMOSU.FMR", "ZAIKO/CARDS.DAT"), 0);
  ASSERT_EQ(symlink("CTBL2.TXT", "LIST.DAT"), 0);
  ASSERT_EQ(link("ZAIKO/S.DAT.DEL", "ZAIKO/KEPT.DAT"), 0);
  ASSERT_EQ(link("PRINTS/OUT.LOG", "P.DAT"), 0);
  ASSERT_EQ(link("IX3X1.INX", "ZAIKO/INDEX.DAT"), 0);
  enum Kind { kFree, kOutput, kLivesOn };
  struct Case {
    const char* name;
    Kind kind;
  } cases[] = {
      // What the system lives on.
      {"TOMOSU.FMR", kLivesOn}, {"tomosu.fmr", kLivesOn}, {"./Tomosu.Tbl", kLivesOn}, {"TOMOSU.HLP", kLivesOn},
      {"tomosu.sfm", kLivesOn}, {"IX1X2.INX", kLivesOn}, {"ix12x40.inx", kLivesOn},
      {"CTBL1.DAT.DEL", kLivesOn}, {"ZAIKO/S.DAT.del", kLivesOn}, {"HOMURA.TMP", kLivesOn},
      {"ZAIKO/homura.tmp", kLivesOn}, {"ZAIKO\\HOMURA.TMP", kLivesOn}, {"CTBL1.DAT.CNV", kLivesOn},
      {"ZAIKO/S.DAT.cnv", kLivesOn}, {"CTBL1.DAT.tomosu.tmp-4711", kLivesOn},
      {"ZAIKO/TOMOSU.TBL.TOMOSU.TMP-9", kLivesOn},
      // Links and other names of those.
      {"ZAIKO/CARDS.DAT", kLivesOn}, {"ZAIKO/KEPT.DAT", kLivesOn}, {"ZAIKO/INDEX.DAT", kLivesOn},
      // What it writes out, for every card.
      {"CTBL2.TXT", kOutput}, {"ctbl12.txt", kOutput}, {"CTBL3.CSV", kOutput}, {"ctbl45.fmt", kOutput},
      {"TOMOSU.PRN", kOutput}, {"tomosu.prn", kOutput}, {"SYOSHIKI.SAV", kOutput},
      {"PRINTS/OUT.LOG", kOutput}, {"prints\\out.log", kOutput},  // the printer setting's file
      {"LIST.DAT", kOutput}, {"P.DAT", kOutput},                 // a link to a list file, to it
      // Look-alikes.
      {"CTBL1.DAT", kFree}, {"TOMOSU.FMT", kFree}, {"IXAX1.INX", kFree}, {"IX1X.INX", kFree},
      {"ZAIKO/STOCK.DAT", kFree}, {"DELTA.DAT", kFree}, {"ZAIKO/CTBL2.TXT", kFree}, {"CTBL.TXT", kFree},
      {"CTBLA.CSV", kFree}, {"TOMOSU.PRN.DAT", kFree}, {"ZAIKO/SYOSHIKI.SAV", kFree}, {"X.TMP-", kFree},
      {"budget.xls.tmp-2024", kFree}, {"X.TOMOSU.TMP-", kFree},
      {"\x95\x5C.DAT", kFree},  // 表: its trail byte is no separator
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsSystemFile(c.name), c.kind == kLivesOn);
    EXPECT_EQ(IsWrittenName(c.name), c.kind != kFree);
    EXPECT_EQ(MayBeDataFile(c.name), c.kind == kFree);
  }
  EXPECT_FALSE(MayBeDataFile("../CTBL1.DAT"));
  EXPECT_FALSE(MayBeDataFile("/tmp/CTBL1.DAT"));
}

TEST(OwnFiles, ThePrintersFileIsTheOneTheSettingNames) {
  TempDir dir;
  {
    PrinterSetting printer(nullptr);
    EXPECT_FALSE(IsWrittenName("OUT.LOG"));
    EXPECT_TRUE(IsWrittenName("TOMOSU.PRN"));
  }
  {
    // A command takes the bytes: no file of its name is written.
    PrinterSetting printer("|OUT.LOG");
    EXPECT_FALSE(IsWrittenName("OUT.LOG"));
    EXPECT_FALSE(IsWrittenName("|OUT.LOG"));
  }
  {
    PrinterSetting printer("OUT.LOG");
    EXPECT_TRUE(IsWrittenName("out.log"));
    EXPECT_FALSE(IsSystemFile("OUT.LOG"));
  }
}

TEST(OwnFiles, SameFileOrName) {
  TempDir dir;
  WriteBytes("CTBL1.DAT", "");
  ASSERT_EQ(symlink("CTBL1.DAT", "OTHER.DAT"), 0);
  EXPECT_TRUE(SameFileOrName("ctbl1.dat", "CTBL1.DAT"));
  EXPECT_TRUE(SameFileOrName("OTHER.DAT", "CTBL1.DAT"));
  EXPECT_TRUE(SameFileOrName("zaiko\\new.dat", "ZAIKO/NEW.DAT"));  // neither exists yet
  EXPECT_FALSE(SameFileOrName("CTBL2.DAT", "CTBL1.DAT"));
  EXPECT_FALSE(SameFileOrName("", ""));
  // Only single-byte letters fold: 表 (0x95 0x5C) and a name with 'a' after 0x95 differ.
  EXPECT_FALSE(SameFileOrName("\x95\x61", "\x95\x41"));
}

}  // namespace
