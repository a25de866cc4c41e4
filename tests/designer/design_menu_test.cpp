// The designer's start and hand-over, the design menu and its operations on whole designs:
// what each key does to the card name, the catalogue, the data file and the export files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "designer/designer.h"
#include "errors/errors.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "store/catalogue.h"
#include "store/environment_table.h"
#include "support/test_ui.h"

namespace {

namespace fs = std::filesystem;

// Size in bytes of one card in TOMOSU.FMR, and of an exported design.
constexpr size_t kRecord = 1024;

// The hand-over as the tests see it: who was started, with what.
struct Started {
  int calls = 0;
  std::string name;
  std::vector<std::string> args;
};
// startProgram gets plain functions, which cannot capture anything, so the call is noted in this
// static. It outlives the single test: a test that counts calls first sets it to {}.
Started& LastStart() {
  static Started s;
  return s;
}
int StartSucceeds(Console&, const std::string& name, const std::vector<std::string>& args) {
  // The old count is read before the assignment replaces the whole struct, so it carries on.
  LastStart() = {LastStart().calls + 1, name, args};
  return kOk;
}
int StartFails(Console&, const std::string&, const std::vector<std::string>&) { return kFileNotFound; }

// With startProgram set to StartSucceeds a hand-over only leaves a note and starts no real
// program. A test that needs a failed start replaces it afterwards.
std::unique_ptr<Designer> NewDesigner(const std::string& keys) {
  auto d = std::make_unique<Designer>();
  ResetUi(d->ui, keys);
  d->ui.designer = true;
  d->startProgram = StartSucceeds;
  return d;
}

// The sample cards (1 蔵書, 2 在庫) with card 1's data file, read as the designer reads them.
std::unique_ptr<Designer> SampleDesigner(const std::string& keys) {
  // The files must be in place before the table is read and the catalogue opened, and the caller
  // must already hold a TempDir for them to land in.
  CopyTestData("cards/TOMOSU.FMR");
  CopyTestData("cards/TOMOSU.TBL");
  CopyTestData("cards/CTBL1.DAT");
  auto d = NewDesigner(keys);
  ReadEnvironment(d->ui);
  EXPECT_TRUE(CatalogueOpen(d->ui, d->catalogue));
  return d;
}

// Cards count from 1, so record 2 starts at byte 1024. The catalogue must reach at least to the
// start of record n, or substr throws.
std::string Record(const std::string& catalogue, int n) { return catalogue.substr((n - 1) * kRecord, kRecord); }

// A table that asks for card design (work mode 1) or the settings (2) of card n.
void WriteRequest(int workMode, int card) {
  // A Ui of its own, so that the designer under test can learn of the request only from the table.
  // The existing table is read first, which keeps the card names when it is written back.
  Ui ui;
  ResetUi(ui);
  ReadEnvironment(ui);
  ui.env.workMode = workMode;
  ui.env.currentCard = card;
  WriteEnvironment(ui);
}

TEST(DesignMenu, RefusesEmptyNamesAndNamesTheTableWouldChange) {
  struct Case {
    const char* keys;  // typed over the empty name of slot 3
    int beeps;
    DesignStep step;
    const char* name;  // card name 3 afterwards
  } cases[] = {
      {"{RETURN}{ESC}", 1, DesignStep::Done, ""},
      {"   {RETURN}{ESC}", 1, DesignStep::Done, ""},
      {"a,b{RETURN}{ESC}", 1, DesignStep::Done, ""},
      {"a\"b{RETURN}{ESC}", 1, DesignStep::Done, ""},
      {" ab{RETURN}{ESC}", 1, DesignStep::Done, ""},
      {"ab{RETURN}", 0, DesignStep::DataFileName, "ab"},
      {"名前 ２{↓}", 0, DesignStep::DataFileName, "名前 ２"},
  };
  // A refused name beeps once and the menu stays, so these cases need ESC to leave. An accepted
  // name leads on to the data file name without a beep.
  for (const Case& c : cases) {
    TempDir dir;
    auto d = SampleDesigner(c.keys);
    // The sample catalogue ends at card 2, so slot 3 starts with no name and no record.
    LoadDefinition(*d, 3);
    std::string before = ReadBytes("TOMOSU.FMR");
    EXPECT_EQ(DesignMenu(*d), c.step) << c.keys;
    EXPECT_EQ(d->ui.console.beeps, c.beeps) << c.keys;
    EXPECT_EQ(U8(d->ui.env.cardName[3]), c.name) << c.keys;
    // Even an accepted name has so far changed only ui.env, not the catalogue.
    EXPECT_EQ(ReadBytes("TOMOSU.FMR"), before) << c.keys;
  }
}

TEST(DesignMenu, AnEmptySlotShowsAnEmptyDefinition) {
  TempDir dir;
  auto d = SampleDesigner("{ESC}");
  // Slot 3 has no record, so the panel must show blanks and zeros, with nothing left of another
  // card.
  DesignRun(*d, 3);
  EXPECT_EQ(Row(d->ui, 4), " カード名    :");
  EXPECT_EQ(Row(d->ui, 5), " ファィル名  :");
  EXPECT_EQ(RowPart(d->ui, 10, 2, 16), "レコード長  : 0 ");
  EXPECT_EQ(RowPart(d->ui, 11, 2, 16), "項目数      : 0 ");
  EXPECT_EQ(d->def.field[1].name, "");
}

TEST(StartDesigner, NewNameThenEscRestoresTheOldNameAndHandsOver) {
  TempDir dir;
  CopyTestData("cards/TOMOSU.FMR");
  CopyTestData("cards/TOMOSU.TBL");
  WriteRequest(1, 1);
  std::string catalogue = ReadBytes("TOMOSU.FMR");
  // Each DEL removes a whole double-byte character, so two of them clear 蔵書 before the new name is
  // typed.
  auto d = NewDesigner("{DEL}{DEL}新しい名前{ESC}");
  LastStart() = {};
  StartDesigner(*d);
  EXPECT_EQ(ReadBytes("TOMOSU.FMR"), catalogue);
  // A fresh Ui shows what the table on disk holds, not what the designer has in memory.
  Ui back;
  ResetUi(back);
  ReadEnvironment(back);
  EXPECT_EQ(U8(back.env.cardName[1]), "蔵書");
  EXPECT_EQ(U8(back.env.cardName[2]), "在庫");
  EXPECT_EQ(LastStart().calls, 1);
  EXPECT_EQ(LastStart().name, "tomosu");
}

TEST(StartDesigner, WithoutARequestDoesNothingAndHandsOver) {
  struct Case {
    const char* what;
    // Cards run from 1 to 45, so 0 and 46 lie just outside on either side.
    int workMode, card;  // workMode -1: no table at all
  } cases[] = {{"no table", -1, 0}, {"work mode 3", 3, 1}, {"card 0", 1, 0}, {"card 46", 1, 46}};
  for (const Case& c : cases) {
    TempDir dir;
    if (c.workMode >= 0) {
      CopyTestData("cards/TOMOSU.TBL");
      WriteRequest(c.workMode, c.card);
    }
    std::string table = ReadBytes("TOMOSU.TBL");
    auto d = NewDesigner("");  // any key asked for would end the test with status 3
    // The note of an earlier test would otherwise add to the count.
    LastStart() = {};
    StartDesigner(*d);
    EXPECT_EQ(LastStart().calls, 1) << c.what;
    EXPECT_EQ(ReadBytes("TOMOSU.TBL"), table) << c.what;
    // Where there was no table, none may appear either.
    EXPECT_EQ(fs::exists("TOMOSU.TBL"), c.workMode >= 0) << c.what;
  }
}

TEST(StartDesignerDeathTest, ATomosuThatCannotBeStartedEndsWithAMessage) {
  TempDir dir;
  auto d = NewDesigner("x");
  d->startProgram = StartFails;
  // EXPECT_EXIT runs the call in a child process, so the exit with status 1 does not end the test
  // program. The message is looked for in what the child writes to stderr.
  EXPECT_EXIT(StartDesigner(*d), testing::ExitedWithCode(1), "TOMOSU を起動できません");
}

TEST(DeleteDesign, BlanksTheRecordAndDeletesTheDataFileOnlyWhenAsked) {
  struct Case {
    // F2 asks twice, first whether to delete the design and then whether to delete its data file.
    // Either letter case of y agrees.
    const char* keys;
    bool dataFileStays;
  } cases[] = {{"{F2}yn", true}, {"{F2}YY", false}};
  for (const Case& c : cases) {
    TempDir dir;
    auto d = SampleDesigner(c.keys);
    WriteBytes("CTBL1.DAT.DEL", "TOMOSU-DEL 82\n2 140 86\n");  // a kept first byte
    std::string before = ReadBytes("TOMOSU.FMR");
    DesignRun(*d, 1);
    std::string after = ReadBytes("TOMOSU.FMR");
    std::string rec = Record(after, 1);
    // Byte 0 is left out. Bytes 1 to 16 hold the card name and the 12 after them the data file
    // name, 28 in all.
    EXPECT_EQ(rec.substr(1, 28), std::string(28, ' ')) << "name and data file name blank";
    EXPECT_EQ(rec.substr(29, 6), "82  4 ") << "record length and field count kept";
    // Everything else empty or 0, the search settings as they were.
    CardDef stored, cleared;
    // The expected record is built from an empty definition plus the four values a delete keeps,
    // so a value wrongly kept or lost anywhere else in the 1024 bytes shows up.
    std::string name;
    RecordToCard(Record(before, 1), stored, name);
    cleared.recordLength = stored.recordLength;
    cleared.fieldCount = stored.fieldCount;
    cleared.searchMode = stored.searchMode;
    cleared.indexField = stored.indexField;
    EXPECT_EQ(rec, CardToRecord(cleared, ""));
    EXPECT_EQ(Record(after, 2), Record(before, 2));
    EXPECT_EQ(d->ui.env.cardName[1], "");
    EXPECT_EQ(fs::exists("CTBL1.DAT"), c.dataFileStays) << c.keys;
    // The side file of kept first bytes shares the fate of its data file, as it is of no use
    // without it.
    EXPECT_EQ(fs::exists("CTBL1.DAT.DEL"), c.dataFileStays) << c.keys;
  }
}

TEST(DeleteDesign, ADataFileThatIsMissingOrCannotBeDeletedStays) {
  TempDir dir;
  auto d = SampleDesigner("{F2}yy");
  fs::remove("CTBL1.DAT");
  // The folder inside keeps the directory from being empty, so it cannot be removed as an empty
  // one either.
  fs::create_directories("CTBL1.DAT/inside");  // unlink refuses a directory
  DesignRun(*d, 1);
  EXPECT_TRUE(fs::is_directory("CTBL1.DAT/inside"));
  // The design is blanked even though its data file could not be deleted.
  EXPECT_EQ(Record(ReadBytes("TOMOSU.FMR"), 1).substr(1, 16), std::string(16, ' '));

  // The second run needs sample files of its own, because card 1 is already blank in the first
  // directory.
  TempDir dir2;
  auto d2 = SampleDesigner("{F2}yy");
  DesignRun(*d2, 2);  // card 2's data file was never copied here
  EXPECT_EQ(Record(ReadBytes("TOMOSU.FMR"), 2).substr(1, 16), std::string(16, ' '));
}

TEST(DeleteDesign, AnythingButYChangesNothing) {
  // The key after F2 answers the first question and the last ESC leaves the menu. In the last case
  // the second F2 is an answer too, not a new request.
  for (const char* keys : {"{F2}{RETURN}{ESC}", "{F2}{ESC}{ESC}", "{F2}n{ESC}", "{F2}{F2}{ESC}"}) {
    TempDir dir;
    auto d = SampleDesigner(keys);
    std::string before = ReadBytes("TOMOSU.FMR");
    DesignRun(*d, 1);
    EXPECT_EQ(ReadBytes("TOMOSU.FMR"), before) << keys;
    EXPECT_EQ(U8(d->ui.env.cardName[1]), "蔵書") << keys;
    EXPECT_EQ(U8(d->def.dataFile), "CTBL1.DAT") << keys;
    EXPECT_TRUE(fs::exists("CTBL1.DAT")) << keys;
  }
}

TEST(DeleteDesign, AfterASaveRefusedForLengthIsRefusedTheSameWay) {
  TempDir dir;
  // The x answers the message of the direct save, F2 and yy ask for the delete, RETURN answers its
  // refusal and ESC leaves the menu.
  auto d = SampleDesigner("x{F2}yy{RETURN}{ESC}");
  LoadDefinition(*d, 1);
  std::string before = ReadBytes("TOMOSU.FMR");
  // One byte more than the 4096 the save accepts.
  d->def.recordLength = 4097;
  EXPECT_FALSE(SaveDefinition(*d));  // "x" answers the message
  EXPECT_EQ(DesignMenu(*d), DesignStep::Done);
  EXPECT_EQ(ReadBytes("TOMOSU.FMR"), before);
  EXPECT_TRUE(fs::exists("CTBL1.DAT")) << "a refused delete keeps the data";
  EXPECT_EQ(U8(d->ui.env.cardName[1]), "蔵書") << "ESC restores the start name";
  EXPECT_EQ(d->ui.console.beeps, 4);  // the two questions and the two refusals
}

TEST(SaveDefinitionDeathTest, ShowsTheLengthMessageUntilAKey) {
  TempDir dir;
  // No key is queued, so the wait after the message ends the process with status 3. That exit
  // proves that the message stays until a key comes.
  auto d = SampleDesigner("");
  LoadDefinition(*d, 1);
  d->def.recordLength = 57600;
  EXPECT_EXIT(SaveDefinition(*d), testing::ExitedWithCode(3), "総桁数が 4096ﾊﾞｲﾄ を越えました。");
}

TEST(SaveDefinition, WritesTheDefinitionAsRecordN) {
  TempDir dir;
  auto d = SampleDesigner("");
  // Card 2's definition is loaded and then saved under number 5, so what belongs to the definition
  // can be told from what belongs to the slot.
  LoadDefinition(*d, 2);
  std::string stored = Record(ReadBytes("TOMOSU.FMR"), 2);
  d->card = 5;  // beyond the end: the file grows to five records
  ASSERT_TRUE(SaveDefinition(*d));
  std::string after = ReadBytes("TOMOSU.FMR");
  ASSERT_EQ(after.size(), 5 * kRecord);
  std::string rec = Record(after, 5);
  EXPECT_EQ(rec.substr(0, 1), "*");
  // From byte 17 on the record is card 2's. The card name before it comes from the table's slot 5,
  // not from the loaded definition.
  EXPECT_EQ(rec.substr(17), stored.substr(17));
  EXPECT_EQ(rec.substr(1, 16), std::string(16, ' ')) << "card name 5 is empty";
}

TEST(CopyDesign, TakesAnotherCardsDefinitionWithoutItsDataFile) {
  struct Case {
    const char* keys;
    const char* name;      // card name 1 during the run
    const char* dataFile;  // afterwards
    const char* firstField;
    int beeps;
  } cases[] = {
      {"{F1}1{RETURN}{ESC}", "蔵書", "", "書名", 0},
      {"{F1}2{RETURN}{ESC}", "在庫", "", "品番", 0},
      {"{F1}{ESC}{ESC}", "蔵書", "CTBL1.DAT", "書名", 0},
      {"{F1}{UP}{ESC}", "蔵書", "CTBL1.DAT", "書名", 0},
      {"{F1}0{RETURN}x{ESC}{ESC}", "蔵書", "CTBL1.DAT", "書名", 1},
      {"{F1}5{RETURN}x{ESC}{ESC}", "蔵書", "CTBL1.DAT", "書名", 1},
      {"{F1}46{RETURN}x{ESC}{ESC}", "蔵書", "CTBL1.DAT", "書名", 1},
      {"{F1}3{RETURN}x{F5}{ESC}{ESC}", "蔵書", "CTBL1.DAT", "書名", 2},  // named, but no record
  };
  // 0 and 46 are out of range, 5 has no name and 3 has a name but no record. Each is refused with
  // one beep, x answers the message, one ESC leaves the prompt and the next the menu. In the last
  // case F5 at the prompt adds the second beep.
  for (const Case& c : cases) {
    TempDir dir;
    auto d = SampleDesigner(c.keys);
    d->ui.env.cardName[3] = "X";
    std::string before = ReadBytes("TOMOSU.FMR");
    LoadDefinition(*d, 1);
    EXPECT_EQ(DesignMenu(*d), DesignStep::Done);
    // A copy drops the data file name, even when card 1 is copied onto itself, so two cards do not
    // end up sharing a file. ESC brings back the name but does not undo the copy.
    EXPECT_EQ(U8(d->def.dataFile), c.dataFile) << c.keys;
    EXPECT_EQ(U8(d->def.field[1].name), c.firstField) << c.keys;
    // The row part is padded, so it is cut to the byte length of the expected name before the two
    // are compared.
    EXPECT_EQ(RowPart(d->ui, 4, 15, 16).substr(0, std::string(c.name).size()), c.name) << c.keys;
    EXPECT_EQ(d->ui.console.beeps, c.beeps) << c.keys;
    EXPECT_EQ(U8(d->ui.env.cardName[1]), "蔵書") << "ESC restores the start name";
    EXPECT_EQ(ReadBytes("TOMOSU.FMR"), before) << c.keys;
  }
}

TEST(ExportDesign, WritesExactlyTheStoredRecordImage) {
  struct Case {
    int card;
    const char* keys;
    const char* file;
    int storedRecord;  // 0: the cleared image of a new card
  } cases[] = {
      {2, "{F3}{RETURN}{ESC}", "CTBL2.FMT", 2},
      {1, "{DEL}{DEL}別名{F3}{↓}{ESC}", "CTBL1.FMT", 1},  // the name being typed is not part of it
      {12, "{F3}{RETURN}{ESC}", "CTBL12.FMT", 0},
      {1, "{F3}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}A.B{RETURN}{ESC}", "A.B", 1},
      {1, "{F3}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}   {RETURN}{ESC}", "CTBL1.FMT", 1},
  };
  // The prompt offers CTBLn.FMT. Nine DELs clear the nine characters of CTBL1.FMT for a name of
  // one's own, and an answer of blanks falls back to the offered one.
  for (const Case& c : cases) {
    TempDir dir;
    auto d = SampleDesigner(c.keys);
    // Slot 12 gets a name but has no record, so its export must be 1024 blanks.
    d->ui.env.cardName[12] = "X";
    WriteBytes(c.file, std::string(3000, 'z'));  // an older, longer file is replaced whole
    std::string catalogue = ReadBytes("TOMOSU.FMR");
    DesignRun(*d, c.card);
    std::string expected = c.storedRecord ? Record(catalogue, c.storedRecord) : std::string(kRecord, ' ');
    EXPECT_EQ(ReadBytes(c.file), expected) << c.keys;
    EXPECT_EQ(ReadBytes("TOMOSU.FMR"), catalogue) << c.keys;
  }
}

TEST(ExportDesign, NeverOverTheCatalogueOrTheTable) {
  for (const char* name : {"TOMOSU.FMR", "tomosu.tbl"}) {
    TempDir dir;
    auto d = SampleDesigner(std::string("{F3}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}") + name + "{RETURN}x{ESC}{ESC}");
    std::string catalogue = ReadBytes("TOMOSU.FMR"), table = ReadBytes("TOMOSU.TBL");
    DesignRun(*d, 1);
    EXPECT_EQ(d->ui.console.beeps, 1) << name;
    EXPECT_EQ(ReadBytes("TOMOSU.FMR"), catalogue) << name;
    EXPECT_EQ(ReadBytes("TOMOSU.TBL"), table) << name;
  }
}

TEST(ExportDesign, AFileThatCannotBeWrittenSetsTheFlagAndWritesNothing) {
  // A folder that does not exist, and a name that is a folder.
  for (const char* name : {"NO\\X.FMT", "SUB"}) {
    TempDir dir;
    fs::create_directories("SUB/inside");
    auto d = SampleDesigner(std::string("{F3}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}") + name + "{RETURN}{ESC}");
    DesignRun(*d, 1);
    EXPECT_TRUE(ErrorFlagSet(d->ui)) << name;
    // A failed write is reported by the flag alone. A beep would mean that the name itself was
    // refused.
    EXPECT_EQ(d->ui.console.beeps, 0) << name;
    EXPECT_EQ(Row(d->ui, 24), "") << name;
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(".")) files.push_back(e.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted before the comparison. The
    // full list would also show a half-written or temporary file.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"CTBL1.DAT", "SUB", "TOMOSU.FMR", "TOMOSU.TBL"})) << name;
    EXPECT_TRUE(fs::is_directory("SUB/inside"));
  }
}

TEST(ImportDesign, TakesTheImportedNameDataFileAndFields) {
  TempDir dir;
  auto d = SampleDesigner("{F4}{RETURN}{ESC}");
  // Card 2's record serves as the design to import into card 1, so every value that changes is
  // plain to see.
  WriteBytes("CTBL1.FMT", Record(ReadBytes("TOMOSU.FMR"), 2) + "trailing bytes are not read");
  std::string catalogue = ReadBytes("TOMOSU.FMR");
  DesignRun(*d, 1);
  // The panel shows the imported design at once; ESC then restores only the name.
  EXPECT_EQ(Row(d->ui, 4), " カード名    :在庫");
  EXPECT_EQ(Row(d->ui, 5), " ファィル名  :ZAIKO/STOCK-2026.DAT");
  EXPECT_EQ(U8(d->def.field[2].name), "数量");
  EXPECT_EQ(d->def.coProcess, 1);
  EXPECT_EQ(d->def.preserved, "*");
  EXPECT_EQ(U8(d->storedDataFile), "CTBL1.DAT") << "the data file to delete stays card 1's";
  EXPECT_EQ(ReadBytes("TOMOSU.FMR"), catalogue) << "nothing is written until saved";
}

TEST(ImportDesign, ADataFileNameTheSystemWritesIsNotTakenOver) {
  // A design from elsewhere on CTBL2.TXT: card 2's list output would go into its records.
  TempDir dir;
  auto d = SampleDesigner("{F4}{RETURN}x{ESC}");
  std::string image = Record(ReadBytes("TOMOSU.FMR"), 2);
  CardDef def;
  std::string name;
  RecordToCard(image, def, name);
  def.dataFile = "CTBL2.TXT";
  WriteBytes("CTBL1.FMT", CardToRecord(def, name));
  DesignRun(*d, 1);
  EXPECT_EQ(d->ui.console.beeps, 1);
  EXPECT_EQ(d->ui.console.keys.next, d->ui.console.keys.keys.size());  // the message took its key
  EXPECT_EQ(U8(d->def.field[2].name), "数量");  // the rest of the design is taken
  EXPECT_EQ(Trim(d->def.dataFile), "");          // the field offers the default name
}

TEST(ImportDesign, RefusesFilesThatHoldNoWholeRecord) {
  struct Case {
    const char* what;
    // 1023 is one byte less than a record. The longer file of the test above shows that more than
    // 1024 is accepted.
    int size;  // -1: no file
  } cases[] = {{"missing", -1}, {"empty", 0}, {"one byte short", 1023}};
  for (const Case& c : cases) {
    TempDir dir;
    // RETURN takes the offered CTBL1.FMT, x answers the refusal and the two ESCs leave the prompt
    // and the menu.
    auto d = SampleDesigner("{F4}{RETURN}x{ESC}{ESC}");
    if (c.size >= 0) WriteBytes("CTBL1.FMT", std::string(static_cast<size_t>(c.size), '9'));
    DesignRun(*d, 1);
    EXPECT_EQ(d->ui.console.beeps, 1) << c.what;
    EXPECT_EQ(U8(d->def.dataFile), "CTBL1.DAT") << c.what;
    EXPECT_EQ(U8(d->def.field[1].name), "書名") << c.what;
  }
}

TEST(ImportDesignDeathTest, SaysTheFileIsNotFound) {
  TempDir dir;
  auto d = SampleDesigner("{F4}{RETURN}");
  // The keys end with the RETURN, so the process exits with status 3 while the message is waiting
  // for one.
  EXPECT_EXIT(DesignRun(*d, 1), testing::ExitedWithCode(3), "ファイルが見つかりません。");
}

// A record full of values no designer writes: every screen and step must stay within its
// arrays and the screen.
TEST(DamagedRecord, NoScreenOrStepGoesOutOfBounds) {
  std::string nines(kRecord, '9');
  std::string garbage(kRecord, ' ');
  // 37 is odd, so the sequence 11, 48, 85 and so on takes every byte value once in 256 steps, four
  // times over the record.
  for (size_t i = 0; i < kRecord; ++i) garbage[i] = static_cast<char>((i * 37 + 11) % 256);
  for (const std::string& rec : {nines, garbage}) {
    TempDir dir;
    WriteBytes("TOMOSU.FMR", rec);
    WriteBytes("CTBL1.FMT", rec);
    WriteBytes("TOMOSU.HLP", std::string(24 * 740, 'h'));
    // The settings steps on the damaged definition.
    auto d = NewDesigner("{RETURN}{RETURN}{RETURN}{DEL}{DEL}40{RETURN}{↑}{↑}");
    d->ui.env.cardName[1] = "X";
    ASSERT_TRUE(CatalogueOpen(d->ui, d->catalogue));
    LoadDefinition(*d, 1);
    // Inside the loop this flag hides the string of the same name. The garbage begins with byte
    // 11, so the first byte tells the two records apart.
    const bool nines = rec[0] == '9';
    EXPECT_EQ(EditDataFileName(*d), DesignStep::FieldTable);
    EXPECT_EQ(EditCoProcessFlag(*d), DesignStep::ChildCard);
    DesignStep afterChild = EditChildCard(*d);
    // Where the garbage leads depends on its bytes, so only the nines have a fixed next step.
    if (nines) {
      EXPECT_EQ(afterChild, DesignStep::KeyFields);
    }
    EXPECT_EQ(EditKeyFields(*d), DesignStep::ChildCard);
    // The design menu on it: help, copy, export, import, the name, and a delete whose save
    // is refused for the record length.
    ResetUi(d->ui, "{HELP}x{F1}{ESC}{F3}{RETURN}{F4}{RETURN}{RETURN}{↑}{F2}y{RETURN}x{ESC}");
    // ResetUi has just cleared the Ui along with the old keys, so the designer flag and the card
    // name must be set again before the run.
    d->ui.designer = true;
    d->ui.env.cardName[1] = "X";
    DesignRun(*d, 1);
    // The export writes the stored record and the import reads it back, so the file must still
    // hold the same bytes however odd they are.
    EXPECT_EQ(ReadBytes("CTBL1.FMT"), rec);
    // The record length 9999 refuses the save of the delete; the garbage has none.
    std::string after = ReadBytes("TOMOSU.FMR");
    if (nines) {
      EXPECT_EQ(after, rec);
    } else {
      EXPECT_EQ(after.substr(1, 28), std::string(28, ' '));
    }
    // Neither outcome of the delete may lengthen or shorten the catalogue.
    EXPECT_EQ(after.size(), kRecord);
  }
}

}  // namespace
