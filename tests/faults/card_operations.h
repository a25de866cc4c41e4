// Every operation that writes a card directory, each as a person does it: keys on the
// screens of the program that does it. Each runs in a child process of the test, so that the
// file layer's seam can fail one of its calls or record its syncs there, and a failure that
// ends the program ends only the child.
#pragma once
#include <string>
#include <vector>

#include "support/file_faults.h"

enum class Program {
  Tomosu,    // from the main menu, once the program has started
  Designer,  // TOMOSOVL designing card 1, from its start
  Settings,  // TOMOSOVL on the environment settings, from its start
};

// What a data file may hold after the operation failed part way.
enum class Growth {
  Whole,    // the old file or the new one
  Appends,  // the old records and the first of the new ones (what was written stays)
};

struct WritingOperation {
  const char* name;
  Program program;
  const char* keys;
  Growth growth = Growth::Whole;
  const char* printer = nullptr;  // TOMOSU_PRINTER while it runs
};

const std::vector<WritingOperation>& WritingOperations();

// The demo's cards made ready for every operation (indexes on cards 1, 6 and 7, a deleted
// record with its first byte kept, a CSV file of card 1 to import), made once per test run
// and kept until it ends.
const std::string& FixtureDirectory();

// A fresh copy of the fixture in `dir` (absolute), ready for `op`.
void PrepareDirectory(const WritingOperation& op, const std::string& dir);

struct OperationRun {
  int status = 0;      // the exit status of the program
  std::string screen;  // the screen it ended on
  bool fired = false;  // the fault struck
  std::string firedCall;
  int calls = 0;       // the calls the fault applied to
  int syncPoints = 0;  // with a recorder
  // The failure reached the user: the program ended on an error, or its last screen says
  // that something failed.
  bool Told() const;
};

// Runs the operation in `dir` with the failAt-th call that `fault` applies to failing
// (0: none).
OperationRun RunWithFault(const WritingOperation& op, const std::string& dir, FileFault fault, int failAt);
// Runs the operation in `dir` while recording its syncs, and lays out under replays/K of
// `replays` what a power cut right after sync point K leaves (0 ... syncPoints); line K of
// replays/sync-points.txt says what sync point K synced.
OperationRun RunRecordingSyncs(const WritingOperation& op, const std::string& dir, const std::string& replays);

// The next start in the directory: TOMOSU started and ended at once, as a person opens the
// directory again after a failure, a kill or a power cut.
void StartAndEnd(const std::string& dir);
