// The sample cards in a fresh directory, and a main program's state that works on them:
// through the card browser with scripted keys, or on an opened card directly.
//   card 1 蔵書: record length 82; records live, deleted, empty, live (quotes and a comma in
//   its title), live (half-width katakana); a hidden field ﾒﾓ (75-82, "A1" in record 1).
//   card 2 在庫: ZAIKO/STOCK-2026.DAT, co-process, an index on 品番 (search mode 1).
#pragma once
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "browser/card_browser.h"
#include "catalogue/tomosu_state.h"
#include "platform/sjis.h"
#include "store/catalogue.h"
#include "store/data_file.h"
#include "store/environment_table.h"
#include "support/test_ui.h"
#include "toolkit/keys.h"
#include "types/environment.h"

constexpr int kBooks = 1;
constexpr int kStock = 2;
constexpr int kBooksLength = 82;
constexpr int kStockLength = 63;
inline const char* const kBooksFile = "CTBL1.DAT";
inline const char* const kStockFile = "ZAIKO/STOCK-2026.DAT";

struct CardDir : ::testing::Test {
  TempDir dir;
  std::unique_ptr<Tomosu> t = std::make_unique<Tomosu>();

  void SetUp() override {
    // Printed bytes land in TOMOSU.PRN here, and exports are Shift-JIS, whatever the
    // environment of the test run says.
    unsetenv("TOMOSU_PRINTER");
    unsetenv("TOMOSU_CSV_ENCODING");
    unsetenv("TOMOSU_CSV_HEADER");
    CopyTestData("cards/TOMOSU.FMR");
    CopyTestData("cards/TOMOSU.TBL");
    CopyTestData("cards/CTBL1.DAT");
    CopyTestData("cards/ZAIKO/STOCK-2026.DAT", "ZAIKO/STOCK-2026.DAT");
  }

  void TearDown() override {
    unsetenv("TOMOSU_PRINTER");
    unsetenv("TOMOSU_CSV_ENCODING");
    unsetenv("TOMOSU_CSV_HEADER");
  }

  void Start(const std::string& keys, const std::vector<std::string>& waiting) {
    ResetUi(t->ui, keys);
    for (const std::string& k : waiting) t->ui.console.keys.waiting.push_back(k);
    ReadEnvironment(t->ui);
    t->catalogue = Catalogue{};
    ASSERT_TRUE(CatalogueOpen(t->ui, t->catalogue));
  }

  // One run of the card browser on a card; the state outlives it, as in the program.
  void Browse(int card, const std::string& keys, const std::vector<std::string>& waiting = {}) {
    Start(keys, waiting);
    t->ui.env.currentCard = card;
    CardBrowser(t->ui, t->catalogue, t->current, t->other, t->data, t->browser, t->constraint, t->entry,
                t->output);
    EXPECT_EQ(t->ui.console.keys.next, t->ui.console.keys.keys.size()) << "keys left over: " << keys;
  }

  // The card opened as the card browser opens it, for calling an operation directly.
  void Open(int card, const std::string& keys = "", const std::vector<std::string>& waiting = {}) {
    Start(keys, waiting);
    t->ui.env.currentCard = card;
    ASSERT_TRUE(CatalogueRead(t->ui, t->catalogue, card, t->current));
    ASSERT_TRUE(OpenDataFile(t->ui, t->data, t->current));
  }

  // The screen as it stood at the last key the run waited for.
  std::string AwaitedScreen() const {
    std::string out;
    for (int r = 1; r <= kRows; ++r) out += AwaitedRowText(t->ui.console, r) + "\n";
    return out;
  }
};

// Inside a death test: writes past this many bytes of any file fail, as on a full disk.
inline void LimitFileSize(rlim_t bytes) {
  signal(SIGXFSZ, SIG_IGN);
  rlimit limit{bytes, bytes};
  setrlimit(RLIMIT_FSIZE, &limit);
}

inline bool Exists(const std::string& name) { return std::filesystem::exists(name); }

// Whether a file rewritten whole left its temporary file in a folder: none may remain.
inline bool LeftTemporary(const std::string& folder = ".") {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name == "HOMURA.TMP" || name.find(".tmp-") != std::string::npos) return true;
  }
  return false;
}

inline std::string Expected(const std::string& name) {
  return ReadBytes(std::string(TOMOSU_TEST_DATA) + "/expected/" + name);
}

// A record of card 2 (品番 text 8, 数量 number 5, the co-process area 50), the number
// right-aligned as the import and record entry store it.
inline std::string StockRecord(const std::string& code, const std::string& number, const std::string& command) {
  std::string r = code;
  r.resize(8, ' ');
  r += std::string(5 - number.size(), ' ') + number;
  r += command;
  r.resize(kStockLength, ' ');
  return r;
}

inline std::string RecordOf(const std::string& file, int length, int n) {
  return ReadBytes(file).substr(static_cast<size_t>(n - 1) * length, length);
}
