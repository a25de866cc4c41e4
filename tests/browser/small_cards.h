// Small cards made in a test's own directory, and a card browser's state with one of them
// open, as the card browser leaves it when it calls the card table list or the related card
// lookup. What a run leaves behind tells what happened; the screen at the last key the run
// waited for is in ui.console.awaited (AwaitedRowText).
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/tomosu_state.h"
#include "store/catalogue.h"
#include "store/data_file.h"
#include "support/test_ui.h"

// A one-value field placed on a page of the card screen.
inline FieldDef PlacedField(const std::string& utf8Name, int position, int length, int row, int page = 1) {
  FieldDef f;
  f.name = SJ(utf8Name);
  f.position = position;
  f.length = length;
  f.repeat = 1;
  f.page = page;
  f.column = 3;
  f.row = row;
  return f;
}

// A card of the given fields, packed in order, one page unless a field says otherwise.
inline CardDef SmallCard(const std::string& dataFile, const std::vector<FieldDef>& fields) {
  CardDef c;
  c.dataFile = dataFile;
  c.windowRight = 40;
  c.windowBottom = 10;
  c.pageCount = 1;
  for (const FieldDef& f : fields) {
    c.field[++c.fieldCount] = f;
    c.recordLength = std::max(c.recordLength, f.position - 1 + f.length * Repeats(f));
    c.pageCount = std::max(c.pageCount, f.page);
  }
  return c;
}

// Records of a card, each text padded with blanks to the record length.
inline std::string Records(const std::vector<std::string>& utf8, int length) {
  std::string out;
  for (const std::string& r : utf8) {
    std::string bytes = SJ(r);
    bytes.resize(static_cast<size_t>(length), ' ');
    out += bytes;
  }
  return out;
}

struct SmallCardsTest : ::testing::Test {
  TempDir dir;
  std::unique_ptr<Tomosu> t = std::make_unique<Tomosu>();
  std::map<int, std::string> names;

  void AddCard(int n, const CardDef& card, const std::string& utf8Name) {
    std::string fmr = ReadBytes("TOMOSU.FMR");
    if (fmr.size() < static_cast<size_t>(n) * kCatalogueRecord) fmr.resize(static_cast<size_t>(n) * kCatalogueRecord, ' ');
    fmr.replace(static_cast<size_t>(n - 1) * kCatalogueRecord, kCatalogueRecord, CardToRecord(card, SJ(utf8Name)));
    WriteBytes("TOMOSU.FMR", fmr);
    names[n] = SJ(utf8Name);
  }

  // Card n opened with the keys (and the waiting keys that the looks during long work find,
  // "" for none), its record buffer holding record `shown` when given.
  void Open(int n, const std::string& keys, const std::vector<std::string>& waiting = {}, int64_t shown = 0) {
    ResetUi(t->ui, keys);
    for (const std::string& k : waiting) t->ui.console.keys.waiting.push_back(k);
    for (const auto& [slot, name] : names) t->ui.env.cardName[slot] = name;
    t->ui.env.currentCard = n;
    t->catalogue = Catalogue{};
    ASSERT_TRUE(CatalogueOpen(t->ui, t->catalogue));
    ASSERT_TRUE(CatalogueRead(t->ui, t->catalogue, n, t->current));
    ASSERT_TRUE(OpenDataFile(t->ui, t->data, t->current));
    if (shown > 0) ReadRecord(t->ui, t->data, (shown - 1) * t->current.recordLength + 1);
  }

  bool KeysAllUsed() const { return t->ui.console.keys.next == t->ui.console.keys.keys.size(); }

  std::string AwaitedScreen() const {
    std::string out;
    for (int r = 1; r <= kRows; ++r) out += AwaitedRowText(t->ui.console, r) + "\n";
    return out;
  }
  // Row r (1-24) of the screen at the last key awaited, trailing blanks removed.
  std::string AwaitedRow(int r) const {
    std::string row = AwaitedRowText(t->ui.console, r);
    while (!row.empty() && row.back() == ' ') row.pop_back();
    return row;
  }
};
