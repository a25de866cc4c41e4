// The names a design may use for its data file and its export, the data a delete may erase,
// and the numbers that cannot be negative.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "designer/designer.h"
#include "store/catalogue.h"
#include "store/environment_table.h"
#include "support/test_ui.h"

namespace {

namespace fs = std::filesystem;

int StartSucceeds(Console&, const std::string&, const std::vector<std::string>&) { return 0; }

// The sample cards (1 蔵書 on CTBL1.DAT, 2 在庫 on ZAIKO/STOCK-2026.DAT) with their data.
std::unique_ptr<Designer> Sample(const std::string& keys) {
  CopyTestData("cards/TOMOSU.FMR");
  CopyTestData("cards/TOMOSU.TBL");
  CopyTestData("cards/CTBL1.DAT");
  CopyTestData("cards/ZAIKO/STOCK-2026.DAT", "ZAIKO/STOCK-2026.DAT");
  auto d = std::make_unique<Designer>();
  ResetUi(d->ui, keys);
  d->ui.designer = true;
  d->startProgram = StartSucceeds;
  ReadEnvironment(d->ui);
  EXPECT_TRUE(CatalogueOpen(d->ui, d->catalogue));
  return d;
}


std::string Deletes(int n) {
  std::string keys;
  for (int i = 0; i < n; ++i) keys += "{DEL}";
  return keys;
}

TEST(DataFileNames, NamesThatAreNotTheCardsOwnAreKeptForCorrecting) {
  TempDir dir;
  Sample("");
  WriteBytes("IX1X1.INX", "");
  ASSERT_EQ(link("TOMOSU.TBL", "ALIAS.DAT"), 0);
  ASSERT_EQ(symlink("..", "h"), 0);  // a folder out of the directory
  const char* refused[] = {
      "TOMOSU.FMR", "tomosu.tbl", "TOMOSU.HLP", "TOMOSU.SFM", "ix2x3.inx", "IX1X1.INX", "CTBL1.DAT.DEL",
      "ZAIKO/STOCK-2026.DAT",  // card 2's data
      "zaiko\\stock-2026.dat", "ALIAS.DAT", "../X.DAT", "/X.DAT", "ZAIKO/../../X.DAT", "ZAIKO\\..\\X.DAT",
      // What the system writes out, for any card, and its files in the making.
      "CTBL2.TXT", "ctbl1.csv", "CTBL3.FMT", "TOMOSU.PRN", "syoshiki.sav", "ZAIKO/HOMURA.TMP", "CTBL1.DAT.CNV",
      "A.tomosu.tmp-77", "h/.profile",
  };
  for (const char* name : refused) {
    SCOPED_TRACE(name);
    auto d = Sample(Deletes(9) + name + "{RETURN}x{ESC}");  // x: the message's key
    LoadDefinition(*d, 1);
    EXPECT_EQ(EditDataFileName(*d), DesignStep::Menu);
    EXPECT_EQ(d->ui.console.beeps, 1);
    EXPECT_EQ(d->def.dataFile, name);  // still there to be corrected
  }
  // The card's own file, a new file and a subfolder are fine.
  for (const char* name : {"CTBL1.DAT", "ctbl1.dat", "NEW.DAT", "ZAIKO/NEW.DAT", "ZAIKO\\NEW.DAT"}) {
    SCOPED_TRACE(name);
    auto d = Sample(Deletes(9) + name + "{RETURN}");
    LoadDefinition(*d, 1);
    EXPECT_EQ(EditDataFileName(*d), DesignStep::FieldTable);
    EXPECT_EQ(d->ui.console.beeps, 0);
  }
  // An imported design that names the catalogue cannot be saved with that name either.
  auto d = Sample("{RETURN}x{RETURN}x{ESC}");
  LoadDefinition(*d, 3);
  d->def.dataFile = "TOMOSU.FMR";
  EXPECT_EQ(EditDataFileName(*d), DesignStep::Menu);
  EXPECT_EQ(d->ui.console.beeps, 2);
}

TEST(DataFileNames, AFileTwoCardsShareStaysTheDataFileOfEach) {
  // Cards of an old catalogue may read one file: each keeps it through a new design, as
  // the same name or as the same file under another name.
  for (const char* name : {"CTBL1.DAT", "ctbl1.dat", "SHARED.DAT"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    auto d = Sample("{RETURN}");
    ASSERT_EQ(symlink("CTBL1.DAT", "SHARED.DAT"), 0);
    CardDef card;
    card.dataFile = name;
    card.recordLength = 10;
    card.fieldCount = 1;
    card.field[1] = {"A", 0, 1, 1, 10, 0, 2, 4};
    ASSERT_TRUE(CatalogueWriteImage(d->ui, d->catalogue, 3, CardToRecord(card, "X")));
    d->ui.env.cardName[3] = "X";
    for (int n : {3, 1}) {
      LoadDefinition(*d, n);
      d->ui.console.keys.next = 0;
      EXPECT_EQ(EditDataFileName(*d), DesignStep::FieldTable) << n;
      EXPECT_EQ(d->ui.console.beeps, 0) << n;
    }
  }
}

TEST(DataFileNames, DeletingACardErasesOnlyWhatItOwns) {
  // Card 3's record (from a foreign or damaged catalogue) names a file that is not its own.
  for (const char* name : {"TOMOSU.TBL", "CTBL1.DAT", "../OUTSIDE.DAT", "IX1X1.INX"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    fs::create_directory("cards");
    fs::current_path("cards");
    auto d = Sample("{F2}yy");
    WriteBytes("../OUTSIDE.DAT", "keep");
    WriteBytes("IX1X1.INX", "keep");
    CardDef card;
    card.dataFile = name;
    card.recordLength = 10;
    card.fieldCount = 1;
    card.field[1] = {"A", 0, 1, 1, 10, 0, 2, 4};
    ASSERT_TRUE(CatalogueWriteImage(d->ui, d->catalogue, 3, CardToRecord(card, "X")));
    d->ui.env.cardName[3] = "X";
    const std::string table = ReadBytes("TOMOSU.TBL"), data = ReadBytes("CTBL1.DAT");
    DesignRun(*d, 3);
    EXPECT_EQ(ReadBytes("TOMOSU.TBL"), table);
    EXPECT_EQ(ReadBytes("CTBL1.DAT"), data);
    EXPECT_EQ(ReadBytes("../OUTSIDE.DAT"), "keep");
    EXPECT_EQ(ReadBytes("IX1X1.INX"), "keep");
    EXPECT_EQ(d->ui.env.cardName[3], "");  // the card itself is gone
    fs::current_path("..");
  }
}

TEST(ExportNames, NeverOverASystemFileOrAnyCardsDataAndTheNameIsAskedAgain) {
  for (const char* name : {"CTBL1.DAT", "ctbl1.dat", "TOMOSU.HLP", "IX1X2.INX", "../X.FMT", "A.DEL"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    fs::create_directory("cards");
    fs::current_path("cards");
    // RETURN twice: the second prompt offers the refused name again, and is refused again.
    // A name inside the directory is named in a message that waits for a key.
    const std::string said = std::string(name).starts_with("..") ? "" : "x";
    auto d = Sample("{F3}" + Deletes(9) + name + "{RETURN}" + said + "{RETURN}" + said + "{ESC}{ESC}");
    const std::string data = ReadBytes("CTBL1.DAT");
    DesignRun(*d, 1);
    EXPECT_EQ(d->ui.console.beeps, 2);
    EXPECT_EQ(ReadBytes("CTBL1.DAT"), data);
    EXPECT_FALSE(fs::exists("../X.FMT"));
    EXPECT_FALSE(fs::exists("A.DEL"));
    fs::current_path("..");
  }
  TempDir dir;
  auto d = Sample("{F3}{RETURN}{ESC}");
  DesignRun(*d, 1);
  EXPECT_EQ(ReadBytes("CTBL1.FMT").size(), 1024u);
}

TEST(CardNumbers, ANegativeChildCardOrPartnerFieldBeeps) {
  TempDir dir;
  auto d = Sample("-1{RETURN}{ESC}");
  LoadDefinition(*d, 1);
  EXPECT_EQ(EditChildCard(*d), DesignStep::CoProcessFlag);
  EXPECT_EQ(d->ui.console.beeps, 1);
  EXPECT_EQ(d->def.childCard, 0);

  auto p = Sample("1{RETURN}-3{RETURN}{DEL}{DEL}3{RETURN}");
  LoadDefinition(*p, 1);
  EXPECT_EQ(EditKeyFields(*p), DesignStep::Layout);
  EXPECT_EQ(p->ui.console.beeps, 1);
  EXPECT_EQ(p->def.partnerKeyField, 3);
}

TEST(FieldRows, ANamedRowOfLengthZeroCannotLeaveTheTable) {
  // F1 in the type column keeps the name of a row that has no length yet.
  TempDir dir;
  auto d = Sample("A{RETURN}{F1}{ESC}");
  LoadDefinition(*d, 3);
  EXPECT_EQ(EditFieldTable(*d), DesignStep::DataFileName);
  EXPECT_EQ(d->ui.console.beeps, 1);
  EXPECT_EQ(d->currentRow, 1);
}

}  // namespace
