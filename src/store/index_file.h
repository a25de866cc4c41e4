// Index files "IX" + card + "X" + field + ".INX": 4096-byte blocks of trimmed first values
// of one field, one slot per data record.
#pragma once
#include <cstdint>
#include <string>

#include "platform/files.h"
#include "store/data_file.h"
#include "types/card_definition.h"
#include "types/ui.h"

constexpr int kIndexBlock = 4096;

std::string IndexFileName(int card, int field);
// Writes the index of field f of the card from its open data file (progress on row 24,
// ESC stops early). Uses the record buffer to read the records. Returns the code of
// the error that stopped it (after the error handler had it), kOk when built or stopped by
// ESC: an index that could not be written must not be used.
int BuildIndex(Ui& ui, int card, const CardDef& def, CardData& data, int field);
// Whether the index of a card's field was written after its data file was last changed: an
// index older than its data (a rebuild that failed or was killed after the records changed,
// or records changed since) may miss records or show wrong ones.
bool IndexIsCurrent(int card, int field, const CardData& data);
// Builds the index again when it is not current; every search through an index asks first.
void BringIndexUpToDate(Ui& ui, int card, const CardDef& def, CardData& data, int field);
// Rebuilds every index the card has set (index fields 1-3), each with its progress on row 24.
// Whatever rewrites many records at once (import, purge, erase, projection, join) ends with
// it, so that no index search misses records or shows wrong ones.
void RebuildSetIndexes(Ui& ui, int card, const CardDef& def, CardData& data);
// Opens (creating when absent) the index of a card's field for searching.
bool OpenIndex(Ui& ui, File& index, int card, int field);
// The next candidate record position after (block, searchPosition), which it advances;
// false when there is no further candidate. blockBuffer is the work space (4096 bytes).
// Between two blocks it looks for a waiting key, as a scan does between records: ESC stops
// it there (false, with *stopped set; block and searchPosition say where it would go on).
bool IndexSearch(Ui& ui, File& index, int fieldLength, int recordLength, const std::string& text,
                 int64_t& block, int& searchPosition, std::string& blockBuffer, int64_t& candidate,
                 bool* stopped = nullptr);
