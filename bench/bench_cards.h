// What the generators of benchmark cards share: a card laid out from a list of fields, a
// small fixed random generator, the registration of a card in the catalogue and the
// environment table, and the writing of many records in large pieces. Everything goes
// through the system's own writers.
#pragma once
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/sjis.h"
#include "store/catalogue.h"
#include "store/data_file.h"
#include "store/environment_table.h"
#include "types/card_definition.h"
#include "types/ui.h"

namespace bench {

struct Field {
  const char* name;
  int type, length, row;
};

// The fields one after the other from position 1, one a row on page 1; the record is as
// long as they are together.
inline CardDef CardOf(const char* dataFile, const std::vector<Field>& fields, int searchMode = 0,
                      int indexedField = 0) {
  CardDef c;
  c.dataFile = dataFile;
  c.fieldCount = static_cast<int>(fields.size());
  c.windowRight = 60;
  c.windowBottom = 10;
  c.pageCount = 1;
  c.searchMode = searchMode;
  if (searchMode != 0) c.indexField[1] = indexedField;
  int position = 1;
  for (int i = 1; i <= c.fieldCount; ++i) {
    FieldDef& f = c.field[i];
    f.name = Sjis(fields[static_cast<size_t>(i - 1)].name);
    f.type = fields[static_cast<size_t>(i - 1)].type;
    f.length = fields[static_cast<size_t>(i - 1)].length;
    f.position = position;
    f.repeat = 1;
    f.column = 3;
    f.row = fields[static_cast<size_t>(i - 1)].row;
    position += f.length;
  }
  c.recordLength = position - 1;
  return c;
}

// A small fixed generator, so that every run makes the same file.
struct Random {
  unsigned long long state = 0x9E3779B97F4A7C15ull;
  unsigned Next(unsigned n) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<unsigned>(state % n);
  }
};

inline bool Fail(const char* what) {
  std::fprintf(stderr, "bench card: %s\n", what);
  return false;
}

// Card n named `name` in the environment table and the catalogue.
inline bool RegisterCard(Ui& ui, int n, const char* name, const CardDef& card) {
  ui.env.cardName[n] = name;
  WriteEnvironment(ui);
  Catalogue cat;
  if (!CatalogueOpen(ui, cat)) return Fail("cannot open TOMOSU.FMR");
  if (!CatalogueWrite(ui, cat, n, card)) return Fail("cannot write TOMOSU.FMR");
  CatalogueClose(cat);
  return true;
}

// Writes `records` records of `length` bytes that `make` fills (a record of blanks, its
// number from 0), a few megabytes per write.
template <class Make>
bool WriteRecords(const char* name, long long records, int length, Make&& make) {
  File out;
  if (FileOpen(out, name, OpenMode::Create) != kOk) return Fail("cannot create the data file");
  const long long chunkRecords = std::max(1LL, (4LL << 20) / length);
  std::string chunk;
  std::string record(kMaxRecordLength, ' ');
  for (long long k = 0; k < records;) {
    const long long first = k;
    chunk.clear();
    for (long long n = 0; n < chunkRecords && k < records; ++n, ++k) {
      record.assign(kMaxRecordLength, ' ');
      make(record, k);
      chunk.append(record, 0, static_cast<size_t>(length));
    }
    if (FileWriteAt(out, first * length, chunk.data(), chunk.size()) != kOk)
      return Fail("cannot write the data file");
  }
  FileClose(out);
  return true;
}

}  // namespace bench
