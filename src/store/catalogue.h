// The card catalogue TOMOSU.FMR: 1024-byte records, record n = card n.
#pragma once
#include <cstdint>
#include <string>

#include "platform/files.h"
#include "types/card_definition.h"

struct Ui;

constexpr int kCatalogueRecord = 1024;
inline constexpr char kCatalogueName[] = "TOMOSU.FMR";

struct Catalogue {
  File file;
};

// Opens TOMOSU.FMR (created empty when missing) for the program's whole run.
bool CatalogueOpen(Ui& ui, Catalogue& cat);
void CatalogueClose(Catalogue& cat);
// The directory's lock is a readers-writer lock on TOMOSU.FMR: the programs and the jobs
// that write hold it alone, the jobs that only read share it.
enum class LockKind { Shared, Exclusive };
// Opens TOMOSU.FMR and takes the lock for the program's run: exclusive on a catalogue open
// for reading and writing (created empty when missing), shared on one open for reading
// (never created). A catalogue already open (the lock handed on at the hand-over) keeps its
// descriptor. A holder of a lock in the way is waited for up to waitSeconds (0: not at all).
// False with a message for stderr when the file cannot be opened or the lock not had; the
// catalogue is then closed. CatalogueOpen keeps a catalogue opened here.
bool CatalogueLock(Catalogue& cat, LockKind kind, double waitSeconds, std::string& message);
inline bool CatalogueLock(Catalogue& cat, std::string& message) {
  return CatalogueLock(cat, LockKind::Exclusive, 0, message);
}
// Number of records: the file length divided by 1024.
int CatalogueRecordCount(Ui& ui, Catalogue& cat);

// Gives a card slot whose name in the card name list is blank the name its catalogue
// record holds: a design saved just before a kill or a full disk reached the catalogue but
// not the environment table, and a new design there would overwrite it. True when any name
// came back (the table is then to be written).
bool RecoverCardNames(Ui& ui, Catalogue& cat);

// Record image <-> card definition. The card name travels separately: it belongs to the
// card name list.
void RecordToCard(const std::string& image, CardDef& card, std::string& name);
std::string CardToRecord(const CardDef& card, const std::string& name);

// Reads and writes one whole record image. Failures go through the error handler.
bool CatalogueReadImage(Ui& ui, Catalogue& cat, int n, std::string& image);
bool CatalogueWriteImage(Ui& ui, Catalogue& cat, int n, const std::string& image);

// Reads record n into the current card definition and sets entry n of the card name list.
bool CatalogueRead(Ui& ui, Catalogue& cat, int n, CardDef& current);
// Reads record n into the other card definition; the card name list is untouched. The
// other card has no key fields, co-process flag, search mode or index fields.
bool CatalogueReadOther(Ui& ui, Catalogue& cat, int n, CardDef& other);
// Writes the current card definition as record n, its name from the card name list.
bool CatalogueWrite(Ui& ui, Catalogue& cat, int n, const CardDef& current);
