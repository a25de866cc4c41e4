// The conversion of a card's records when a saved design moves its fields: the question
// before the save and what each answer leaves in the data file, its kept bytes and indexes.
#include "designer/record_conversion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "store/data_file.h"
#include "store/index_file.h"
#include "store/catalogue.h"
#include "designer/designer.h"
#include "errors/errors.h"
#include "platform/sjis.h"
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
    d->catalogue = Catalogue{};
    EXPECT_TRUE(CatalogueOpen(d->ui, d->catalogue));
    d->card = kCard;
    d->def = after;
    d->def.recordLength -= kCoProcess;  // the layout confirmation adds the co-process area
    d->def.indexField[1] = 3;           // 題名, now field 3
    const DesignStep step = ConfirmLayout(*d);
    EXPECT_EQ(d->ui.console.keys.next, d->ui.console.keys.keys.size()) << "keys left: " << keys;
    return step;
  }
  std::string Stored() {
    return ReadBytes("TOMOSU.FMR").substr(static_cast<size_t>(kCard - 1) * kCatalogueRecord, kCatalogueRecord);
  }
};

}  // namespace

TEST_F(RecordConversionTest, YesRebuildsEveryRecordByFieldName) {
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

TEST_F(RecordConversionTest, AFieldRenamedAsItChangesKeepsItsValues) {
  // 題名 becomes 書名 of 30 bytes: no namesake, so the field of the same number, whose own
  // name has gone too, gives its values (as a rename alone leaves them in place).
  after = Card({{"コード", 0, 6, 1}, {"書名", 0, 30, 1}, {"著者", 0, 10, 2}, {"秘", 9, 4, 1}}, 1);
  EXPECT_EQ(Confirm("{RET}Y"), DesignStep::Done);
  const size_t length = static_cast<size_t>(after.recordLength);
  const std::string first = RecordOf(after, {"A-1", "Wagahai wa neko de aru", "Soseki", "s1"}, "echo hi");
  EXPECT_EQ(ReadBytes("CARD.DAT").substr(0, length), first);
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
  EXPECT_EQ(Confirm("{RET}Y{↑}", {"", "\x1b"}), DesignStep::Menu);
  EXPECT_EQ(ReadBytes("CARD.DAT"), data);
  EXPECT_EQ(Stored(), stored);
  EXPECT_FALSE(std::filesystem::exists("CARD.DAT.CNV"));
}

TEST_F(RecordConversionTest, HelpAtTheQuestionShowsTheLayoutTopicAndAsksAgain) {
  // HELP, any key closes the page, and the question stands again over the card screen.
  EXPECT_EQ(Confirm("{RET}{HELP}{RET}N"), DesignStep::Done);
  EXPECT_EQ(d->ui.console.beeps, 1);  // the question's own
  EXPECT_EQ(ReadBytes("CARD.DAT"), data);
}

TEST_F(RecordConversionTest, NoQuestionWhenTheRecordsNeedNotMove) {
  // Only a name changed: the bytes stay where they are.
  after = before;
  after.field[2].name = Sjis("書名");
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

TEST(LayoutChanged, ByRecordLengthOrTheBytesOfAField) {
  const CardDef a = Card({{"A", 0, 4, 1}, {"B", 0, 4, 0}}, 0);
  CardDef b = a;
  EXPECT_FALSE(LayoutChanged(a, b));
  b.field[2].repeat = 1;  // 0 and 1 are one value alike
  EXPECT_FALSE(LayoutChanged(a, b));
  b.field[2].repeat = 2;
  EXPECT_TRUE(LayoutChanged(a, b));
  b = a;
  b.recordLength += 1;
  EXPECT_TRUE(LayoutChanged(a, b));
  b = a;
  b.field[1].length = 3;
  EXPECT_TRUE(LayoutChanged(a, b));
  // The same bytes by number, but a field of a name now lies where another lay: A dropped
  // and C added after B, or A and B exchanged.
  EXPECT_TRUE(LayoutChanged(a, Card({{"B", 0, 4, 1}, {"C", 0, 4, 1}}, 0)));
  EXPECT_TRUE(LayoutChanged(a, Card({{"B", 0, 4, 1}, {"A", 0, 4, 1}}, 0)));
  EXPECT_FALSE(LayoutChanged(a, Card({{"A", 0, 4, 1}, {"C", 0, 4, 1}}, 0)));  // B renamed
}
