// The one door into a card directory (the current directory), for both programs and every
// command-line job: nothing reads or writes a card before it is through. It takes the
// directory's lock, finishes a design conversion a killed program left between its files
// (store/pending_conversion.h), sweeps the temporaries of killed programs, and refuses with
// a message a directory it cannot make consistent, so that every program and job finds the
// cards the same way, whole.
#pragma once
#include <string>

#include "store/catalogue.h"

struct DirectoryRequest {
  LockKind lock = LockKind::Exclusive;
  double waitSeconds = 0;      // how long to wait for the lock; 0: not at all
  bool needCatalogue = false;  // refuse a directory without TOMOSU.FMR rather than start one
  const char* program = "tomosu";  // whose start it is: a fatal error on the way names it
};

// Opens the directory's catalogue into `cat` (a descriptor handed on at the hand-over is
// kept) and takes the lock for the run. Shared, nothing is written: a reader that finds a
// conversion to finish takes the directory alone for it (waiting as for the lock) and keeps
// it so for its run, because readers side by side must never see a card half converted,
// nor carry the conversion out twice. False with a message for standard error, the
// catalogue closed, when the environment table cannot be read, the lock is not had, or
// the conversion cannot be finished (the journal then stays for the next start).
bool OpenCardDirectory(Catalogue& cat, const DirectoryRequest& request, std::string& message);

// Removes the temporary files of killed programs (platform/files.h, RemoveDeadTemporaries)
// from the card directory and the folders of the cards' data files, where the files beside
// a data file are replaced. Only while holding the lock exclusively.
void SweepDeadTemporaries(Ui& ui, Catalogue& cat);
