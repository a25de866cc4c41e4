// The system's own files and the names a card may use: by name in any letter case, and by
// the file itself.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "catalogue/tomosu_state.h"
#include "store/own_files.h"
#include "support/test_ui.h"

namespace {

TEST(OwnFiles, TheSystemsFilesByNameAndByFile) {
  TempDir dir;
  WriteBytes("TOMOSU.FMR", "");
  WriteBytes("TOMOSU.TBL", "");
  std::filesystem::create_directory("ZAIKO");
  ASSERT_EQ(link("TOMOSU.FMR", "ZAIKO/CARDS.DAT"), 0);
  struct Case {
    const char* name;
    bool system;
  } cases[] = {
      {"TOMOSU.FMR", true},   {"tomosu.fmr", true},     {"./Tomosu.Tbl", true}, {"TOMOSU.HLP", true},
      {"tomosu.sfm", true},   {"HOMURA.TMP", true},     {"IX1X2.INX", true},    {"ix12x40.inx", true},
      {"CTBL1.DAT.DEL", true}, {"ZAIKO/S.DAT.del", true}, {"ZAIKO/CARDS.DAT", true},  // a link
      {"CTBL1.DAT", false},   {"TOMOSU.FMT", false},    {"IXAX1.INX", false},   {"IX1X.INX", false},
      {"ZAIKO/STOCK.DAT", false}, {"DELTA.DAT", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsSystemFile(c.name), c.system) << c.name;
    EXPECT_EQ(OwnFileNameAllowed(c.name), !c.system) << c.name;
  }
  EXPECT_FALSE(OwnFileNameAllowed("../CTBL1.DAT"));
  EXPECT_FALSE(OwnFileNameAllowed("/tmp/CTBL1.DAT"));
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
