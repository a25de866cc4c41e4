// Makes a large card in the current directory for the benchmarks: TOMOSU.TBL, TOMOSU.FMR
// with two cards on one data file of 100-byte records (card 1 "SEQ" searched sequentially,
// card 2 "IDX" through an index on its 10-byte code field), the data file BENCH.DAT and the
// index IX2X2.INX. Everything is written by the system's own writers.
//
//   gen_card RECORDS [every-other-deleted | transfer | japanese]
//
// With every-other-deleted, records 2, 4, 6 ... carry the deleted mark (for the purge).
// With transfer, also the cards of the projection and join benchmarks: card 3 "COPY", an
// empty card of another layout (no 備考) on COPY.DAT to project into, and card 4 "UPD" on
// UPD.DAT with the fields of BENCH.DAT: the same records with other 数量, in another order,
// to join into card 1 by the unique コード.
// With japanese, also card 5 "JPN": an address book of as many records, Japanese names,
// their readings in half-width katakana, addresses and telephone numbers, on JAPAN.DAT;
// and card 6 "ADR" on ADDRESS.DAT, a thousand such records written out in full, repeated.
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "store/catalogue.h"
#include "store/data_file.h"
#include "store/environment_table.h"
#include "store/index_file.h"
#include "types/environment.h"
#include "types/ui.h"
#include "bench_cards.h"

namespace {

constexpr int kRecordLength = 100;
constexpr int kCodeField = 2;

using bench::CardOf;
using bench::Fail;
using bench::Random;
using bench::RegisterCard;

CardDef BenchCard(int searchMode, const char* dataFile = "BENCH.DAT") {
  return CardOf(dataFile,
                {{"品名", 0, 30, 4}, {"コード", 0, 10, 5}, {"分類", 0, 10, 6}, {"備考", 0, 40, 7}, {"数量", 1, 10, 8}},
                searchMode, kCodeField);
}

CardDef JapaneseCard() {
  return CardOf("JAPAN.DAT",
                {{"氏名", 0, 20, 4}, {"フリガナ", 0, 20, 5}, {"住所", 0, 40, 6}, {"電話", 0, 14, 7}, {"区分", 0, 6, 8}});
}

std::vector<std::string> SjisWords(std::initializer_list<const char*> utf8) {
  std::vector<std::string> out;
  for (const char* w : utf8) out.push_back(Sjis(w));
  return out;
}

// Card 3: 品名, コード, 分類 and 数量 laid out anew, without 備考.
CardDef CopyCard() {
  CardDef c = BenchCard(0, "COPY.DAT");
  c.field[4] = c.field[5];
  c.field[5] = FieldDef{};
  c.field[4].position = 51;
  c.field[4].row = 7;
  c.fieldCount = 4;
  c.recordLength = 60;
  return c;
}

// UPD.DAT: record k of BENCH.DAT at slot (k * step) mod records, so that every record
// moves, with 数量 counted down instead.
bool WriteUpdates(long long records) {
  File in, out;
  if (FileOpen(in, "BENCH.DAT", OpenMode::Read) != kOk || FileOpen(out, "UPD.DAT", OpenMode::Create) != kOk)
    return Fail("cannot open BENCH.DAT or UPD.DAT");
  const CardDef card = BenchCard(0, "UPD.DAT");
  std::vector<char> all(static_cast<size_t>(records) * kRecordLength);
  size_t got = 0;
  if (FileReadAt(in, 0, all.data(), all.size(), got) != kOk || got != all.size()) return Fail("cannot read BENCH.DAT");
  long long step = 7919;  // a prime: with records not a multiple of it, a permutation
  while (records % step == 0) step += 2;
  std::vector<char> moved(all.size());
  std::string record(kRecordLength, ' ');
  for (long long k = 0; k < records; ++k) {
    record.assign(all.data() + k * kRecordLength, kRecordLength);
    std::string count = std::to_string((records - k) % 10000);
    SetFieldValue(card, record, 5, 1, std::string(10 - count.size(), ' ') + count);
    std::copy(record.begin(), record.end(), moved.begin() + (k * step % records) * kRecordLength);
  }
  if (FileWriteAt(out, 0, moved.data(), moved.size()) != kOk) return Fail("cannot write UPD.DAT");
  return true;
}

bool WriteTransferCards(Ui& ui, long long records) {
  ui.env.cardName[3] = "COPY";
  ui.env.cardName[4] = "UPD";
  WriteEnvironment(ui);
  Catalogue cat;
  if (!CatalogueOpen(ui, cat)) return Fail("cannot open TOMOSU.FMR");
  if (!CatalogueWrite(ui, cat, 3, CopyCard()) || !CatalogueWrite(ui, cat, 4, BenchCard(0, "UPD.DAT")))
    return Fail("cannot write TOMOSU.FMR");
  CatalogueClose(cat);
  return WriteUpdates(records);
}

// The names both address cards are made of: family and given names in kanji with their
// readings in half-width katakana, voiced marks and all.
struct Name {
  const char* kanji;
  const char* reading;
};
constexpr Name kFamilies[] = {{"佐藤", "ｻﾄｳ"},     {"鈴木", "ｽｽﾞｷ"},   {"高橋", "ﾀｶﾊｼ"},   {"田中", "ﾀﾅｶ"},
                              {"伊藤", "ｲﾄｳ"},     {"渡辺", "ﾜﾀﾅﾍﾞ"},  {"山本", "ﾔﾏﾓﾄ"},   {"中村", "ﾅｶﾑﾗ"},
                              {"小林", "ｺﾊﾞﾔｼ"},   {"加藤", "ｶﾄｳ"},    {"吉田", "ﾖｼﾀﾞ"},   {"山田", "ﾔﾏﾀﾞ"},
                              {"佐々木", "ｻｻｷ"},   {"山口", "ﾔﾏｸﾞﾁ"},  {"松本", "ﾏﾂﾓﾄ"},   {"井上", "ｲﾉｳｴ"},
                              {"木村", "ｷﾑﾗ"},     {"林", "ﾊﾔｼ"},      {"斎藤", "ｻｲﾄｳ"},   {"清水", "ｼﾐｽﾞ"},
                              {"山崎", "ﾔﾏｻﾞｷ"},   {"森", "ﾓﾘ"},       {"池田", "ｲｹﾀﾞ"},   {"橋本", "ﾊｼﾓﾄ"},
                              {"阿部", "ｱﾍﾞ"},     {"石川", "ｲｼｶﾜ"},   {"長谷川", "ﾊｾｶﾞﾜ"}, {"近藤", "ｺﾝﾄﾞｳ"}};
constexpr Name kGivenNames[] = {{"太郎", "ﾀﾛｳ"},   {"花子", "ﾊﾅｺ"},   {"健一", "ｹﾝｲﾁ"}, {"美咲", "ﾐｻｷ"},
                                {"翔太", "ｼｮｳﾀ"},  {"陽子", "ﾖｳｺ"},   {"大輔", "ﾀﾞｲｽｹ"}, {"由美", "ﾕﾐ"},
                                {"誠", "ﾏｺﾄ"},     {"恵子", "ｹｲｺ"},   {"直樹", "ﾅｵｷ"},  {"真由美", "ﾏﾕﾐ"},
                                {"博", "ﾋﾛｼ"},     {"裕子", "ﾕｳｺ"},   {"隆", "ﾀｶｼ"},    {"智子", "ﾄﾓｺ"},
                                {"和也", "ｶｽﾞﾔ"},  {"聡", "ｻﾄｼ"},     {"学", "ﾏﾅﾌﾞ"},   {"順子", "ｼﾞｭﾝｺ"}};

// Names and addresses as an address book holds them: kanji names with their readings in
// half-width katakana, addresses with full-width numbers, telephone numbers.
bool WriteJapanese(Ui& ui, long long records) {
  const CardDef card = JapaneseCard();
  if (!RegisterCard(ui, 5, "JPN", card)) return false;
  const auto cities = SjisWords({"東京都千代田区", "東京都新宿区", "大阪府大阪市北区", "神奈川県横浜市中区",
                                 "愛知県名古屋市中区", "北海道札幌市中央区", "福岡県福岡市博多区", "京都府京都市左京区",
                                 "兵庫県神戸市中央区", "埼玉県さいたま市浦和区"});
  const auto towns = SjisWords({"本町", "栄町", "緑町", "旭町", "桜台", "若葉", "宮前", "東雲"});
  const auto kinds = SjisWords({"顧客", "取引先", "個人", "法人"});
  const auto digits = SjisWords({"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"});
  const char* const areas[] = {"03", "06", "045", "052", "011", "092", "075", "078"};
  Random rnd;
  auto number = [&](unsigned below) {
    std::string s;
    for (char c : std::to_string(1 + rnd.Next(below))) s += digits[static_cast<size_t>(c - '0')];
    return s;
  };
  const std::string dash = Sjis("－");
  return bench::WriteRecords("JAPAN.DAT", records, kRecordLength, [&](std::string& record, long long) {
    // The first sixteen of each: the names this card has always been made of.
    const Name& f = kFamilies[rnd.Next(16)];
    const Name& g = kGivenNames[rnd.Next(16)];
    SetFieldValue(card, record, 1, 1, Sjis(f.kanji) + Sjis("　") + Sjis(g.kanji));
    SetFieldValue(card, record, 2, 1, Sjis(f.reading) + " " + Sjis(g.reading));
    const size_t city = rnd.Next(static_cast<unsigned>(cities.size()));
    SetFieldValue(card, record, 3, 1,
                  cities[city] + towns[rnd.Next(static_cast<unsigned>(towns.size()))] + number(9) + dash +
                      number(20) + dash + number(30));
    char phone[32];
    std::snprintf(phone, sizeof phone, "%s-%04u-%04u", areas[city % 8], rnd.Next(10000), rnd.Next(10000));
    SetFieldValue(card, record, 4, 1, phone);
    SetFieldValue(card, record, 5, 1, kinds[rnd.Next(static_cast<unsigned>(kinds.size()))]);
  });
}

CardDef AddressCard() {
  return CardOf("ADDRESS.DAT", {{"氏名", 0, 20, 4}, {"フリガナ", 0, 20, 5}, {"〒", 0, 8, 6}, {"住所", 0, 52, 7}});
}

// Card 6 "ADR": an address book as people keep one, on ADDRESS.DAT: a thousand records of
// names in kanji, their readings in half-width katakana (voiced marks and all), postal
// codes and addresses written out in kanji with full-width numbers, the same thousand
// repeated. Nearly every byte is part of a double-byte character.
bool WriteAddresses(Ui& ui, long long records) {
  const CardDef card = AddressCard();
  if (!RegisterCard(ui, 6, "ADR", card)) return false;
  const auto cities = SjisWords({"東京都千代田区", "東京都世田谷区", "大阪府大阪市北区", "神奈川県横浜市中区",
                                 "愛知県名古屋市中区", "北海道札幌市中央区", "福岡県福岡市博多区", "京都府京都市左京区",
                                 "兵庫県神戸市中央区", "埼玉県さいたま市浦和区", "千葉県千葉市美浜区",
                                 "宮城県仙台市青葉区", "広島県広島市中区", "静岡県浜松市中区"});
  const auto towns = SjisWords({"本町", "栄町", "緑町", "旭町", "桜台", "若葉", "宮前", "東雲", "大手町", "西新宿",
                                "南青山", "北浜"});
  const auto buildings = SjisWords({"", "", "", "グランドハイツ", "メゾン", "コーポ", "サンライズ", "パークサイド"});
  const auto digits = SjisWords({"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"});
  Random rnd;
  auto number = [&](unsigned below) {
    std::string s;
    for (char c : std::to_string(1 + rnd.Next(below))) s += digits[static_cast<size_t>(c - '0')];
    return s;
  };
  const std::string dash = Sjis("－"), blank = Sjis("　"), chome = Sjis("丁目");
  std::string book;
  std::string record;
  for (int k = 0; k < 1000; ++k) {
    record.assign(kMaxRecordLength, ' ');
    const Name& f = kFamilies[rnd.Next(static_cast<unsigned>(std::size(kFamilies)))];
    const Name& g = kGivenNames[rnd.Next(static_cast<unsigned>(std::size(kGivenNames)))];
    SetFieldValue(card, record, 1, 1, Sjis(f.kanji) + blank + Sjis(g.kanji));
    SetFieldValue(card, record, 2, 1, Sjis(f.reading) + " " + Sjis(g.reading));
    char postal[16];
    std::snprintf(postal, sizeof postal, "%03u-%04u", 100 + rnd.Next(900), rnd.Next(10000));
    SetFieldValue(card, record, 3, 1, postal);
    std::string address = cities[rnd.Next(static_cast<unsigned>(cities.size()))] +
                          towns[rnd.Next(static_cast<unsigned>(towns.size()))] + number(9) + chome + number(20) +
                          dash + number(30);
    const std::string& building = buildings[rnd.Next(static_cast<unsigned>(buildings.size()))];
    if (!building.empty()) address += building + number(900);
    SetFieldValue(card, record, 4, 1, CutToBytes(address, 52));
    book.append(record, 0, kRecordLength);
  }
  return bench::WriteRecords("ADDRESS.DAT", records, kRecordLength, [&](std::string& r, long long k) {
    r.replace(0, kRecordLength, book, static_cast<size_t>(k % 1000) * kRecordLength, kRecordLength);
  });
}

bool WriteCard(long long records, bool everyOtherDeleted, bool transfer, bool japanese) {
  Ui ui;
  ConsoleOpenTest(ui.console, {});
  SetColourDefaults(ui.env);
  ui.env.cardName[1] = "SEQ";
  ui.env.cardName[2] = "IDX";
  ui.env.currentCard = 1;
  WriteEnvironment(ui);

  Catalogue cat;
  if (!CatalogueOpen(ui, cat)) return Fail("cannot open TOMOSU.FMR");
  const CardDef sequential = BenchCard(0), indexed = BenchCard(1);
  if (!CatalogueWrite(ui, cat, 1, sequential) || !CatalogueWrite(ui, cat, 2, indexed))
    return Fail("cannot write TOMOSU.FMR");
  CatalogueClose(cat);

  const auto names = SjisWords({"高速", "鋼材", "ボルト", "ナット", "ﾈｼﾞ", "ワッシャー", "配管", "継手", "バルブ",
                                "電線", "ケーブル", "端子", "スイッチ", "ランプ", "ヒューズ", "ｽﾍﾟｰｻｰ"});
  const auto kinds = SjisWords({"部品", "消耗品", "工具", "電材", "ﾊﾟｰﾂ", "Parts"});
  const auto notes = SjisWords({"在庫僅少", "要発注", "入荷待ち", "旧型番あり", "steel", "Sus304", "特注品",
                                "返品不可", "Lot", "ｾｯﾄ販売", "棚番Ｂ－３", "問合せ中"});
  File out;
  if (FileOpen(out, "BENCH.DAT", OpenMode::Create) != kOk) return Fail("cannot create BENCH.DAT");
  Random rnd;
  constexpr long long kChunk = 10000;
  std::string chunk;
  std::string record(kMaxRecordLength, ' ');
  for (long long k = 0; k < records;) {
    chunk.clear();
    for (long long n = 0; n < kChunk && k < records; ++n, ++k) {
      record.assign(kMaxRecordLength, ' ');
      std::string name = names[rnd.Next(names.size())] + names[rnd.Next(names.size())] + " M" +
                         std::to_string(3 + rnd.Next(20)) + "x" + std::to_string(10 + rnd.Next(90));
      SetFieldValue(sequential, record, 1, 1, name);
      char code[32];
      std::snprintf(code, sizeof code, "A%07lld", k + 1);
      SetFieldValue(sequential, record, 2, 1, code);
      SetFieldValue(sequential, record, 3, 1, kinds[rnd.Next(kinds.size())]);
      std::string note = notes[rnd.Next(notes.size())] + " " + notes[rnd.Next(notes.size())] + " " +
                         std::to_string(rnd.Next(100000));
      SetFieldValue(sequential, record, 4, 1, note);
      std::string count = std::to_string(rnd.Next(10000));
      SetFieldValue(sequential, record, 5, 1, std::string(10 - count.size(), ' ') + count);
      if (everyOtherDeleted && (k + 1) % 2 == 0) record[0] = static_cast<char>(255);
      chunk.append(record, 0, kRecordLength);
    }
    if (FileWriteAt(out, (k - static_cast<long long>(chunk.size() / kRecordLength)) * kRecordLength, chunk.data(),
                    chunk.size()) != kOk)
      return Fail("cannot write BENCH.DAT");
  }
  FileClose(out);

  CardData data;
  if (!OpenDataFile(ui, data, indexed)) return Fail("cannot open BENCH.DAT");
  BuildIndex(ui, 2, indexed, data, kCodeField);
  CloseDataFile(data);
  if (!ui.errorFlag.empty()) return Fail("cannot build the index");
  return (!transfer || WriteTransferCards(ui, records)) &&
         (!japanese || (WriteJapanese(ui, records) && WriteAddresses(ui, records)));
}

}  // namespace

int main(int argc, char** argv) {
  const std::string option = argc == 3 ? argv[2] : "";
  const bool deleted = option == "every-other-deleted", transfer = option == "transfer",
             japanese = option == "japanese";
  if ((argc != 2 && !deleted && !transfer && !japanese) || std::atoll(argv[1]) < 1) {
    std::fprintf(stderr, "usage: gen_card RECORDS [every-other-deleted | transfer | japanese]\n");
    return 2;
  }
  return WriteCard(std::atoll(argv[1]), deleted, transfer, japanese) ? 0 : 1;
}
