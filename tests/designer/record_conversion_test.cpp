// The conversion of a card's records when a saved design moves its fields: the question
// before the save and what each answer leaves in the data file, its kept bytes and indexes.
#include "designer/record_conversion.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "designer/designer.h"
#include "designer/record_conversion_rules.h"
#include "errors/errors.h"
#include "platform/sjis.h"
#include "store/catalogue.h"
#include "store/data_file.h"
#include "store/index_file.h"
#include "store/pending_conversion.h"
#include "support/file_faults.h"
#include "support/test_ui.h"

namespace {

constexpr int kCard = 3;
constexpr int kCoProcess = 50;

struct Field {
  const char* name;
  int type, length, repeat;
};

// Fields one after the other, on one page; the co-process area after them.
CardDef Card(const std::vector<Field>& fields, int coProcess) {
  CardDef c;
  c.dataFile = "CARD.DAT";
  c.fieldCount = static_cast<int>(fields.size());
  c.coProcess = coProcess;
  int position = 1;
  for (size_t k = 0; k < fields.size(); ++k) {
    FieldDef& f = c.field[k + 1];
    f.name = Sjis(fields[k].name);
    f.type = fields[k].type;
    f.length = fields[k].length;
    f.repeat = fields[k].repeat;
    f.position = position;
    position += f.length * Repeats(f);
  }
  c.recordLength = position - 1 + (coProcess == 1 ? kCoProcess : 0);
  return c;
}

std::string RecordOf(const CardDef& c, const std::vector<std::string>& values, const std::string& command = "") {
  std::string r(static_cast<size_t>(c.recordLength), ' ');
  for (size_t i = 0; i < values.size(); ++i) SetFieldValue(c, r, static_cast<int>(i) + 1, 1, Sjis(values[i]));
  if (!command.empty()) r.replace(r.size() - kCoProcess, command.size(), command);
  return r;
}

struct RecordConversionTest : ::testing::Test {
  TempDir dir;
  std::unique_ptr<Designer> d = std::make_unique<Designer>();
  CardDef before = Card({{"コード", 0, 6, 1}, {"題名", 0, 40, 1}, {"著者", 0, 10, 2}, {"秘", 9, 4, 1}}, 1);
  // 題名 shortened from 40 to 30 bytes, 著者 before it with one value: every field moves.
  CardDef after = Card({{"コード", 0, 6, 1}, {"著者", 0, 10, 0}, {"題名", 0, 30, 1}, {"秘", 9, 4, 1}}, 1);
  // Which stored field each new one came from, as the field table's moves left it.
  FieldOrigins origin = {0, 1, 3, 2, 4};
  std::string otherCard;  // the name of card 1, when it has one
  int indexShown = 3;     // the designer's index field: 題名 by its new number
  std::string data;

  void SetUp() override {
    before.indexField[1] = 2;
    std::string deleted = RecordOf(before, {"B-2", "Kokoro", "Soseki", "s2"});
    deleted[0] = '\xff';
    data = RecordOf(before, {"A-1", "Wagahai wa neko de aru", "Soseki", "s1"}, "echo hi") + deleted +
           std::string(static_cast<size_t>(before.recordLength), ' ') +
           RecordOf(before, {"C-3", "Rashomon", "Akutagawa", "s3"});
    WriteBytes("CARD.DAT", data);
    WriteBytes("CARD.DAT.DEL", "TOMOSU-DEL " + std::to_string(before.recordLength) + "\n2 66 45\n");
    std::string fmr(static_cast<size_t>(kCard - 1) * kCatalogueRecord, ' ');
    fmr += CardToRecord(before, Sjis("本"));
    WriteBytes("TOMOSU.FMR", fmr);
  }

  // The confirmation of the layout with the new design, as the end of a design run.
  DesignStep Confirm(const std::string& keys, const std::vector<std::string>& waiting = {}) {
    ResetUi(d->ui, keys);
    for (const std::string& k : waiting) d->ui.console.keys.waiting.push_back(k);
    d->ui.designer = true;
    d->ui.env.cardName[kCard] = Sjis("本");
    d->ui.env.cardName[1] = otherCard;
    d->catalogue = Catalogue{};
    EXPECT_TRUE(CatalogueOpen(d->ui, d->catalogue));
    d->card = kCard;
    d->def = after;
    d->origin = origin;
    if (after.coProcess == 1) d->def.recordLength -= kCoProcess;  // the confirmation adds it
    d->def.indexField[1] = indexShown;
    const DesignStep step = ConfirmLayout(*d);
    EXPECT_EQ(d->ui.console.keys.next, d->ui.console.keys.keys.size()) << "keys left: " << keys;
    return step;
  }
  std::string Stored() {
    return ReadBytes("TOMOSU.FMR").substr(static_cast<size_t>(kCard - 1) * kCatalogueRecord, kCatalogueRecord);
  }
  // The next program's start, which first settles what a conversion left.
  void StartAgain(Ui& ui, Catalogue& cat) {
    ResetUi(ui);
    ASSERT_TRUE(CatalogueOpen(ui, cat));
    std::string problem;
    ASSERT_TRUE(SettleConversions(ui, cat, problem)) << problem;
  }
};

}  // namespace

TEST_F(RecordConversionTest, YesRebuildsEveryRecordFieldByField) {
  EXPECT_EQ(Confirm("{RET}Y"), DesignStep::Done);
  const std::string converted = ReadBytes("CARD.DAT");
  const size_t length = static_cast<size_t>(after.recordLength);
  ASSERT_EQ(converted.size(), 4 * length);
  EXPECT_EQ(converted.substr(0, length), RecordOf(after, {"A-1", "Soseki", "Wagahai wa neko de aru", "s1"}, "echo hi"));
  // Deleted stays deleted, its first byte kept for the restore in the new layout.
  std::string second = RecordOf(after, {"B-2", "Soseki", "Kokoro", "s2"});
  EXPECT_EQ(ReadBytes("CARD.DAT.DEL"), "TOMOSU-DEL " + std::to_string(length) + "\n2 66 45\n");
  second[0] = '\xff';
  EXPECT_EQ(converted.substr(length, length), second);
  EXPECT_EQ(converted.substr(2 * length, length), std::string(length, ' '));
  EXPECT_EQ(Stored(), CardToRecord(d->def, Sjis("本")));
  EXPECT_FALSE(std::filesystem::exists("CARD.DAT.CNV"));
  // The index of 題名 is built from the new records.
  EXPECT_EQ(ReadBytes(IndexFileName(kCard, 3)).substr(0, 30), "Wagahai wa neko de aru        ");
}

// A data file that is a link inside the directory: the link stays, its target gets the
// converted records and keeps its rights (and owner and group, where they can be given).
TEST_F(RecordConversionTest, ALinkedDataFileIsConvertedInItsTargetWithItsRights) {
  std::filesystem::create_directory("DATA");
  std::filesystem::rename("CARD.DAT", "DATA/CARD.DAT");
  std::filesystem::create_symlink("DATA/CARD.DAT", "CARD.DAT");
  ASSERT_EQ(chmod("DATA/CARD.DAT", 0664), 0);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown("DATA/CARD.DAT", 4101, 4100), 0);
  }
  EXPECT_EQ(Confirm("{RET}Y"), DesignStep::Done);
  EXPECT_TRUE(std::filesystem::is_symlink("CARD.DAT"));
  EXPECT_EQ(std::filesystem::file_size("DATA/CARD.DAT"), 4u * static_cast<size_t>(after.recordLength));
  struct stat st;
  ASSERT_EQ(stat("DATA/CARD.DAT", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0664u);
  if (root) {
    EXPECT_EQ(st.st_uid, 4101u);
    EXPECT_EQ(st.st_gid, 4100u);
  }
}

TEST_F(RecordConversionTest, AnIndexStaysOnItsFieldThroughTheEdit) {
  // The designer holds the stored card's index field (題名, field 2) while the field table
  // moves 題名 to field 3, or deletes it.
  indexShown = 2;
  struct Case {
    const char* keys;
    CardDef design;
    FieldOrigins from;
    int index;
  } cases[] = {
      {"{RET}Y", after, origin, 3},
      {"{RET}N", after, origin, 3},
      {"{RET}Y", Card({{"コード", 0, 6, 1}, {"著者", 0, 10, 2}, {"秘", 9, 4, 1}}, 1), {0, 1, 3, 4}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys + std::to_string(c.index));
    SetUp();
    after = c.design;
    origin = c.from;
    EXPECT_EQ(Confirm(c.keys), DesignStep::Done);
    CardDef stored;
    std::string name;
    RecordToCard(Stored(), stored, name);
    EXPECT_EQ(stored.indexField[1], c.index);
  }
}

TEST_F(RecordConversionTest, AFieldRenamedAsItMovesKeepsItsValues) {
  // 題名 renamed 書名 and cut to 30 bytes, and a new field inserted before it: the titles go
  // with the field they belong to, the new field is blank.
  after = Card({{"コード", 0, 6, 1}, {"新", 0, 4, 1}, {"書名", 0, 30, 1}, {"著者", 0, 10, 2}, {"秘", 9, 4, 1}}, 1);
  origin = {0, 1, 0, 2, 3, 4};
  EXPECT_EQ(Confirm("{RET}Y"), DesignStep::Done);
  const size_t length = static_cast<size_t>(after.recordLength);
  const std::string first = RecordOf(after, {"A-1", "", "Wagahai wa neko de aru", "Soseki", "s1"}, "echo hi");
  EXPECT_EQ(ReadBytes("CARD.DAT").substr(0, length), first);
}

TEST_F(RecordConversionTest, TheMappingScreenSaysWhatGoesWhereBeforeTheQuestion) {
  // コード a number of 2 bytes, whose values do not fit; 題名 cut to 10; 著者 dropped.
  after = Card({{"コード", 1, 2, 1}, {"題名", 0, 10, 1}, {"秘", 9, 4, 1}}, 1);
  origin = {0, 1, 2, 4};
  // Another card reads the same data file.
  std::string fmr = ReadBytes("TOMOSU.FMR");
  fmr.replace(0, kCatalogueRecord, CardToRecord(before, Sjis("写し")));
  WriteBytes("TOMOSU.FMR", fmr);
  otherCard = Sjis("写し");
  EXPECT_EQ(Confirm("{RET}N"), DesignStep::Done);
  const std::string screen = ScreenDump(d->ui);
  // Two live records (the deleted one and the blank one are converted, not counted).
  EXPECT_NE(Row(d->ui, 1).find(" 2 件"), std::string::npos) << screen;
  EXPECT_EQ(Row(d->ui, 3), " 1 コード    → 1 コード     ＊2") << screen;
  EXPECT_EQ(Row(d->ui, 4), " 2 題名      → 2 題名       切1") << screen;
  EXPECT_EQ(Row(d->ui, 5), " 3 著者      →（捨てる）    捨2") << screen;
  EXPECT_EQ(Row(d->ui, 6), " 4 秘        → 3 秘") << screen;
  EXPECT_NE(Row(d->ui, 23).find("「写し」も同じデータファイル"), std::string::npos) << screen;
  // N: the design is saved, the records stay as they were.
  EXPECT_EQ(ReadBytes("CARD.DAT"), data);
  EXPECT_FALSE(std::filesystem::exists("CARD.DAT.CNV"));
}

TEST_F(RecordConversionTest, ANumberThatDoesNotFitIsMarkedNeverCut) {
  before = Card({{"品番", 0, 4, 1}, {"単価", 1, 7, 1}}, 0);
  after = Card({{"品番", 0, 4, 1}, {"単価", 1, 5, 1}}, 0);
  origin = {0, 1, 2};
  WriteBytes("CARD.DAT", "A1      110B2  1234567C3       95");
  WriteBytes("CARD.DAT.DEL", "");
  std::string fmr(static_cast<size_t>(kCard - 1) * kCatalogueRecord, ' ');
  WriteBytes("TOMOSU.FMR", fmr + CardToRecord(before, Sjis("本")));
  EXPECT_EQ(Confirm("{RET}Y"), DesignStep::Done);
  EXPECT_EQ(ReadBytes("CARD.DAT"), "A1    110B2  *****C3     95");
  EXPECT_EQ(Row(d->ui, 4), " 2 単価      → 2 単価       ＊1") << ScreenDump(d->ui);
}

// A file that ends in the middle of a record (cut short by a kill of the old machine): the
// piece is converted too, its missing bytes read as blanks, and nothing of it is dropped.
TEST_F(RecordConversionTest, APartialLastRecordIsConvertedToo) {
  before = Card({{"品番", 0, 4, 1}, {"名", 0, 6, 1}}, 0);
  after = Card({{"名", 0, 6, 1}, {"品番", 0, 4, 1}}, 0);
  origin = {0, 2, 1};
  WriteBytes("CARD.DAT", "A1  apple B2  pe");
  WriteBytes("CARD.DAT.DEL", "");
  std::string fmr(static_cast<size_t>(kCard - 1) * kCatalogueRecord, ' ');
  WriteBytes("TOMOSU.FMR", fmr + CardToRecord(before, Sjis("本")));
  EXPECT_EQ(Confirm("{RET}Y"), DesignStep::Done);
  EXPECT_EQ(ReadBytes("CARD.DAT"), "apple A1  pe    B2  ");
}

// A design read from a file follows the stored fields by name; two fields of one name each
// take the values of their own, in order, not both those of the first.
TEST_F(RecordConversionTest, TwoFieldsOfOneNameKeepTheirOwnValues) {
  before = Card({{"品番", 0, 4, 1}, {"メモ", 0, 4, 1}, {"メモ", 0, 4, 1}}, 0);
  after = Card({{"メモ", 0, 6, 1}, {"メモ", 0, 6, 1}, {"品番", 0, 4, 1}}, 0);
  WriteBytes("CARD.DAT", "A1  red blue");
  WriteBytes("CARD.DAT.DEL", "");
  std::string fmr(static_cast<size_t>(kCard - 1) * kCatalogueRecord, ' ');
  WriteBytes("TOMOSU.FMR", fmr + CardToRecord(before, Sjis("本")));
  ResetUi(d->ui);
  d->catalogue = Catalogue{};
  ASSERT_TRUE(CatalogueOpen(d->ui, d->catalogue));
  d->card = kCard;
  d->def = after;
  FollowFieldsByName(*d);
  origin = d->origin;
  EXPECT_EQ(origin, (FieldOrigins{0, 2, 3, 1}));
  EXPECT_EQ(Confirm("{RET}Y"), DesignStep::Done);
  EXPECT_EQ(ReadBytes("CARD.DAT"), "red   blue  A1  ");
}

TEST_F(RecordConversionTest, NoSavesTheDesignAndLeavesTheRecords) {
  for (const char* keys : {"{RET}N", "{RET}n"}) {
    SetUp();
    EXPECT_EQ(Confirm(keys), DesignStep::Done) << keys;
    EXPECT_EQ(ReadBytes("CARD.DAT"), data) << keys;
    EXPECT_EQ(Stored(), CardToRecord(d->def, Sjis("本"))) << keys;
  }
}

TEST_F(RecordConversionTest, EscGoesBackToTheConfirmationAndChangesNothing) {
  const std::string stored = Stored();
  // ESC at the question, then ↑ at the confirmation; another key at the question beeps.
  EXPECT_EQ(Confirm("{RET}x{ESC}{↑}"), DesignStep::Menu);
  EXPECT_EQ(d->ui.console.beeps, 2);
  EXPECT_EQ(ReadBytes("CARD.DAT"), data);
  EXPECT_EQ(Stored(), stored);
  // ESC while the records are converted: the same, and no half-written file stays.
  EXPECT_EQ(Confirm("{RET}{↑}", {"", "\x1b"}), DesignStep::Menu);
  EXPECT_EQ(ReadBytes("CARD.DAT"), data);
  EXPECT_EQ(Stored(), stored);
  EXPECT_FALSE(std::filesystem::exists("CARD.DAT.CNV"));
  for (const auto& entry : std::filesystem::directory_iterator("."))
    EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

TEST_F(RecordConversionTest, AFullDiskDuringTheConversionChangesNothing) {
  const std::string stored = Stored();
  // Writes past 300 bytes of any file fail, as on a full disk: the converted records (400
  // bytes) do not fit. The error ends the program after its message.
  auto onAFullDisk = [this] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit = {300, 300};
    setrlimit(RLIMIT_FSIZE, &limit);
    Confirm("{RET}{RET}");
  };
  EXPECT_EXIT(onAFullDisk(), ::testing::ExitedWithCode(1), "ERROR-CODE: 61");
  EXPECT_EQ(ReadBytes("CARD.DAT"), data);
  EXPECT_EQ(Stored(), stored);
  RemoveDeadTemporaries("");
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
    EXPECT_EQ(name.find(".CNV"), std::string::npos) << name;
  }
}

// The kept first bytes of deleted records go with the records: a side file that cannot be
// written stops the conversion before the records are put in place, and once it is
// finished (at the next start, from its journal) a restore still gives a deleted record its
// first byte; with the side file of the old layout it would get a blank (" -2" for "B-2").
TEST_F(RecordConversionTest, ASideFileThatCannotBeWrittenIsNeverPassedOver) {
  auto sideFileFails = [this] {
    FaultyFiles faults(FileFault::NoSpace, 1, "CARD.DAT.DEL");
    Confirm("{RET}Y{RET}");
  };
  EXPECT_EXIT(sideFileFails(), ::testing::ExitedWithCode(1), "ERROR-CODE: 61");
  EXPECT_EQ(ReadBytes("CARD.DAT"), data);
  Ui ui;
  Catalogue cat;
  StartAgain(ui, cat);
  CardDef card;
  std::string name;
  RecordToCard(Stored(), card, name);
  ASSERT_EQ(card.recordLength, after.recordLength);
  CardData records;
  ASSERT_TRUE(OpenDataFile(ui, records, card));
  ASSERT_TRUE(ReadRecord(ui, records, static_cast<int64_t>(card.recordLength) + 1));
  ASSERT_TRUE(RestoreRecord(ui, records, static_cast<int64_t>(card.recordLength) + 1));
  EXPECT_EQ(U8(Trim(FieldValue(card, records.record, 1, 1))), "B-2");
}

// Once the converted records have taken the data file's place, the conversion is done:
// a journal that cannot be removed after it is told as what it is, and the next start
// removes it without going over the card again.
TEST_F(RecordConversionTest, AJournalThatCannotBeRemovedLeavesTheConversionDone) {
  std::string row24;
  {
    // The journal's own write removes and renames its temporary name first.
    FaultyFiles faults(FileFault::Denied, 3, "TOMOSU.CNV");
    EXPECT_EQ(Confirm("{RET}Y{RET}"), DesignStep::Done);
    EXPECT_EQ(faults.FiredCall(), "unlinkat TOMOSU.CNV");
    row24 = AwaitedRowText(d->ui.console, 24);
  }
  EXPECT_NE(row24.find("データは変換しました。TOMOSU.CNVを削除できません(ERROR-CODE: 75)"), std::string::npos) << row24;
  EXPECT_EQ(d->image, CardToRecord(d->def, Sjis("本")));
  const std::string converted = ReadBytes("CARD.DAT");
  EXPECT_EQ(converted.size(), 4u * static_cast<size_t>(after.recordLength));
  EXPECT_EQ(ReadBytes(IndexFileName(kCard, 3)).substr(0, 30), "Wagahai wa neko de aru        ");
  ASSERT_TRUE(std::filesystem::exists(kConversionJournal));
  const std::string stored = Stored(), side = ReadBytes("CARD.DAT.DEL");
  Ui ui;
  Catalogue cat;
  StartAgain(ui, cat);
  EXPECT_FALSE(std::filesystem::exists(kConversionJournal));
  EXPECT_EQ(Stored(), stored);
  EXPECT_EQ(ReadBytes("CARD.DAT"), converted);
  EXPECT_EQ(ReadBytes("CARD.DAT.DEL"), side);
}

// A journal left in place by an earlier conversion goes before new converted records take
// their name, or a kill between the two would have it carry its own design out over them.
TEST_F(RecordConversionTest, NoRecordsAreConvertedBesideAJournalThatStays) {
  PendingConversion earlier;
  earlier.card = kCard;
  earlier.dataFile = "CARD.DAT";
  earlier.image = Stored();
  ASSERT_EQ(WriteConversionJournal(earlier), kOk);
  {
    FaultyFiles faults(FileFault::Denied, 1, "TOMOSU.CNV");
    EXPECT_EQ(Confirm("{RET}Y{RET}{ESC}"), DesignStep::Menu);
    EXPECT_EQ(faults.FiredCall(), "unlinkat TOMOSU.CNV");
  }
  EXPECT_EQ(ReadBytes("CARD.DAT"), data);
  EXPECT_EQ(Stored(), earlier.image);
  RemoveDeadTemporaries("");
  EXPECT_FALSE(std::filesystem::exists("CARD.DAT.CNV"));
}

TEST_F(RecordConversionTest, HelpAtTheQuestionShowsTheLayoutTopicAndAsksAgain) {
  // HELP, any key closes the page, and the question stands again over the mapping.
  EXPECT_EQ(Confirm("{RET}{HELP}{RET}N"), DesignStep::Done);
  EXPECT_EQ(d->ui.console.beeps, 1);  // the question's own
  EXPECT_EQ(ReadBytes("CARD.DAT"), data);
}

TEST_F(RecordConversionTest, NoQuestionWhenTheRecordsNeedNotMove) {
  // Only a name changed: the bytes stay where they are.
  after = before;
  after.field[2].name = Sjis("書名");
  origin = {0, 1, 2, 3, 4};
  EXPECT_EQ(Confirm("{RET}"), DesignStep::Done);
  EXPECT_EQ(ReadBytes("CARD.DAT"), data);
  // An empty data file, and another data file name, have nothing to convert.
  after = Card({{"コード", 0, 8, 1}}, 1);
  WriteBytes("CARD.DAT", "");
  EXPECT_EQ(Confirm("{RET}"), DesignStep::Done);
  SetUp();
  after.dataFile = "OTHER.DAT";
  EXPECT_EQ(Confirm("{RET}"), DesignStep::Done);
  EXPECT_EQ(ReadBytes("CARD.DAT"), data);
}
