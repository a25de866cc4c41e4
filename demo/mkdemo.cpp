// mkdemo DIRECTORY
//
// Makes a directory of sample cards to try TOMOSU on: a book collection, an address book,
// a stock list whose records carry co-process commands, a reading log that looks up its
// books in the book collection, and two cards to project and join the books into.
// Everything is written by the system's own writers
// (catalogue, environment table, data files), so the directory is exactly what TOMOSU and
// TOMOSOVL would have made. A directory that already holds a catalogue is left alone.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "errors/errors.h"
#include "output/csv_export.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "store/catalogue.h"
#include "store/data_file.h"
#include "store/environment_table.h"
#include "store/label_format.h"
#include "toolkit/draw.h"
#include "types/environment.h"
#include "types/ui.h"

namespace {

struct FieldSpec {
  const char* name;  // UTF-8
  int type;
  int length;
  int repeat;
};

struct CardSpec {
  const char* name;  // UTF-8
  std::vector<FieldSpec> fields;
  int coProcess = 0;
  int childCard = 0;
  int keyField = 0;
  int partnerKeyField = 0;
  // Per record: the values in field order (a repeated field takes one value per repeat),
  // then the co-process command when the card has one.
  std::vector<std::vector<const char*>> records;
};

constexpr int kCoProcessBytes = 50;

// The designer's automatic layout for cards of one page: fields in order, side by side
// while they fit, a blank row between rows of fields, the window growing in steps from
// 40 x 15 to 80 x 22. False when the fields do not fit on one page even then.
bool LayOutOnePage(CardDef& card, int W, int H) {
  int use[64];
  for (int& u : use) u = 2;
  int x = 2, y = 4;
  for (int i = 1; i <= kMaxFields; ++i) {
    FieldDef& f = card.field[i];
    f.row = 0;
    f.column = 0;
  }
  for (int i = 1; i <= kMaxFields; ++i) {
    FieldDef& f = card.field[i];
    if (f.name.empty()) break;
    if (f.type == kHidden) continue;
    int T = static_cast<int>(f.name.size()), L = f.length;
    if (f.repeat == 0) f.repeat = 1;
    int k = f.repeat;
    if (T + L <= 78 && T + L > W) return false;
    if (!(x <= 2 && y == 4) && (x + L > W || (k < 2 && x + T + L > W))) {
      y += 2;
      if (y > H) return false;
      x = 2;
    }
    while (use[y - 1] > x) {
      ++y;
      x = 2;
      if (y > H) return false;
    }
    if (L > 78) x = 1;
    bool wide = T + L + 1 > 78, block = !wide && k > 1;
    if ((wide || block) && y + k > H) return false;
    int w = (wide || block) ? L : T + 1 + L;
    f.column = x;
    f.row = y;
    f.page = 1;
    if (wide && k <= 1) {
      use[y] = use[y + 1] = 78;
    } else if (wide || block) {
      for (int r = y; r <= y + k; ++r) use[r] = x + w + 2;
    } else {
      use[y] = x + w + 2;
    }
    x += w + 2;
  }
  int right = 1, bottom = 0;
  for (int r = 1; r <= H; ++r) {
    if (use[r] > right) right = use[r];
    if (use[r] != 2) bottom = r;
  }
  card.pageCount = 1;
  card.windowRight = std::min(right - 2, 80);
  if (bottom > 0) card.windowBottom = bottom;
  return true;
}

bool LayOut(CardDef& card) {
  static const int steps[][2] = {{40, 15}, {50, 17}, {60, 19}, {70, 21}, {80, 22}};
  for (const auto& s : steps)
    if (LayOutOnePage(card, s[0], s[1])) return true;
  return false;
}

// The definition as the designer leaves it: fields packed from byte 1, the record length
// with the co-process area, the screen laid out.
bool BuildCard(int n, const CardSpec& spec, CardDef& card) {
  card = CardDef{};
  card.dataFile = "CTBL" + std::to_string(n) + ".DAT";
  card.coProcess = spec.coProcess;
  card.childCard = spec.childCard;
  card.keyField = spec.keyField;
  card.partnerKeyField = spec.partnerKeyField;
  int position = 1, i = 0;
  for (const FieldSpec& s : spec.fields) {
    FieldDef& f = card.field[++i];
    f.name = Sjis(s.name);
    f.type = s.type;
    f.length = s.length;
    f.repeat = s.repeat;
    f.position = position;
    position += s.length * Repeats(f);
  }
  card.fieldCount = i;
  card.recordLength = position - 1 + (spec.coProcess == 1 ? kCoProcessBytes : 0);
  return LayOut(card);
}

// One record as record entry would store it: texts left-aligned, numbers right-aligned.
void FillRecord(const CardDef& card, const std::vector<const char*>& values, std::string& record) {
  std::fill(record.begin(), record.end(), ' ');
  size_t v = 0;
  for (int i = 1; i <= card.fieldCount; ++i) {
    const FieldDef& f = card.field[i];
    for (int j = 1; j <= Repeats(f) && v < values.size(); ++j) {
      std::string text = Sjis(values[v++]);
      if (f.type == kNumber) text = RightAligned(text, f.length);
      SetFieldValue(card, record, i, j, text);
    }
  }
  if (card.coProcess == 1 && v < values.size()) {
    std::string command = CutToBytes(Sjis(values[v]), kCoProcessBytes);
    record.replace(static_cast<size_t>(card.recordLength - kCoProcessBytes), command.size(), command);
  }
}

bool WriteRecords(Ui& ui, const CardDef& card, const CardSpec& spec) {
  CardData data;
  if (!OpenDataFile(ui, data, card)) return false;
  for (const auto& values : spec.records) {
    FillRecord(card, values, data.record);
    if (!WriteRecord(ui, data, AppendPosition(data))) return false;
  }
  CloseDataFile(data);
  return true;
}

// A CSV file to try the import on (F3 on the command screen of the card, the default
// name): written by the export's own line writer, with a comma and quotes inside values.
bool WriteImportFile(int n, const CardDef& card, const std::vector<std::vector<const char*>>& records) {
  std::string csv, record(kMaxRecordLength, ' ');
  for (const auto& values : records) {
    FillRecord(card, values, record);
    AppendCsvLine(card, record, false, csv);
  }
  return FileReplaceWhole(CsvFileName(n), csv) == kOk;
}

// New addresses for the address book (card 2).
const std::vector<std::vector<const char*>> kNewAddresses = {
    {"高橋　健", "たかはし　けん", "980-0001", "宮城県仙台市青葉区五丁目５－５, 301号", "022-000-0005", "1988-02-29"},
    {"伊藤　\"ゆき\"", "いとう　ゆき", "060-0001", "北海道札幌市中央区六丁目６－６", "011-000-0006", ""},
};

std::vector<CardSpec> SampleCards() {
  std::vector<CardSpec> cards(4);

  CardSpec& books = cards[0];
  books.name = "蔵書";
  books.fields = {{"書名", kText, 40, 0},   {"著者", kText, 20, 2}, {"出版年", kNumber, 4, 0},
                  {"分類", kText, 10, 0},   {"メモ", kText, 40, 0}};
  books.records = {
      {"吾輩は猫である", "夏目漱石", "", "1905", "小説", "猫の目から見た明治の人々"},
      {"坊っちゃん", "夏目漱石", "", "1906", "小説", "松山の中学校が舞台"},
      {"舞姫", "森鴎外", "", "1890", "小説", "ベルリンの留学生の話"},
      {"高瀬舟", "森鴎外", "", "1916", "小説", ""},
      {"羅生門", "芥川龍之介", "", "1915", "短編", "今昔物語集に材を取る"},
      {"蜘蛛の糸", "芥川龍之介", "", "1918", "童話", ""},
      {"檸檬", "梶井基次郎", "", "1925", "短編", "丸善の棚に檸檬を置く"},
      {"注文の多い料理店", "宮沢賢治", "菊池武雄（絵）", "1924", "童話", "初版は自費出版"},
      {"銀河鉄道の夜", "宮沢賢治", "", "1934", "童話", "ジョバンニとカムパネルラ"},
      {"走れメロス", "太宰治", "", "1940", "短編", ""},
      {"山月記", "中島敦", "", "1942", "短編", "李徴は虎になった"},
      {"遠野物語", "柳田國男", "佐々木喜善（話）", "1910", "民話", "岩手県遠野の言い伝え"},
  };

  CardSpec& addresses = cards[1];
  addresses.name = "住所録";
  addresses.fields = {{"氏名", kText, 20, 0},     {"ふりがな", kText, 24, 0},
                      {"郵便番号", kText, 8, 0},  {"住所", kText, 50, 0},
                      {"電話", kText, 14, 0},     {"誕生日", kText, 10, 0}};
  addresses.records = {
      {"山田　花子", "やまだ　はなこ", "100-0001", "東京都千代田区一丁目１－１", "03-0000-0001", "1980-04-01"},
      {"佐藤　一郎", "さとう　いちろう", "530-0001", "大阪府大阪市北区二丁目２－２", "06-0000-0002", "1975-11-23"},
      {"鈴木　次郎", "すずき　じろう", "460-0001", "愛知県名古屋市中区三丁目３－３", "052-000-0003", ""},
      {"田中　美咲", "たなか　みさき", "810-0001", "福岡県福岡市中央区四丁目４－４", "092-000-0004", "1992-07-07"},
  };

  CardSpec& stock = cards[2];
  stock.name = "在庫";
  stock.coProcess = 1;
  stock.fields = {{"品番", kText, 8, 0},   {"品名", kText, 30, 0}, {"数量", kNumber, 6, 0},
                  {"単価", kNumber, 7, 0}, {"置場", kText, 10, 0}};
  stock.records = {
      {"A-100", "ボールペン（黒）", "120", "110", "棚１", "echo 在庫確認 A-100 ボールペン"},
      {"A-101", "ボールペン（赤）", "45", "110", "棚１", ""},
      {"B-200", "ノート　Ａ４", "300", "180", "棚２", "echo 発注先に連絡すること"},
      {"C-310", "ホチキス針", "12", "95", "倉庫", "date"},
  };

  CardSpec& reading = cards[3];
  reading.name = "読書記録";
  // F3 on an entry looks up the books of the same author in the book collection (its
  // child card): one or two each, so the lookup can be paged both ways.
  reading.childCard = 1;
  reading.keyField = 2;
  reading.partnerKeyField = 2;
  reading.fields = {{"書名", kText, 40, 0}, {"著者", kText, 20, 0}, {"読了日", kText, 10, 0},
                    {"評価", kNumber, 1, 0}, {"感想", kText, 40, 3}};
  reading.records = {
      {"坊っちゃん", "夏目漱石", "2024-01-14", "5", "痛快な一冊。", "赤シャツが憎らしい。", ""},
      {"銀河鉄道の夜", "宮沢賢治", "2024-03-02", "4", "美しい夜の旅。", "", ""},
      {"山月記", "中島敦", "2024-05-20", "5", "短いが心に残る。", "", ""},
      {"羅生門", "芥川龍之介", "2024-07-08", "4", "下人の行方は誰も知らない。", "", ""},
  };
  return cards;
}

// Cards to try projection and join on, in slots of their own: an empty card to project the
// book collection into (a shorter title, one author value, a place of its own), and a card
// of updates to join into it by title, with a book it does not hold yet.
std::vector<std::pair<int, CardSpec>> TransferCards() {
  std::vector<std::pair<int, CardSpec>> cards(2);
  cards[0].first = 6;
  CardSpec& copy = cards[0].second;
  copy.name = "蔵書の写し";
  copy.fields = {{"書名", kText, 30, 0}, {"著者", kText, 24, 0}, {"出版年", kNumber, 4, 0},
                 {"分類", kText, 10, 0}, {"場所", kText, 10, 0}};

  cards[1].first = 7;
  CardSpec& updates = cards[1].second;
  updates.name = "蔵書の更新";
  updates.fields = copy.fields;  // the layout of the card it is joined into
  updates.records = {
      {"坊っちゃん", "夏目漱石", "1906", "小説", "書斎"},
      {"羅生門", "芥川龍之介", "1915", "短編", "居間の棚"},
      {"こころ", "夏目漱石", "1914", "小説", "書斎"},
  };
  return cards;
}

// One card: its definition (also left in `card`) in the catalogue and its records in its
// data file.
bool WriteSampleCard(Ui& ui, Catalogue& catalogue, int n, const CardSpec& spec, CardDef& card) {
  if (!BuildCard(n, spec, card)) {
    std::fprintf(stderr, "mkdemo: card %d does not fit on one page\n", n);
    return false;
  }
  ui.env.cardName[n] = Sjis(spec.name);
  ClearErrorFlag(ui);
  if (!CatalogueWrite(ui, catalogue, n, card) || !WriteRecords(ui, card, spec)) {
    std::fprintf(stderr, "mkdemo: cannot write card %d\n", n);
    return false;
  }
  return true;
}

// Address labels for 住所録 (card 2), three across: postcode, the address wrapped over
// two lines, the name with 様. Written as the label format editor saves a format.
bool WriteLabelFormat(Ui& ui) {
  LabelFormatState s;
  LabelFormat& f = s.format;
  f.name = Sjis("宛名ラベル");
  f.header = Sjis("住所録　宛名ラベル");
  f.layout = {0, 1, 1, 6, 24, 4, 3, 1, 2};
  f.item[1] = {3, 0, 1, 0, 0, 0, 0, ""};
  f.item[2] = {4, 0, 1, 2, 0, 1, 0, ""};
  f.item[3] = {1, 4, 0, 0, 0, 0, 12, Sjis("様")};
  return SaveLabelFormat(ui, s, 2, 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mkdemo DIRECTORY\n");
    return 2;
  }
  std::error_code ec;
  std::filesystem::create_directories(argv[1], ec);
  std::filesystem::current_path(argv[1], ec);
  if (ec) {
    std::fprintf(stderr, "mkdemo: cannot use %s: %s\n", argv[1], ec.message().c_str());
    return 1;
  }
  if (std::filesystem::exists("TOMOSU.FMR") || std::filesystem::exists("TOMOSU.TBL")) {
    std::fprintf(stderr, "mkdemo: %s already holds cards; nothing written\n", argv[1]);
    return 1;
  }

  auto ui = std::make_unique<Ui>();
  ConsoleOpenTest(ui->console, {});
  SetColourDefaults(ui->env);
  ui->env.printerWidth = 80;
  Catalogue catalogue;
  if (!CatalogueOpen(*ui, catalogue)) {
    std::fprintf(stderr, "mkdemo: cannot create TOMOSU.FMR\n");
    return 1;
  }
  std::vector<CardSpec> cards = SampleCards();
  for (size_t k = 0; k < cards.size(); ++k) {
    const int n = static_cast<int>(k) + 1;
    CardDef card;
    if (!WriteSampleCard(*ui, catalogue, n, cards[k], card)) return 1;
    if (n == 2 && !WriteImportFile(n, card, kNewAddresses)) {
      std::fprintf(stderr, "mkdemo: cannot write the CSV file of card %d\n", n);
      return 1;
    }
  }
  for (const auto& [n, spec] : TransferCards()) {
    CardDef card;
    if (!WriteSampleCard(*ui, catalogue, n, spec, card)) return 1;
  }
  CatalogueClose(catalogue);
  if (!WriteLabelFormat(*ui)) {
    std::fprintf(stderr, "mkdemo: cannot write TOMOSU.SFM\n");
    return 1;
  }
  ClearErrorFlag(*ui);
  WriteEnvironment(*ui);
  if (ErrorFlagSet(*ui)) {
    std::fprintf(stderr, "mkdemo: cannot write TOMOSU.TBL\n");
    return 1;
  }
  std::printf("mkdemo: %zu sample cards in %s\n", cards.size() + TransferCards().size(), argv[1]);
  return 0;
}
