// The records of a card converted to its new design and the design itself reach the disk in
// two files, the data file and the catalogue. So that a killed program never leaves the new
// design over the old records (or the old one over the new), the converted records are first
// put beside the data file as "NAME.CNV", complete and on disk, and then a journal
// "TOMOSU.CNV" says what is to follow: the card, its new catalogue record and the kept first
// bytes of its deleted records. Once the journal is there the conversion is done, whoever
// finishes it: the designer right away, or the next program to take the directory's lock.
// A "NAME.CNV" that no journal speaks for was never accepted and goes.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "store/catalogue.h"
#include "store/data_file.h"

struct PendingConversion {
  int card = 0;
  std::string dataFile;   // the data file, as the card's design names it
  std::string image;      // the card's new catalogue record
  std::vector<DeletedByte> kept;  // first bytes of the deleted records, in the new layout
};

inline constexpr char kConversionJournal[] = "TOMOSU.CNV";
std::string ConvertedFileName(std::string_view dataFile);

std::string ConversionJournalText(const PendingConversion& p);
bool ParseConversionJournal(std::string_view text, PendingConversion& p);

// Writes the journal: from here on the conversion is the card's state.
int WriteConversionJournal(const PendingConversion& p);
// Carries the conversion out: the catalogue record, the side file, the converted records
// over the data file, then the journal goes. Each step may have been done before (a
// conversion finished after a kill): doing it again gives the same. False (the error flag
// set) when a step failed; the journal then stays for the next start.
bool FinishConversion(Ui& ui, Catalogue& cat, const PendingConversion& p);

// Whether a journal stands in the directory (also one that cannot be read).
bool ConversionPending();

// At start, holding the lock exclusively: finishes the conversion the journal speaks for
// (its indexes rebuilt) and removes every converted file of a card that no journal speaks
// for. A journal whose converted file is gone has nothing left to carry out and only goes. A journal for another card or data file than the catalogue's is not this
// directory's and goes. False, with what stands in the way in `problem`, when the journal
// cannot be read, is damaged, or its conversion cannot be finished: the journal and the
// converted file then stay as they are, and nothing may read the card, whose design and
// records may not match until it is done.
bool SettleConversions(Ui& ui, Catalogue& cat, std::string& problem);
