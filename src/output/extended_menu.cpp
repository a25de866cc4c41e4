#include "output/extended_menu.h"

#include <algorithm>
#include <cstring>

#include "entry/long_job.h"
#include "entry/record_display.h"
#include "errors/errors.h"
#include "output/list_output.h"
#include "platform/pace.h"
#include "platform/sjis.h"
#include "store/data_file.h"
#include "store/environment_table.h"
#include "store/index_file.h"
#include "store/new_data_file.h"
#include "store/record_scan.h"
#include "toolkit/draw.h"
#include "toolkit/help.h"
#include "toolkit/keys.h"
#include "toolkit/progress_line.h"
#include "toolkit/prompts.h"

namespace {


const std::string& CardName(const Ui& ui) { return ui.env.cardName[ui.env.currentCard]; }

void DrawCard(Ui& ui, CardDef& current) { DrawCardScreen(ui, current, CardName(ui), 1); }

void EndJobLine(Ui& ui) {
  Locate(ui, 23, 1);
  SetColour(ui, 2);
}

// A 0/1 setting asked with one key; 2 or more asks again.
int AskSetting(Ui& ui, int value, const char* title) {
  const std::string text = Sjis(title);
  for (;;) {
    int n = NumberPrompt(ui, 23, 45, value, 0, Colour(ui, kCommentTitle), text);
    // A negative answer keeps the setting as it was: -1 returns value, 0 and 1 return themselves,
    // and 2 goes round again.
    if (n < 2) return n < 0 ? value : n;
  }
}

void AskErase(Ui& ui, CardDef& current, CardData& data) {
  BeepUi(ui);
  std::string typed = TextPrompt(ui, 23, 45, "N", 0, Colour(ui, kCommentTitle), Sjis("本当に消去しますか？（Y）"));
  if (ui.lastKey.empty() && (typed == "Y" || typed == "y")) EraseAllRecords(ui, current, data);
}

}  // namespace

int64_t BulkOutput(Ui& ui, Catalogue& catalogue, OutputState& output, CardDef& current, CardData& data) {
  ClearScreen(ui, Colour(ui, kScreenBackground));
  DrawCard(ui, current);
  const std::string word = Sjis("出力中");
  StartLongWork(ui.console);
  ListOutput out;
  RecordScan scan;
  std::string_view record;
  int64_t notShown = 0, count = 0;
  while (!EscPressed(ui.console) && NextRecord(ui, data, scan, record)) {
    const bool draw = ProgressDue(ui.console);
    if (draw) ShowRecordProgress(ui, word, RecordNumber(data, scan.position), false, 3);
    // Deleted records never go out, whether or not they are shown while browsing.
    if (IsDeletedRecord(record) || IsBlankRecord(record)) continue;
    // The record output reads the record buffer.
    TakeRecord(data, record);
    if (draw) ShowRecord(ui, current, data.record, 1);
    notShown = draw ? 0 : scan.position;
    RecordOutput(ui, catalogue, output, current, data, out);
    // Refused once is refused for every record: the user has heard why.
    if (out.refused) break;
    ++count;
  }
  EndListOutput(ui, output, out);
  EndRecordJob(ui, current, data, notShown, record);
  EndJobLine(ui);
  return count;
}

namespace {

// The old file is read a megabyte at a time, the looks for ESC of a piece's records taken
// together (an ESC anywhere leaves the card as it was).
constexpr size_t kPiece = 1 << 20;

// Live records one after the other for this many bytes and more are copied by the kernel
// where the file system shares blocks instead of copying them (FileSystemSharesBlocks): that
// needs the run to stand at the same place in a block of both files, as it does before the
// first record dropped. Everything else goes through the buffer of the new file, many
// records to one system call: a kernel that copies through memory would only read again
// what the program has just read to look for deleted and blank records.
constexpr int64_t kCopiedRun = 1 << 20;
constexpr int64_t kSharedBlock = 4096;

struct Purge {
  Ui& ui;
  CardData& data;
  NewDataFile fresh{};
  bool shared = false;
  // The live records running now in the old file: from runStart (0-based) to runEnd, the
  // first megabyte buffered, the rest, from copyFrom, left to the kernel when the run ends.
  int64_t runStart = -1, runEnd = 0, copyFrom = -1;
  // Live records of the piece one after the other, to be added together.
  const char* stretch = nullptr;
  size_t stretchBytes = 0;
};

// A record the purge leaves out.
inline bool Dropped(std::string_view record) { return IsDeletedRecord(record) || IsBlankRecord(record); }

bool AddStretch(Purge& p) {
  const bool added = p.stretchBytes == 0 || AddRecord(p.ui, p.fresh, std::string_view(p.stretch, p.stretchBytes));
  p.stretchBytes = 0;
  return added;
}

bool EndRun(Purge& p) {
  if (!AddStretch(p)) return false;
  const bool done = p.copyFrom < 0 || AddStoredRecords(p.ui, p.fresh, p.data, p.copyFrom, p.runEnd - p.copyFrom);
  p.runStart = p.copyFrom = -1;
  return done;
}

// One live record at byte `at` of the old file (its bytes at `record`). Copied as stored:
// hidden fields, quotes, commas and blanks all stay as they are.
bool Keep(Purge& p, const char* record, int64_t at) {
  const int64_t length = p.data.recordLength;
  // A last record cut short is made whole with blanks, which the file does not hold.
  if (at + length > p.data.length)
    return EndRun(p) && AddRecord(p.ui, p.fresh, std::string_view(record, static_cast<size_t>(length)));
  if (p.runStart < 0) p.runStart = at;
  p.runEnd = at + length;
  if (p.copyFrom >= 0) return true;
  const int64_t place = NewDataFileLength(p.fresh) + static_cast<int64_t>(p.stretchBytes);
  if (p.shared && at - p.runStart >= kCopiedRun && (at - place) % kSharedBlock == 0) {
    p.copyFrom = at;
    return AddStretch(p);
  }
  if (p.stretchBytes == 0) p.stretch = record;
  p.stretchBytes += static_cast<size_t>(length);
  return true;
}

}  // namespace

bool PurgeDeletedRecords(Ui& ui, CardDef& current, CardData& data) {
  ClearScreen(ui, Colour(ui, kScreenBackground));
  DrawCard(ui, current);
  ClearErrorFlag(ui);
  Purge p{ui, data};
  if (!BeginNewDataFile(ui, p.fresh, data)) return false;
  p.shared = FileSystemSharesBlocks(data.file);
  const std::string word = Sjis("出力中");
  StartLongWork(ui.console);
  const auto length = static_cast<size_t>(data.recordLength);
  std::string piece(std::max<size_t>(1, kPiece / length) * length, ' ');
  int64_t kept = 0, notShown = 0;
  bool stopped = false, failed = false;
  for (int64_t offset = 0; offset < data.length && !stopped && !failed;) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(piece.size()), data.length - offset));
    size_t got = 0;
    if (!Succeeded(ui, FileReadAt(data.file, offset, piece.data(), want, got)) || got == 0) {
      failed = true;
      break;
    }
    // A last record cut short reads with blanks where its bytes end.
    const size_t records = (got + length - 1) / length;
    std::memset(piece.data() + got, ' ', records * length - got);
    uint64_t at = 0;
    if (EscAmongLooks(ui.console, records, at)) {
      stopped = true;
      break;
    }
    int64_t lastLive = -1;
    // The whole records of the piece; a last one cut short goes record by record.
    const size_t whole = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(records),
                                                               (data.length - offset) / static_cast<int64_t>(length)));
    for (size_t r = 0; r < records && !failed;) {
      const std::string_view record(piece.data() + r * length, length);
      const int64_t where = offset + static_cast<int64_t>(r * length);
      if (Dropped(record)) {
        failed = !EndRun(p);
        ++r;
        continue;
      }
      // Where no copy by the kernel can pay, the live records up to the next dropped one only
      // lengthen the stretch: a look at each one's first byte, most often.
      size_t end = r + 1;
      if (!p.shared && r < whole) {
        while (end < whole && !Dropped(std::string_view(piece.data() + end * length, length))) ++end;
        if (p.stretchBytes == 0) p.stretch = record.data();
        p.stretchBytes += (end - r) * length;
      } else {
        failed = !Keep(p, record.data(), where);
      }
      kept += static_cast<int64_t>(end - r);
      lastLive = offset + static_cast<int64_t>((end - 1) * length);
      r = end;
    }
    failed = failed || !AddStretch(p);
    if (ProgressDue(ui.console)) {
      ShowRecordProgress(ui, word, RecordNumber(data, offset + static_cast<int64_t>((records - 1) * length) + 1), false,
                         3);
      if (lastLive >= 0) {
        TakeRecord(data, std::string_view(piece.data() + (lastLive - offset), length));
        ShowRecord(ui, current, data.record, 1);
        notShown = 0;
      }
    } else if (lastLive >= 0) {
      notShown = lastLive + 1;
    }
    offset += static_cast<int64_t>(got);
  }
  if (failed) return false;  // the new file is gone, the failure told
  // Stopped early, or a record that could not be read: the new file lacks records, and the
  // card stays as it was.
  if (stopped || ErrorFlagSet(ui)) {
    AbandonNewDataFile(p.fresh);
    EndJobLine(ui);
    return false;
  }
  if (!EndRun(p)) return false;
  EndRecordJob(ui, current, data, notShown, {});
  EndJobLine(ui);
  if (!CommitNewDataFile(ui, p.fresh, data, current)) return false;
  ShowRecordProgress(ui, word, kept, false, 3);
  RebuildSetIndexes(ui, ui.env.currentCard, current, data);
  return true;
}

void EraseAllRecords(Ui& ui, const CardDef& current, CardData& data) {
  ClearErrorFlag(ui);
  if (!Succeeded(ui, FileTruncate(data.file, 0))) return;
  data.length = 0;
  DropDeletedBytes(ui, data);
  RebuildSetIndexes(ui, ui.env.currentCard, current, data);
}

void ExtendedMenu(Ui& ui, Catalogue& catalogue, CardDef& current, CardData& data, OutputState& output,
                  int& showDeleted) {
  for (;;) {
    DrawWindow(ui, 16, 10, 22, 40, 1, 0, 6, 0, Sjis("拡張メニュー"));
    SetColour(ui, 7);
    PrintAt(ui, 18, 10, Sjis("1.全データ一括出力"));
    PrintAt(ui, 19, 10, Sjis("2.削除カード物理消去"));
    PrintAt(ui, 20, 10, Sjis("3.全データ消去"));
    PrintAt(ui, 21, 10, Sjis("4.両端の枠線非表示"));
    PrintAt(ui, 22, 10, Sjis("5.削除カード表示       (選択):"));
    const int n = NumberField(ui, 22, 40, 0, 1, 2, 0);
    if (KeyIs(ui, "HELP")) {
      ShowHelp(ui, HelpTopic::kExtendedMenu);
      DrawCard(ui, current);
      continue;
    }
    if (!Accepted(ui)) break;
    switch (n) {
      case 1: BulkOutput(ui, catalogue, output, current, data); break;
      case 2:
        if (!PurgeDeletedRecords(ui, current, data)) TellFlagError(ui);
        break;
      case 3: AskErase(ui, current, data); break;
      case 4: {
        const int before = ui.env.frameLines;
        ui.env.frameLines = AskSetting(ui, before, "両端の枠線（表示:0 非表示:1）");
        // Kept in the environment table at once, so that the setting outlives the run
        // however the program ends.
        if (ui.env.frameLines != before) {
          ClearErrorFlag(ui);
          WriteEnvironment(ui);
        }
        break;
      }
      case 5: showDeleted = AskSetting(ui, showDeleted, "削除カード（非表示:0 表示:1）"); break;
      default: break;
    }
    break;
  }
  ClearScreen(ui, Colour(ui, kScreenBackground));
}
