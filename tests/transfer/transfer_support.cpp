/*
 * Builds card layouts, records and the files behind them for the transfer tests. A layout from
 * MakeCard gives MakeRecord its offsets, and AddCard writes the records and the card's catalogue
 * slot to disk. Start comes after every AddCard, since it copies the names kept in the fixture and
 * opens the catalogue as it then stands.
 */
#include "transfer_support.h"

#include <gtest/gtest.h>

#include "platform/sjis.h"
#include "store/catalogue.h"
#include "store/data_file.h"

CardDef MakeCard(const std::string& dataFile, const std::vector<FieldSpec>& fields) {
  CardDef c;
  c.dataFile = dataFile;
  c.fieldCount = static_cast<int>(fields.size());
  c.windowRight = 60;
  c.windowBottom = 18;
  c.pageCount = 1;
  int position = 1;
  for (size_t k = 0; k < fields.size(); ++k) {
    FieldDef& f = c.field[k + 1];
    f.name = Sjis(fields[k].name);
    f.type = fields[k].type;
    f.length = fields[k].length;
    f.repeat = fields[k].repeat;
    f.position = position;
    f.page = 1;
    f.column = 2;
    f.row = 3 + 3 * static_cast<int>(k);  // room for a few values below each title
    // With lengths 8 and 12 the fields start at 1 and 9, and position ends at 21, giving a record
    // length of 20.
    position += f.length * Repeats(f);
  }
  c.recordLength = position - 1;
  return c;
}

// Starts from blanks, so fields left without a value stay blank; surplus values are ignored.
std::string MakeRecord(const CardDef& card, const std::vector<std::string>& values) {
  std::string r(static_cast<size_t>(card.recordLength), ' ');
  size_t v = 0;
  for (int i = 1; i <= card.fieldCount; ++i)
    for (int j = 1; j <= Repeats(card.field[i]) && v < values.size(); ++j) {
      // Converted before padding, because the width is compared in stored bytes.
      std::string value = Sjis(values[v++]);
      // Numbers are stored right-aligned, as the entry screen writes them.
      if (card.field[i].type == kNumber && value.size() < static_cast<size_t>(card.field[i].length))
        value.insert(0, static_cast<size_t>(card.field[i].length) - value.size(), ' ');
      SetFieldValue(card, r, i, j, value);
    }
  return r;
}

void TransferFixture::AddCard(int n, const CardDef& card, const std::string& name,
                              const std::vector<std::string>& records) {
  std::string fmr = ReadBytes("TOMOSU.FMR");
  // Blank slots pad the file to full size, so cards can be added in any order.
  fmr.resize(static_cast<size_t>(kMaxCards) * kCatalogueRecord, ' ');
  fmr.replace(static_cast<size_t>(n - 1) * kCatalogueRecord, kCatalogueRecord, CardToRecord(card, Sjis(name)));
  WriteBytes("TOMOSU.FMR", fmr);
  names[static_cast<size_t>(n)] = Sjis(name);
  std::string data;
  for (const std::string& r : records) data += r;
  WriteBytes(card.dataFile, data);
}

void TransferFixture::Start(const std::string& keys, const std::vector<std::string>& waiting) {
  ResetUi(t->ui, keys);
  for (const std::string& k : waiting) t->ui.console.keys.waiting.push_back(k);
  for (int n = 1; n <= kMaxCards; ++n) t->ui.env.cardName[n] = names[static_cast<size_t>(n)];
  t->catalogue = Catalogue{};
  ASSERT_TRUE(CatalogueOpen(t->ui, t->catalogue));
}

std::string TransferFixture::Record(const std::string& file, int length, int k) {
  // A k more than one past the last whole record can make substr throw.
  return ReadBytes(file).substr(static_cast<size_t>(k - 1) * length, static_cast<size_t>(length));
}

int TransferFixture::Records(const std::string& file, int length) {
  // The division drops an incomplete last record.
  return static_cast<int>(ReadBytes(file).size() / static_cast<size_t>(length));
}
