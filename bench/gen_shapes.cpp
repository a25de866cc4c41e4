// Makes the cards of the scale benchmarks in the current directory: card 1 "SRC" of one
// shape on SRC.DAT, card 2 "COPY" (empty, another layout) on COPY.DAT to project it into,
// and card 3 "UPD" on UPD.DAT: the records of SRC.DAT in another order, each with another
// 数量, to join into card 1 by its unique コード. Record k of UPD.DAT's source gives 数量
// (RECORDS - k) mod 10000, so a joined SRC.DAT can be checked record by record. Card 4
// "PRG" has the layout of SRC on PRG.DAT (not made here), for purging a copy of SRC.DAT.
//
//   gen_shapes SHAPE RECORDS [--deleted PERCENT] [--no-update]
//
// Shapes:
//   narrow    2 fields, 20 bytes: コード, 数量
//   japanese  100 bytes of mixed Japanese: 氏名 of random JIS level-1 kanji, ヨミ in
//             half-width katakana with voiced marks, 住所 of kanji, hiragana and full-width
//             digits, コード, 数量; COPY is 80 bytes (ヨミ, 氏名, 住所 cut to 36)
//   dense     the japanese card with 存在 at the start of nearly every 住所 and 語 in
//             nearly every 氏名, but never 存在語: a search for it meets its bytes everywhere
//   wide      40 fields, 2,000 bytes: コード, 氏名, ヨミ, 数量 and 36 fields of Latin words,
//             numbers and Japanese; COPY is 44 bytes (コード, ヨミ, 数量)
// --deleted PERCENT marks that share of the records deleted (spread evenly);
// --no-update leaves UPD.DAT out (it is as large as SRC.DAT).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bench_cards.h"
#include "platform/console.h"
#include "types/environment.h"

namespace {

using bench::CardOf;
using bench::Field;

// The generator of record k alone, so that UPD.DAT can make any record in any order.
bench::Random RandomOf(long long k) {
  unsigned long long z = static_cast<unsigned long long>(k) + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  bench::Random r;
  r.state = (z ^ (z >> 31)) | 1;
  return r;
}

// A character of JIS X 0208 by row and cell, in Shift-JIS.
std::string JisChar(int row, int cell) {
  const int j1 = row + 0x20, j2 = cell + 0x20;
  const int s1 = ((j1 + 1) >> 1) + (j1 <= 0x5E ? 0x70 : 0xB0);
  const int s2 = j2 + ((j1 & 1) != 0 ? (j2 >= 0x60 ? 0x20 : 0x1F) : 0x7E);
  return {static_cast<char>(s1), static_cast<char>(s2)};
}

// A random kanji of JIS level 1 (rows 16 to 47; row 47 has 51 of them).
std::string Kanji(bench::Random& r) {
  const int row = 16 + static_cast<int>(r.Next(32));
  return JisChar(row, 1 + static_cast<int>(r.Next(row == 47 ? 51 : 94)));
}

std::string Kanjis(bench::Random& r, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += Kanji(r);
  return s;
}

// Half-width katakana with voiced and semi-voiced marks where a reading has them.
std::string Reading(bench::Random& r, size_t bytes) {
  static const char* const kKana[] = {"ｱ", "ｲ", "ｳ", "ｴ", "ｵ", "ｶ", "ｷ", "ｸ", "ｹ", "ｺ", "ｻ", "ｼ", "ｽ", "ｾ", "ｿ",
                                      "ﾀ", "ﾁ", "ﾂ", "ﾃ", "ﾄ", "ﾅ", "ﾆ", "ﾇ", "ﾈ", "ﾉ", "ﾊ", "ﾋ", "ﾌ", "ﾍ", "ﾎ",
                                      "ﾏ", "ﾐ", "ﾑ", "ﾒ", "ﾓ", "ﾔ", "ﾕ", "ﾖ", "ﾗ", "ﾘ", "ﾙ", "ﾚ", "ﾛ", "ﾜ", "ﾝ",
                                      "ｶﾞ", "ｷﾞ", "ｸﾞ", "ｹﾞ", "ｺﾞ", "ｻﾞ", "ｼﾞ", "ｽﾞ", "ﾀﾞ", "ﾄﾞ", "ﾊﾞ",
                                      "ﾋﾞ", "ﾌﾞ", "ﾊﾟ", "ﾋﾟ", "ﾎﾟ", "ｳﾞ", "ｮ", "ｯ", "ｰ"};
  static const std::vector<std::string> kana = [] {
    std::vector<std::string> v;
    for (const char* k : kKana) v.push_back(Sjis(k));
    return v;
  }();
  std::string s;
  const size_t want = bytes / 2 + r.Next(static_cast<unsigned>(bytes / 2 + 1));
  while (s.size() < want) {
    const std::string& k = kana[r.Next(static_cast<unsigned>(kana.size()))];
    if (s.size() + k.size() > bytes) break;
    s += k;
  }
  return s;
}

std::string Hiragana(bench::Random& r, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += JisChar(4, 1 + static_cast<int>(r.Next(83)));
  return s;
}

std::string WideDigits(bench::Random& r, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += JisChar(3, 16 + static_cast<int>(r.Next(10)));
  return s;
}

std::string RightAligned(long long value, int length) {
  std::string digits = std::to_string(value);
  return std::string(static_cast<size_t>(length) - digits.size(), ' ') + digits;
}

std::string Code(char letter, long long n) {
  char code[32];
  std::snprintf(code, sizeof code, "%c%09lld", letter, n);
  return code;
}

// A permutation of 0 .. n-1 and its inverse: k goes to k * step mod n.
struct Shuffle {
  long long n, step, inverse;
  explicit Shuffle(long long records, long long from) : n(records), step(from) {
    auto gcd = [](long long a, long long b) {
      while (b != 0) a = std::exchange(b, a % b);
      return a;
    };
    while (gcd(step, n) != 1) ++step;
    // The inverse of step modulo n, by the extended algorithm of Euclid.
    long long t = 0, nt = 1, r = n, nr = step % n;
    while (nr != 0) {
      const long long q = r / nr;
      t = std::exchange(nt, t - q * nt);
      r = std::exchange(nr, r - q * nr);
    }
    inverse = t < 0 ? t + n : t;
  }
  long long To(long long k) const { return static_cast<long long>(static_cast<__int128>(k) * step % n); }
  long long From(long long j) const { return static_cast<long long>(static_cast<__int128>(j) * inverse % n); }
};

struct Shape {
  CardDef source, copy;
  int codeField, countField;
  // Fills record k (from 0) of the source card.
  void (*make)(const Shape& shape, std::string& record, long long k, long long records);
};

void MakeNarrow(const Shape& s, std::string& record, long long k, long long records) {
  bench::Random r = RandomOf(k);
  SetFieldValue(s.source, record, 1, 1, Code('K', Shuffle(records, 7919).To(k)));
  SetFieldValue(s.source, record, 2, 1, RightAligned(r.Next(10000), 10));
}

void MakeJapanese(const Shape& s, std::string& record, long long k, long long records, bool dense) {
  bench::Random r = RandomOf(k);
  const std::string go = Sjis("語");
  std::string name = Kanjis(r, 2) + Sjis("　") + Kanjis(r, 1 + static_cast<int>(r.Next(2)));
  if (dense && r.Next(20) != 0) name += go;
  SetFieldValue(s.source, record, 1, 1, name);
  SetFieldValue(s.source, record, 2, 1, Reading(r, 24));
  std::string address;
  if (dense && r.Next(20) != 0) {
    address = Sjis("存在");
    std::string next;
    do next = Kanji(r);
    while (next == go);
    address += next;
  }
  address += Kanjis(r, 3 + static_cast<int>(r.Next(4))) + Hiragana(r, 1 + static_cast<int>(r.Next(3))) +
             WideDigits(r, 1 + static_cast<int>(r.Next(2))) + Sjis("－") + WideDigits(r, 1 + static_cast<int>(r.Next(3)));
  SetFieldValue(s.source, record, 3, 1, CutToBytes(address, 40));
  SetFieldValue(s.source, record, 4, 1, Code('J', Shuffle(records, 104729).To(k)));
  SetFieldValue(s.source, record, 5, 1, RightAligned(r.Next(10000), 6));
}

void MakeMixed(const Shape& s, std::string& record, long long k, long long records) {
  MakeJapanese(s, record, k, records, false);
}
void MakeDense(const Shape& s, std::string& record, long long k, long long records) {
  MakeJapanese(s, record, k, records, true);
}

void MakeWide(const Shape& s, std::string& record, long long k, long long records) {
  static const char* const kWords[] = {"steel", "bolt", "M8x40", "Lot", "order", "spare", "grey", "Sus304",
                                       "valve", "cable", "case", "box", "type-A", "ref", "new", "used"};
  bench::Random r = RandomOf(k);
  const CardDef& c = s.source;
  SetFieldValue(c, record, 1, 1, Code('W', Shuffle(records, 7919).To(k)));
  SetFieldValue(c, record, 2, 1, Kanjis(r, 2) + Sjis("　") + Kanjis(r, 2));
  SetFieldValue(c, record, 3, 1, Reading(r, 24));
  SetFieldValue(c, record, 4, 1, RightAligned(r.Next(10000), 10));
  for (int i = 5; i <= c.fieldCount; ++i) {
    const size_t length = static_cast<size_t>(c.field[i].length);
    std::string v;
    if (c.field[i].type == kNumber) {
      v = RightAligned(r.Next(1000000), static_cast<int>(length));
    } else if (i % 3 == 1) {
      while (v.size() < length * 2 / 3) v += std::string(kWords[r.Next(16)]) + " ";
    } else {
      v = Kanjis(r, 4 + static_cast<int>(r.Next(6))) + Hiragana(r, 2 + static_cast<int>(r.Next(4)));
    }
    SetFieldValue(c, record, i, 1, CutToBytes(v, length));
  }
}

Shape ShapeOf(const std::string& name) {
  if (name == "narrow")
    return {CardOf("SRC.DAT", {{"コード", 0, 10, 4}, {"数量", 1, 10, 5}}),
            CardOf("COPY.DAT", {{"数量", 1, 10, 4}, {"コード", 0, 10, 5}}), 1, 2, MakeNarrow};
  if (name == "japanese" || name == "dense") {
    const std::vector<Field> fields = {
        {"氏名", 0, 20, 4}, {"ヨミ", 0, 24, 5}, {"住所", 0, 40, 6}, {"コード", 0, 10, 7}, {"数量", 1, 6, 8}};
    return {CardOf("SRC.DAT", fields), CardOf("COPY.DAT", {{"ヨミ", 0, 24, 4}, {"氏名", 0, 20, 5}, {"住所", 0, 36, 6}}),
            4, 5, name == "dense" ? MakeDense : MakeMixed};
  }
  if (name == "wide") {
    // 10 + 20 + 24 + 10 bytes, 35 fields of 54 and one of 46: 2,000 bytes, six fields a page
    // on seven pages, as a designer lays out a long card.
    std::vector<Field> fields = {{"コード", 0, 10, 4}, {"氏名", 0, 20, 5}, {"ヨミ", 0, 24, 6}, {"数量", 1, 10, 7}};
    static std::vector<std::string> names;
    names.clear();
    for (int i = 5; i <= 40; ++i) names.push_back("項目" + std::to_string(i));
    for (int i = 5; i <= 40; ++i)
      fields.push_back({names[static_cast<size_t>(i - 5)].c_str(), i % 3 == 0 ? 1 : 0, i == 40 ? 46 : 54, 4 + (i - 1) % 6});
    Shape s{CardOf("SRC.DAT", fields), CardOf("COPY.DAT", {{"コード", 0, 10, 4}, {"ヨミ", 0, 24, 5}, {"数量", 1, 10, 6}}), 1,
            4, MakeWide};
    s.source.pageCount = 7;
    for (int i = 1; i <= 40; ++i) s.source.field[i].page = 1 + (i - 1) / 6;
    return s;
  }
  return {};
}

bool Deleted(long long k, int percent) { return percent > 0 && (k * percent) / 100 != ((k + 1) * percent) / 100; }

bool Generate(const std::string& name, long long records, int percent, bool update) {
  const Shape shape = ShapeOf(name);
  if (shape.make == nullptr) return bench::Fail("unknown shape");
  Ui ui;
  ConsoleOpenTest(ui.console, {});
  SetColourDefaults(ui.env);
  ui.env.currentCard = 1;
  CardDef purged = shape.source;
  purged.dataFile = "PRG.DAT";
  if (!bench::RegisterCard(ui, 1, "SRC", shape.source) || !bench::RegisterCard(ui, 2, "COPY", shape.copy) ||
      !bench::RegisterCard(ui, 4, "PRG", purged))
    return false;
  File empty;
  if (FileOpen(empty, "COPY.DAT", OpenMode::Create) != kOk) return bench::Fail("cannot create COPY.DAT");
  FileClose(empty);
  const int length = shape.source.recordLength;
  if (!bench::WriteRecords("SRC.DAT", records, length, [&](std::string& record, long long k) {
        shape.make(shape, record, k, records);
        if (Deleted(k, percent)) record[0] = static_cast<char>(255);
      }))
    return false;
  if (!update) return true;
  CardDef upd = shape.source;
  upd.dataFile = "UPD.DAT";
  if (!bench::RegisterCard(ui, 3, "UPD", upd)) return false;
  const Shuffle moved(records, 15485863);
  const int countLength = shape.source.field[shape.countField].length;
  return bench::WriteRecords("UPD.DAT", records, length, [&](std::string& record, long long j) {
    const long long k = moved.From(j);
    shape.make(shape, record, k, records);
    SetFieldValue(shape.source, record, shape.countField, 1, RightAligned((records - k) % 10000, countLength));
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || std::atoll(argv[2]) < 1) {
    std::fprintf(stderr, "usage: gen_shapes narrow|japanese|dense|wide RECORDS [--deleted PERCENT] [--no-update]\n");
    return 2;
  }
  int percent = 0;
  bool update = true;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--deleted") == 0 && i + 1 < argc) percent = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--no-update") == 0) update = false;
    else return std::fprintf(stderr, "gen_shapes: unknown option %s\n", argv[i]), 2;
  }
  return Generate(argv[1], std::atoll(argv[2]), percent, update) ? 0 : 1;
}
