// The record entry screen: values typed field by field, number fields, the row keys of
// repeated fields, page turns, the co-process command and the confirmation.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "catalogue/tomosu_state.h"
#include "entry/edit_record.h"
#include "platform/sjis.h"
#include "store/data_file.h"
#include "support/test_ui.h"

namespace {

FieldDef Field(const char* name, int type, int length, int repeat, int row, int page = 1) {
  FieldDef f;
  f.name = SJ(name);
  f.type = type;
  f.length = length;
  f.repeat = repeat;
  f.row = row;
  f.column = 2;
  f.page = page;
  return f;
}

// Positions packed from byte 1, as the designer lays them out.
CardDef CardOf(const std::vector<FieldDef>& fields, int pages = 1, int coProcess = 0) {
  CardDef c;
  c.dataFile = "CTBL1.DAT";
  c.pageCount = pages;
  c.windowRight = pages > 1 ? 80 : 60;
  c.windowBottom = pages > 1 ? 22 : 20;
  c.coProcess = coProcess;
  int position = 1;
  for (size_t i = 0; i < fields.size(); ++i) {
    c.field[i + 1] = fields[i];
    c.field[i + 1].position = position;
    position += fields[i].length * Repeats(fields[i]);
  }
  c.fieldCount = static_cast<int>(fields.size());
  c.recordLength = position - 1 + (coProcess == 1 ? 50 : 0);
  return c;
}

// Five fields on one page: text, number, a block of three rows, two short texts.
//   1 名前 bytes 1-6, 2 数量 7-11, 3 行 12-23 (3 x 4), 4 甲 24-26, 5 乙 27-29.
CardDef FiveFields(int coProcess = 0) {
  return CardOf({Field("名前", kText, 6, 1, 4), Field("数量", kNumber, 5, 0, 5), Field("行", kText, 4, 3, 6),
                 Field("甲", kText, 3, 1, 11), Field("乙", kText, 3, 1, 12)},
                1, coProcess);
}

std::unique_ptr<Tomosu> Entry(const CardDef& card, const std::string& keys) {
  auto t = std::make_unique<Tomosu>();
  ResetUi(t->ui, keys);
  t->ui.env.currentCard = 1;
  t->ui.env.cardName[1] = SJ("試験");
  t->current = card;
  t->data.recordLength = card.recordLength;
  return t;
}

std::string Bytes(const Tomosu& t, int from, int n) { return t.data.record.substr(from - 1, n); }

TEST(EditRecord, NumberFieldsStoreWholeNumbersRightAlignedWithoutSign) {
  struct Case {
    const char* typed;
    const char* stored;
  } cases[] = {
      {"-42", "   42"},
      {"", "    0"},
      {"7", "    7"},
      {"12.6", "   13"},
      {"3ab", "    3"},
  };
  for (const Case& c : cases) {
    auto t = Entry(FiveFields(), std::string("{RET}") + c.typed + "{F10}{RET}");
    int page = 1;
    EditRecord(t->ui, t->current, t->data, t->entry, page);
    EXPECT_EQ(Bytes(*t, 7, 5), c.stored) << c.typed;
    EXPECT_EQ(RowPart(t->ui, 5, 2 + 4 + 1, 5), c.stored) << c.typed << "\n" << ScreenDump(t->ui);
    EXPECT_EQ(t->ui.lastKey, "RETURN");
  }
  // A field wider than the numbers a prompt reads keeps the digits typed into it.
  const CardDef wide = CardOf({Field("番号", kNumber, 12, 1, 4)});
  struct Wide {
    const char* typed;
    const char* stored;
  } wideCases[] = {
      {"123456789012", "123456789012"},
      {"-09999999999", "  9999999999"},
      {"9999999999.5", " 10000000000"},
      {"2147483647", "  2147483647"},
  };
  for (const Wide& c : wideCases) {
    auto t = Entry(wide, std::string(c.typed) + "{F10}{RET}");
    int page = 1;
    EditRecord(t->ui, t->current, t->data, t->entry, page);
    EXPECT_EQ(Bytes(*t, 1, 12), c.stored) << c.typed;
    EXPECT_EQ(t->ui.errorFlag, "") << c.typed;
  }
}

TEST(EditRecord, RowKeysOfARepeatedField) {
  struct Case {
    const char* what;
    const char* keys;  // starting on row 1 of field 3, which holds AAAA BBBB CCCC
    const char* rows;
    const char* clipboard;
  } cases[] = {
      {"F4 on row 1 pushes rows 1-2 down, row 3 is lost", "{F4}", "    AAAABBBB", ""},
      {"F4 on row 3 only blanks it", "{RET}{RET}{F4}", "AAAABBBB    ", ""},
      {"F2 on row 2 then F3 on row 1 moves row 2 to the top", "{RET}{F2}{↑}{F3}", "BBBBAAAACCCC", "BBBB"},
      {"F2 on the last row blanks it", "{RET}{RET}{F2}", "AAAABBBB    ", "CCCC"},
      {"F3 with an empty clipboard inserts a blank row", "{F3}", "    AAAABBBB", ""},
      {"F2 drops the typed text of the row", "{RET}{DEL}z{F2}", "AAAACCCC    ", "BBBB"},
      {"F4 keeps the typed text and pushes it down", "{DEL}x{F4}", "    xAAABBBB", ""},
      {"↑ on row 1 goes back to field 2, which starts again on row 1", "{RET}{↑}{ESC}{RET}{DEL}q", "qAAABBBBCCCC", ""},
  };
  for (const Case& c : cases) {
    CardDef card = FiveFields();
    auto t = Entry(card, std::string("{RET}{RET}") + c.keys + "{F10}{RET}");
    t->data.record.replace(11, 12, "AAAABBBBCCCC");
    int page = 1;
    EditRecord(t->ui, t->current, t->data, t->entry, page);
    EXPECT_EQ(Bytes(*t, 12, 12), c.rows) << c.what;
    EXPECT_EQ(TrimRight(t->entry.rowClipboard), c.clipboard) << c.what;
    EXPECT_EQ(t->ui.lastKey, "RETURN") << c.what;
  }
}

TEST(EditRecord, RowClipboardOutlivesTheRecordAndIsCutToTheField) {
  // A clipboard taken from a longer field of double-byte text: the paste keeps whole
  // characters only.
  auto t = Entry(FiveFields(), "{RET}{RET}{F3}{F10}{RET}");
  t->entry.rowClipboard = SJ("a漢字");
  t->data.record.replace(11, 12, "AAAABBBBCCCC");
  int page = 1;
  EditRecord(t->ui, t->current, t->data, t->entry, page);
  EXPECT_EQ(Bytes(*t, 12, 12), SJ("a漢") + " AAAABBBB");
  EXPECT_EQ(t->entry.rowClipboard, SJ("a漢字"));
}

TEST(EditRecord, F1CopiesTheValueOfThePreviousRecord) {
  struct Case {
    const char* keys;
    const char* previous;  // bytes 1-23 of the previous-record buffer
    const char* field1;
    const char* rows;
  } cases[] = {
      {"{F1}{F10}{RET}", "", "      ", "AAAABBBBCCCC"},                         // blank previous empties it
      {"{DEL}ab{F1}{F10}{RET}", "PREV", "PREV  ", "AAAABBBBCCCC"},                // typed text dropped
      {"{RET}{RET}{RET}{F1}{F10}{RET}", "xxxxxxxxxxxP1P1P2P2P3P3", "XYZ   ", "AAAAP2P2CCCC"},  // row 2 only
  };
  for (const Case& c : cases) {
    auto t = Entry(FiveFields(), c.keys);
    t->data.record.replace(0, 23, "XYZ        AAAABBBBCCCC");
    t->data.previous.replace(0, std::string(c.previous).size(), c.previous);
    int page = 1;
    EditRecord(t->ui, t->current, t->data, t->entry, page);
    EXPECT_EQ(Bytes(*t, 1, 6), c.field1) << c.keys;
    EXPECT_EQ(Bytes(*t, 12, 12), c.rows) << c.keys;
  }
}

TEST(EditRecord, BackKeysMoveToThePreviousFieldAndLeaveFromTheFirst) {
  struct Case {
    const char* keys;
    const char* lastKey;
    const char* field4;
    const char* field5;
  } cases[] = {
      {"{ESC}", "ESC", "   ", "   "},
      {"{↑}", "↑", "   ", "   "},
      {"{UP}", "UP", "   ", "   "},
      // ESC on field 5 goes to field 4, keeping what field 5 got.
      {"{RET}{RET}{TAB}{RET}e{ESC}d{F10}{RET}", "RETURN", "d  ", "e  "},
      // ESC walks back field by field, into the repeated field at its first row.
      {"{RET}{RET}{TAB}{ESC}{ESC}{ESC}{ESC}", "ESC", "   ", "   "},
  };
  for (const Case& c : cases) {
    auto t = Entry(FiveFields(), c.keys);
    int page = 1;
    EditRecord(t->ui, t->current, t->data, t->entry, page);
    EXPECT_EQ(U8(t->ui.lastKey), c.lastKey) << c.keys;
    EXPECT_EQ(Bytes(*t, 24, 3), c.field4) << c.keys;
    EXPECT_EQ(Bytes(*t, 27, 3), c.field5) << c.keys;
  }
}

TEST(EditRecord, HiddenAndUnplacedFieldsAreSkippedBothWays) {
  // 1 text, 2 hidden, 3 not placed (column 0), 4 text, 5 hidden.
  CardDef card = CardOf({Field("一", kText, 3, 1, 4), Field("隠", kHidden, 3, 1, 5), Field("外", kText, 3, 1, 6),
                         Field("四", kText, 3, 1, 7), Field("秘", kHidden, 3, 1, 8)});
  card.field[3].column = 0;
  struct Case {
    const char* keys;
    const char* record;  // fields 1-4
  } cases[] = {
      // RETURN on field 1 lands on field 4; ↑ there goes back over the hidden field and
      // over field 3, which is not on the screen, to field 1.
      {"a{RET}b{↑}c{F10}{RET}", "ca       b  "},
      // ↑ at the confirmation goes back over the hidden last field to field 4.
      {"a{RET}b{RET}{↑}c{F10}{RET}", "a        cb "},
  };
  for (const Case& c : cases) {
    auto t = Entry(card, c.keys);
    int page = 1;
    EditRecord(t->ui, t->current, t->data, t->entry, page);
    EXPECT_EQ(Bytes(*t, 1, 12), c.record) << c.keys;
    EXPECT_EQ(t->ui.lastKey, "RETURN") << c.keys;
  }
}

TEST(EditRecord, TwoPagesTurnAtTheFirstFieldOfPageTwoAndBackWithArrowOnly) {
  CardDef card = CardOf({Field("表一", kText, 4, 1, 4, 1), Field("表二", kText, 4, 1, 5, 1),
                         Field("裏一", kText, 4, 1, 4, 2), Field("裏二", kText, 4, 1, 5, 2)},
                        2);
  struct Case {
    const char* keys;
    int page;
    const char* record;  // fields 1-4
  } cases[] = {
      {"{RET}{RET}z{F10}{RET}", 2, "        z       "},
      {"{RET}{RET}{↑}z{F10}{RET}", 1, "    z           "},
      {"{RET}{RET}{UP}z{F10}{RET}", 2, "        z       "},
      {"{RET}{RET}{RET}{RET}{↑}z{F10}{RET}", 2, "            z   "},
  };
  for (const Case& c : cases) {
    auto t = Entry(card, c.keys);
    int page = 1;
    EditRecord(t->ui, t->current, t->data, t->entry, page);
    EXPECT_EQ(page, c.page) << c.keys;
    EXPECT_EQ(Bytes(*t, 1, 16), c.record) << c.keys;
    // The screen shows the titles of the page the entry ended on.
    std::string title = c.page == 2 ? "裏一" : "表一";
    EXPECT_NE(ScreenDump(t->ui).find(title), std::string::npos) << c.keys << "\n" << ScreenDump(t->ui);
  }
}

TEST(EditRecord, ConfirmationAcceptsLeavesOrReturnsToTheLastField) {
  struct Case {
    const char* keys;
    const char* lastKey;
    const char* field5;
    int beeps;
  } cases[] = {
      {"{F10}{RET}", "RETURN", "   ", 0},
      {"{F10}{↓}", "↓", "   ", 0},
      {"{F10}y", "", "   ", 0},  // an ordinary key accepts
      {"{F10}{ESC}", "ESC", "   ", 0},
      {"{F10}{F5}{RET}", "RETURN", "   ", 1},
      {"{RET}{RET}{TAB}{RET}{RET}{↑}q{RET}{RET}", "RETURN", "q  ", 0},
      {"{RET}{RET}{TAB}{RET}{RET}{UP}q{F10}{ESC}", "ESC", "q  ", 0},
  };
  for (const Case& c : cases) {
    // With co-process flag 0 the last field leads straight to the confirmation.
    auto t = Entry(FiveFields(), c.keys);
    int page = 1;
    EditRecord(t->ui, t->current, t->data, t->entry, page);
    EXPECT_EQ(U8(t->ui.lastKey), c.lastKey) << c.keys;
    EXPECT_EQ(Bytes(*t, 27, 3), c.field5) << c.keys;
    EXPECT_EQ(t->ui.console.beeps, c.beeps) << c.keys;
    EXPECT_EQ(Bytes(*t, 30, 50), std::string(50, ' ')) << c.keys;
  }
}

TEST(EditRecord, CoProcessCommandIsAskedBeforeTheConfirmation) {
  struct Case {
    const char* keys;
    const char* area;
    const char* field5;
  } cases[] = {
      {"{F10}{DEL}{DEL}{DEL}echo hi{RET}{RET}", "echo hi", "   "},
      {"{F10}{F1}{RET}{RET}", "prev cmd", "   "},  // F1 takes the previous record's
      {"{F10}{ESC}{RET}", "old", "   "},          // ESC goes on to the confirmation
      // ↑ goes back to the last field.
      {"{RET}{RET}{TAB}{RET}{RET}{DEL}{DEL}{DEL}{↑}w{F10}{RET}{RET}", "", "w  "},
  };
  for (const Case& c : cases) {
    CardDef card = FiveFields(1);
    auto t = Entry(card, c.keys);
    t->data.record.replace(29, 50, "old" + std::string(47, ' '));
    t->data.previous.replace(29, 50, "prev cmd" + std::string(42, ' '));
    int page = 1;
    EditRecord(t->ui, t->current, t->data, t->entry, page);
    std::string area = c.area;
    EXPECT_EQ(Bytes(*t, 30, 50), area + std::string(50 - area.size(), ' ')) << c.keys;
    EXPECT_EQ(Bytes(*t, 27, 3), c.field5) << c.keys;
    EXPECT_EQ(t->ui.lastKey, "RETURN") << c.keys;
  }
}

TEST(EditRecordDeathTest, ScreenTextsOfTheEntry) {
  // The keys run out at the first field, at the co-process prompt and at the confirmation:
  // the screen of that moment goes to stderr.
  EXPECT_EXIT(
      {
        auto t = Entry(FiveFields(1), "");
        int page = 1;
        EditRecord(t->ui, t->current, t->data, t->entry, page);
      },
      ::testing::ExitedWithCode(3), "f1.前画面複写  f10.入力終了　反復時（f2行削除 f3.行ﾍﾟｰｽﾄ f4.行挿入 TAB:END）");
  EXPECT_EXIT(
      {
        auto t = Entry(FiveFields(1), "{F10}");
        t->data.record.replace(29, 50, "  ls  " + std::string(44, ' '));
        int page = 1;
        EditRecord(t->ui, t->current, t->data, t->entry, page);
      },
      ::testing::ExitedWithCode(3), "起動したいコプロセス:ls");
  EXPECT_EXIT(
      {
        auto t = Entry(FiveFields(), "{F10}");
        int page = 1;
        EditRecord(t->ui, t->current, t->data, t->entry, page);
      },
      ::testing::ExitedWithCode(3), "確認\\(ESC\\.↑:");
}

TEST(EditRecord, DamagedDefinitionNeverReachesPastTheRecordBuffer) {
  // Members out of range: more fields than a card holds, values placed at the end of the
  // 4096-byte buffer and beyond it, a co-process area past the buffer.
  CardDef card;
  card.fieldCount = 45;
  card.recordLength = 9000;
  card.coProcess = 1;
  card.pageCount = 1;
  card.windowRight = 60;
  card.windowBottom = 20;
  card.field[1] = Field("末", kText, 10, 18, 4);
  card.field[1].position = 4081;
  card.field[2] = Field("外", kNumber, 9, 1, 3);
  card.field[2].position = 5000;
  for (int i = 3; i <= kMaxFields; ++i) card.field[i] = Field("空", kHidden, 0, 0, 0);
  auto t = Entry(card, "abc{RET}def{F4}{↑}{F3}{F2}{TAB}12{RET}run{RET}{RET}");
  int page = 1;
  EditRecord(t->ui, t->current, t->data, t->entry, page);
  ASSERT_EQ(t->data.record.size(), 4096u);
  EXPECT_EQ(t->data.record.substr(4080, 16), "abc" + std::string(13, ' '));
  EXPECT_EQ(t->ui.lastKey, "RETURN");
}

}  // namespace

namespace {

TEST(EditRecord, AStoredNumberIsEditedWithoutItsLeadingBlanks) {
  // "   42" right-aligned in five bytes: edited as "42", there is room for more digits.
  auto t = Entry(FiveFields(), "{RET}1{F10}{RET}");
  t->data.record.replace(6, 5, "   42");
  int page = 1;
  EditRecord(t->ui, t->current, t->data, t->entry, page);
  EXPECT_EQ(Bytes(*t, 7, 5), "  142");
  EXPECT_EQ(t->ui.console.beeps, 0);
}

TEST(EditRecord, GoingBackFromTheConfirmationSkipsALastFieldThatIsNotShown) {
  CardDef card = CardOf({Field("一", kText, 3, 1, 4), Field("外", kText, 3, 1, 5)});
  card.field[2].column = 0;
  // ↑ at the confirmation reaches field 1; "b" is typed there, not taken as the answer.
  auto t = Entry(card, "a{RET}{↑}b{RET}{RET}");
  int page = 1;
  EditRecord(t->ui, t->current, t->data, t->entry, page);
  EXPECT_EQ(Bytes(*t, 1, 3), "ba ");
  EXPECT_EQ(t->ui.lastKey, "RETURN");
}

}  // namespace
