// The catalogue and the table as damage, kills and odd files leave them: free rows written
// blank, card names given back from the catalogue, a table that exists but cannot be read,
// a table grown huge.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/files.h"
#include "store/catalogue.h"
#include "store/environment_table.h"
#include "support/test_ui.h"
#include "types/environment.h"

namespace {

namespace fs = std::filesystem;

TEST(CatalogueSafety, RowsAfterTheLastFieldAreWrittenBlank) {
  CardDef card;
  card.recordLength = 10;
  card.fieldCount = 1;
  card.field[1] = {"A", 0, 1, 1, 10, 0, 2, 4};
  card.field[2].position = 11;  // what a deleted row keeps
  card.field[3].type = 1;       // typed on an empty row
  card.field[3].length = 5;
  std::string rec = CardToRecord(card, "X");
  const int offsets[] = {464, 504, 544, 704, 784, 864, 944};
  const int widths[] = {1, 1, 4, 2, 2, 2, 2};
  for (int k = 0; k < 7; ++k)
    for (int i = 2; i <= kMaxFields; ++i)
      EXPECT_EQ(rec.substr(static_cast<size_t>(offsets[k] + widths[k] * (i - 1)), static_cast<size_t>(widths[k])),
                std::string(static_cast<size_t>(widths[k]), ' '))
          << "row " << i << " at " << offsets[k];
  EXPECT_EQ(rec.substr(544, 4), "1   ");
}

TEST(CatalogueSafety, CardNamesComeBackFromTheCatalogue) {
  TempDir dir;
  CopyTestData("cards/TOMOSU.FMR");
  Ui ui;
  ResetUi(ui);
  Catalogue cat;
  ASSERT_TRUE(CatalogueOpen(ui, cat));
  // Slot 1 blank as after a kill between the catalogue and the table; slot 2 keeps the
  // table's own name.
  ui.env.cardName[2] = "OWN";
  EXPECT_TRUE(RecoverCardNames(ui, cat));
  EXPECT_EQ(U8(ui.env.cardName[1]), "蔵書");
  EXPECT_EQ(ui.env.cardName[2], "OWN");
  EXPECT_EQ(ui.env.cardName[3], "");
  EXPECT_FALSE(RecoverCardNames(ui, cat));  // nothing more to give back
  EXPECT_TRUE(ui.errorFlag.empty());
}

TEST(CatalogueSafety, ATableThatExistsButCannotBeReadStopsTheStart) {
  TempDir dir;
  std::string message;
  EXPECT_TRUE(EnvironmentReadable(message));  // none: the defaults
  CopyTestData("cards/TOMOSU.TBL");
  EXPECT_TRUE(EnvironmentReadable(message));
  fs::remove("TOMOSU.TBL");
  fs::create_directory("tomosu.tbl");
  EXPECT_FALSE(EnvironmentReadable(message));
  EXPECT_NE(message.find("TOMOSU.TBL"), std::string::npos) << message;
  fs::remove("tomosu.tbl");
  ASSERT_EQ(mkfifo("TOMOSU.TBL", 0644), 0);
  EXPECT_FALSE(EnvironmentReadable(message));
  fs::remove("TOMOSU.TBL");
  AsUnprivileged([] {
    CopyTestData("cards/TOMOSU.TBL");
    fs::permissions("TOMOSU.TBL", fs::perms::none);
    std::string why;
    EXPECT_FALSE(EnvironmentReadable(why));
  });
}

[[noreturn]] void ReadInSmallAddressSpace() {
  rlimit limit{512 << 20, 512 << 20};
  setrlimit(RLIMIT_AS, &limit);
  Ui ui;
  ResetUi(ui);
  ReadEnvironment(ui);
  std::exit(ui.errorFlag.empty() && U8(ui.env.cardName[1]) == "蔵書" ? 0 : 1);
}

TEST(CatalogueSafetyDeathTest, AHugeTableIsReadOnlyAsFarAsATableGoes) {
  SKIP_UNDER_ADDRESS_SANITIZER();
  TempDir dir;
  CopyTestData("cards/TOMOSU.TBL");
  {
    File f;
    ASSERT_EQ(FileOpen(f, "TOMOSU.TBL", OpenMode::ReadWrite), kOk);
    ASSERT_EQ(FileTruncate(f, int64_t{3} << 30), kOk);  // sparse: 3 GiB of zeros after it
  }
  // In a small address space a whole read would fail; the table's values still come.
  EXPECT_EXIT(ReadInSmallAddressSpace(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
