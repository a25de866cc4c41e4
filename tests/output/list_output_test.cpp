// List formats: record output in modes 1-6 (to the printer sink or the list file), the
// list-format menu, and the end of a printout.
#include "output/list_output.h"

#include <gtest/gtest.h>

#include "catalogue/tomosu_state.h"
#include "errors/errors.h"
#include "output/card_dir.h"
#include "store/environment_table.h"
#include "toolkit/draw.h"

namespace {

using ListOutputTest = CardDir;

// Records 1 and 4 of card 1, each put out with F2 while shown; the list mode is chosen
// with F5 on the first of them.
std::string PrintBothKeys(int mode) { return "{RET}{F5}" + std::to_string(mode) + "{F2}{RET}{F2}{ESC}{ESC}"; }

TEST_F(ListOutputTest, ListFileInModes4And6MatchesTheSamples) {
  Browse(kBooks, PrintBothKeys(4));
  EXPECT_EQ(ReadBytes("CTBL1.TXT"), Expected("LIST-MODE4.TXT"));
  // The file is only ever appended to.
  Browse(kBooks, PrintBothKeys(6));
  EXPECT_EQ(ReadBytes("CTBL1.TXT"), Expected("LIST-MODE4.TXT") + Expected("LIST-MODE6.TXT"));
  EXPECT_FALSE(std::filesystem::exists("TOMOSU.PRN"));  // nothing printed, no form feed
  // The menu wrote the mode into the table.
  ReadEnvironment(t->ui);
  EXPECT_EQ(t->ui.env.listMode, 6);
}

TEST_F(ListOutputTest, PrinterModesSendTheSameLinesAndAFormFeedAtTheEnd) {
  Browse(kBooks, PrintBothKeys(1));
  EXPECT_EQ(ReadBytes("TOMOSU.PRN"), Expected("LIST-MODE4.TXT") + "\f");
  EXPECT_FALSE(t->output.printerUsed);
  std::filesystem::remove("TOMOSU.PRN");
  Browse(kBooks, PrintBothKeys(3));
  EXPECT_EQ(ReadBytes("TOMOSU.PRN"), Expected("LIST-MODE6.TXT") + "\f");
  // Mode 2: every value as stored, trailing blanks included, one a line.
  std::filesystem::remove("TOMOSU.PRN");
  Browse(kBooks, "{RET}{F5}2{F2}{ESC}{ESC}");
  const std::string record = RecordOf(kBooksFile, kBooksLength, 1);
  EXPECT_EQ(ReadBytes("TOMOSU.PRN"), record.substr(0, 30) + "\r\n" + record.substr(30, 20) + "\r\n" +
                                         record.substr(50, 20) + "\r\n" + record.substr(70, 4) + "\r\n\f");
  // TOMOSU_PRINTER names another file.
  setenv("TOMOSU_PRINTER", "OTHER.PRN", 1);
  t = std::make_unique<Tomosu>();
  Browse(kBooks, PrintBothKeys(1));
  EXPECT_EQ(ReadBytes("OTHER.PRN"), Expected("LIST-MODE4.TXT") + "\f");
}

TEST_F(ListOutputTest, APrintedRecordIsInThePrinterFileAtOnce) {
  // The printout goes on until the card browser ends, but what F2 printed is already in
  // TOMOSU.PRN for the user to look at; the form feed comes at the end.
  Open(kBooks);
  ReadRecord(t->ui, t->data, 1);
  t->ui.env.listMode = 1;
  RecordOutput(t->ui, t->catalogue, t->output, t->current, t->data);
  const std::string sample = Expected("LIST-MODE4.TXT");
  size_t end = 0;
  for (int k = 0; k < 4; ++k) end = sample.find("\r\n", end) + 2;
  EXPECT_EQ(ReadBytes("TOMOSU.PRN"), sample.substr(0, end));
  EXPECT_TRUE(t->output.printerUsed);
  // The user takes the file away to look at it: what is printed next starts a new one.
  std::filesystem::rename("TOMOSU.PRN", "SEEN.PRN");
  RecordOutput(t->ui, t->catalogue, t->output, t->current, t->data);
  FinishPrintout(t->ui, t->output);
  EXPECT_EQ(ReadBytes("TOMOSU.PRN"), sample.substr(0, end) + "\f");
}

// A card made for the layout rules: field 1 has a 10-byte name and length 69 (79 > 78:
// numbered), field 2 the same name and length 68 (plain), field 3 no place on the screen,
// field 4 hidden, field 5 repeats twice.
CardDef LayoutCard() {
  CardDef c;
  c.fieldCount = 5;
  const int lengths[] = {69, 68, 3, 3, 4};
  const int types[] = {kText, kText, kText, kHidden, kNumber};
  int position = 1;
  for (int i = 1; i <= 5; ++i) {
    FieldDef& f = c.field[i];
    f.name = i <= 2 ? "ABCDEFGHIJ" : "F" + std::to_string(i);
    f.type = types[i - 1];
    f.length = lengths[i - 1];
    f.repeat = i == 5 ? 2 : 1;
    f.column = i == 3 ? 0 : 2;
    f.row = 4;
    f.position = position;
    position += f.length * Repeats(f);
  }
  c.recordLength = position - 1;
  return c;
}

TEST_F(ListOutputTest, PlainAndNumberedFormsAndWhatIsLeftOut) {
  ResetUi(t->ui);
  t->ui.env.currentCard = 9;
  t->ui.env.listMode = 4;
  t->current = LayoutCard();
  std::string& r = t->data.record;
  r.assign(kMaxRecordLength, ' ');
  r.replace(0, 4, "long");
  r.replace(69, 5, "plain");
  r.replace(137, 3, "off");
  r.replace(140, 3, "hid");
  r.replace(143, 8, "   7  12");
  RecordOutput(t->ui, t->catalogue, t->output, t->current, t->data);
  RecordOutput(t->ui, t->catalogue, t->output, t->current, t->data);  // the same record twice gives its lines twice
  const std::string lines =
      "ABCDEFGHIJ  1:long\r\n"
      "ABCDEFGHIJ   :plain\r\n"
      "F5          1:   7\r\n"
      "F5          2:  12\r\n";
  EXPECT_EQ(ReadBytes("CTBL9.TXT"), lines + lines);
  // A list file that cannot be opened (a folder of that name) takes nothing, and says so
  // through the error flag and with a beep, once for the output.
  t->ui.env.currentCard = 8;
  std::filesystem::create_directory("CTBL8.TXT");
  const int beeps = t->ui.console.beeps;
  RecordOutput(t->ui, t->catalogue, t->output, t->current, t->data);
  EXPECT_EQ(t->ui.errorFlag, "ERR");
  EXPECT_EQ(t->ui.console.beeps, beeps + 1);
  EXPECT_TRUE(std::filesystem::is_directory("CTBL8.TXT"));
}

TEST_F(ListOutputTest, PackingStartsANewLineBeforeAValueThatWouldPassColumn80) {
  ResetUi(t->ui);
  t->ui.env.currentCard = 9;
  t->ui.env.listMode = 6;
  CardDef c;
  c.fieldCount = 3;
  const int lengths[] = {80, 5, 5};
  for (int i = 1, position = 1; i <= 3; position += lengths[i - 1], ++i)
    c.field[i] = FieldDef{"N", kText, 0, position, lengths[i - 1], 1, 2, 4};
  c.recordLength = 90;
  t->current = c;
  std::string& r = t->data.record;
  r.assign(kMaxRecordLength, ' ');
  r.replace(0, 1, "a");
  r.replace(80, 5, "bbbbb");
  r.replace(85, 5, "ccccc");
  RecordOutput(t->ui, t->catalogue, t->output, t->current, t->data);
  // An empty line first (the packed line as it stood), then the long value; the short
  // values share a line; the record's last line is its own.
  const std::string first = "a" + std::string(79, ' ');
  EXPECT_EQ(ReadBytes("CTBL9.TXT"), "\r\n" + first + "\r\nbbbbb ccccc\r\n");
  c.field[1].length = 10;
  c.field[1].column = 0;
  t->current = c;
  RecordOutput(t->ui, t->catalogue, t->output, t->current, t->data);
  EXPECT_EQ(ReadBytes("CTBL9.TXT"), "\r\n" + first + "\r\nbbbbb ccccc\r\n bbbbb ccccc\r\n");
}

TEST_F(ListOutputTest, MenuKeys) {
  struct Case {
    const char* keys;  // on record 1 of card 1, list mode 4 in the table
    int mode;
    int beeps;
  } cases[] = {
      {"{RET}{F5}89{ESC}{ESC}{ESC}", 4, 2},  // 8 and 9 beep and wait for another key
      {"{RET}{F5}0{ESC}{ESC}", 4, 0},        // 0 closes unchanged
      {"{RET}{F5}x{ESC}{ESC}", 4, 0},        // so does a letter
      {"{RET}{F5}{ESC}{ESC}{ESC}", 4, 0},
      {"{RET}{F5}{↑}{ESC}{ESC}", 4, 0},
      {"{RET}{F5}{F1}2{ESC}{ESC}", 2, 0},    // another named key reads again
      {"{RET}{F5}{RET}{ESC}{ESC}", 4, 0},    // RETURN keeps the mode
      {"{RET}{F5}{HELP}x5{ESC}{ESC}", 5, 0}, // help, then the menu again
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    CopyTestData("cards/TOMOSU.TBL");
    t = std::make_unique<Tomosu>();
    Browse(kBooks, c.keys);
    EXPECT_EQ(t->ui.env.listMode, c.mode);
    EXPECT_EQ(t->ui.console.beeps, c.beeps);
    ReadEnvironment(t->ui);
    EXPECT_EQ(t->ui.env.listMode, c.mode);
  }
}

TEST_F(ListOutputTest, MenuScreenAndModeSevenOfAnUnregisteredCard) {
  Start("", {});
  EXPECT_EXIT(ListFormatMenu(t->ui, t->catalogue, t->current, t->data, t->output, 1),
              ::testing::ExitedWithCode(3), "7:ラベル印刷\\(書式設定可能\\)");
  EXPECT_EXIT(ListFormatMenu(t->ui, t->catalogue, t->current, t->data, t->output, 1),
              ::testing::ExitedWithCode(3), "書式選択:4");
  // Card 30 has no catalogue record: mode 7 is refused with a message (the mode stays 7).
  Start("7", {});
  EXPECT_EXIT(ListFormatMenu(t->ui, t->catalogue, t->current, t->data, t->output, 30),
              ::testing::ExitedWithCode(3), "このカードは未登録です");
  Start("7{RET}", {});
  ListFormatMenu(t->ui, t->catalogue, t->current, t->data, t->output, 30);
  EXPECT_EQ(t->ui.env.listMode, 7);
  EXPECT_EQ(Row(t->ui, 6).find("1:"), std::string::npos);  // the window is gone again
  ReadEnvironment(t->ui);
  EXPECT_EQ(t->ui.env.listMode, 7);
}

TEST_F(ListOutputTest, PrinterCommandThatFailsIsThePrinterError) {
  // The job's command fails (or does not exist) when the printout ends: the printer
  // message, RETURN, the end of the program; nothing waits for ever.
  // A file target that cannot be opened is a printer that does not answer too: the
  // record must not vanish without a word.
  for (const char* command :
       {"|false", "|/no/such/printer-command", "|cat >/dev/null; exit 3", "no/such/folder/out.prn"}) {
    SCOPED_TRACE(command);
    setenv("TOMOSU_PRINTER", command, 1);
    t = std::make_unique<Tomosu>();
    EXPECT_EXIT(Browse(kBooks, "{RET}{F5}1{F2}{ESC}{ESC}{RET}"), ::testing::ExitedWithCode(1),
                "PRINT.SYS が設定されていない可能性大");
  }
  setenv("TOMOSU_PRINTER", "|cat >PIPED.PRN", 1);
  t = std::make_unique<Tomosu>();
  Browse(kBooks, "{RET}{F5}1{F2}{ESC}{ESC}");
  // The lines of record 1 (the first four of the sample), then the form feed.
  const std::string sample = Expected("LIST-MODE4.TXT");
  size_t end = 0;
  for (int k = 0; k < 4; ++k) end = sample.find("\r\n", end) + 2;
  EXPECT_EQ(ReadBytes("PIPED.PRN"), sample.substr(0, end) + "\f");
}

// A catalogue from elsewhere may give a card a data file that the list output or the
// printer writes: the records would take the lines as records of their own (card 1 on
// CTBL2.TXT got card 2's printout as its record 2). Such a card is not opened, and no
// output goes into its records or into a file the system lives on.
TEST_F(ListOutputTest, NeverIntoACardsRecordsOrTheSystemsFiles) {
  std::filesystem::create_directory("PRINTS");
  ASSERT_EQ(symlink("../CTBL1.DAT", "PRINTS/LINK.PRN"), 0);
  struct Case {
    const char* card1File;  // card 1's data file, holding its records
    const char* printer;    // TOMOSU_PRINTER, or unset
    int mode;               // card 2's list mode
    const char* refused;    // the file that would have taken the lines
  } cases[] = {
      {"CTBL2.TXT", nullptr, 4, "CTBL2.TXT"},      // card 2's list file
      {"ctbl2.txt", nullptr, 6, "CTBL2.TXT"},      // in another letter case
      {"TOMOSU.PRN", nullptr, 1, "TOMOSU.PRN"},    // the printer's file
      {"OUT.LOG", "out.log", 2, "out.log"},        // the file the setting names
      {"CTBL1.DAT", "TOMOSU.FMR", 3, "TOMOSU.FMR"},  // the catalogue
      {"CTBL1.DAT", "PRINTS/LINK.PRN", 1, "PRINTS/LINK.PRN"},  // card 1's data, linked
      {"CTBL1.DAT", "CTBL1.DAT", 7, "CTBL1.DAT"},  // labels too
  };
  const std::string books = ReadBytes(kBooksFile), stock = ReadBytes(kStockFile);
  const std::string fmr = ReadBytes("TOMOSU.FMR");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card1File);
    WriteBytes("TOMOSU.FMR", fmr);
    std::filesystem::remove(kBooksFile);
    WriteBytes(c.card1File, books);
    if (c.printer) setenv("TOMOSU_PRINTER", c.printer, 1);
    else unsetenv("TOMOSU_PRINTER");
    t = std::make_unique<Tomosu>();
    Start("", {});
    CardDef card;
    ASSERT_TRUE(CatalogueRead(t->ui, t->catalogue, kBooks, card));
    card.dataFile = c.card1File;
    ASSERT_TRUE(CatalogueWrite(t->ui, t->catalogue, kBooks, card));
    if (std::string(c.card1File) != kBooksFile) {
      // The card itself is refused at open: its records stay as they are.
      ClearErrorFlag(t->ui);
      EXPECT_FALSE(OpenDataFile(t->ui, t->data, card));
    }
    // Card 2's record 1 and 2 put out in a job, with a key for the message.
    Open(kStock, "x");
    t->ui.env.listMode = c.mode;
    ListOutput out;
    for (int64_t at : {int64_t{1}, int64_t{1} + kStockLength}) {
      ReadRecord(t->ui, t->data, at);
      RecordOutput(t->ui, t->catalogue, t->output, t->current, t->data, out);
    }
    EndListOutput(t->ui, t->output, out);
    FinishPrintout(t->ui, t->output);
    EXPECT_EQ(ReadBytes(c.card1File), books);
    EXPECT_EQ(ReadBytes(kStockFile), stock);
    EXPECT_EQ(ReadBytes("TOMOSU.FMR").size(), fmr.size());
    EXPECT_FALSE(std::filesystem::exists("CTBL2.TXT") && std::string(c.card1File) != "CTBL2.TXT" &&
                 std::string(c.card1File) != "ctbl2.txt");
    EXPECT_EQ(t->ui.console.beeps, 1);  // once for the job, not per record
    EXPECT_NE(AwaitedRowText(t->ui.console, 24).find(std::string(c.refused) + " はカードのデータかシステムのファイルです"),
              std::string::npos)
        << AwaitedRowText(t->ui.console, 24);
    std::filesystem::remove(c.card1File);
  }
  // A card of its own on a list file's name is a card no more: after the catalogue is put
  // right, card 2 prints into its list file as ever.
  WriteBytes("TOMOSU.FMR", fmr);
  WriteBytes(kBooksFile, books);
  unsetenv("TOMOSU_PRINTER");
  t = std::make_unique<Tomosu>();
  Open(kStock);
  ReadRecord(t->ui, t->data, 1);
  t->ui.env.listMode = 4;
  RecordOutput(t->ui, t->catalogue, t->output, t->current, t->data);
  EXPECT_EQ(t->ui.console.beeps, 0);
  EXPECT_TRUE(std::filesystem::exists("CTBL2.TXT"));
}

}  // namespace
