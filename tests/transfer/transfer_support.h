// Cards made in a fresh directory for the projection, join and conversion tests: the
// catalogue written by the system's own conversion, the records by SetFieldValue.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "catalogue/tomosu_state.h"
#include "support/test_ui.h"

struct FieldSpec {
  std::string name;  // UTF-8
  int type = 0;
  int length = 0;
  int repeat = 1;
};

// Fields laid one after the other from byte 1, shown on page 1.
CardDef MakeCard(const std::string& dataFile, const std::vector<FieldSpec>& fields);
// A record of the card: values in field order, a repeated field taking one per value (UTF-8),
// numbers right-aligned.
std::string MakeRecord(const CardDef& card, const std::vector<std::string>& values);

struct TransferFixture {
  TempDir dir;
  std::unique_ptr<Tomosu> t = std::make_unique<Tomosu>();
  std::vector<std::string> names = std::vector<std::string>(kMaxCards + 1);

  // Card n in the catalogue with its name, and its data file with the records.
  void AddCard(int n, const CardDef& card, const std::string& name, const std::vector<std::string>& records);
  // Fresh keys (and what the looks of long work find), the names, the catalogue opened.
  void Start(const std::string& keys, const std::vector<std::string>& waiting = {});
  // Record k of a data file (1-based).
  static std::string Record(const std::string& file, int length, int k);
  static int Records(const std::string& file, int length);
};
