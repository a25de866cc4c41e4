#include "faults/card_operations.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "catalogue/main_menu.h"
#include "catalogue/startup.h"
#include "catalogue/tomosu_state.h"
#include "designer/designer.h"
#include "designer/designer_state.h"
#include "platform/console.h"
#include "store/environment_table.h"
#include "support/power_cut.h"
#include "support/test_ui.h"
#include "toolkit/draw.h"

namespace fs = std::filesystem;

namespace {

// Nine DELs clear the name the export offers (CTBL1.CSV) for one of the user's own.
#define CLEAR_NAME "{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}{DEL}"

}  // namespace

const std::vector<WritingOperation>& WritingOperations() {
  // The main menu's keys start with the card's slot ("1{RET}" opens 蔵書); the designer's
  // at its menu for card 1.
  static const std::vector<WritingOperation> ops = {
      {"register", Program::Tomosu, "1{RET}{F1}NEWBOOK{F10}{RET}{ESC}{RET}"},
      {"modify", Program::Tomosu, "1{RET}{RET}{F1}X{F10}{RET}"},
      {"delete", Program::Tomosu, "1{RET}{RET}{F10}y"},
      {"restore", Program::Tomosu, "1{RET}{F6}5{RET}1{RET}{F9}"},
      {"purge", Program::Tomosu, "1{RET}{F6}2{RET}"},
      {"import", Program::Tomosu, "1{RET}{F3}{RET}{RET}{RET}", Growth::Appends},
      {"import_replace", Program::Tomosu, "1{RET}{F3}y{RET}"},
      {"projection", Program::Tomosu, "{F3}1{RET}7{RET}{RET}{RET}{RET}", Growth::Appends},
      {"projection_erasing", Program::Tomosu, "{F3}1{RET}7{RET}y{RET}{RET}{RET}"},
      {"join", Program::Tomosu, "{F4}7{RET}6{RET}1{RET}1{RET}y"},
      {"index", Program::Tomosu, "1{RET}{F5}22{RET}"},
      {"csv_export", Program::Tomosu, "1{RET}{F2}" CLEAR_NAME "BOOKS.CSV{RET}"},
      {"workbook_export", Program::Tomosu, "1{RET}{F2}" CLEAR_NAME "BOOKS.XLSX{RET}"},
      {"pdf_printout", Program::Tomosu, "1{RET}{F6}1{RET}{ESC}", Growth::Whole, "LIST.PDF"},
      {"design", Program::Designer, "{RET}{RET}{F1}{RET}2{RET}1{RET}1{RET}{RET}"},
      {"conversion", Program::Designer, "{RET}{RET}{↓}{↓}{RET}{RET}{DEL}{DEL}6{RET}{RET}{F1}{RET}{RET}{RET}Y"},
      {"settings", Program::Settings, "21"},
  };
  return ops;
}

namespace {

std::string Bin(const std::string& program) { return std::string(TOMOSU_BIN_DIR) + "/" + program; }

// TOMOSU on a key script in dir, to the end of the keys, its screen thrown away.
void RunKeys(const std::string& dir, const std::string& keys) {
  const std::string keyFile = dir + "/../keys-" + std::to_string(getpid()) + ".txt";
  WriteBytes(keyFile, keys);
  const std::string command = "cd '" + dir + "' && TOMOSU_PRINTER= '" + Bin("tomosu") + "' --keys '" + keyFile +
                              "' --headless >/dev/null 2>&1";
  const int rc = std::system(command.c_str());
  fs::remove(keyFile);
  // A run ends with status 3 when its keys are used up, 0 when they ended it.
  if (!WIFEXITED(rc) || (WEXITSTATUS(rc) != 0 && WEXITSTATUS(rc) != 3)) ADD_FAILURE() << "tomosu on " << keys;
}

struct Fixture {
  fs::path base;
  std::string dir;
  pid_t owner = getpid();  // the operations' child processes end with exit() too
  Fixture() {
    std::string templ = (fs::temp_directory_path() / "tomosu-faults-XXXXXX").string();
    if (!mkdtemp(templ.data())) std::abort();
    base = templ;
    dir = (base / "cards").string();
    const std::string command = "'" + Bin("mkdemo") + "' '" + dir + "' >/dev/null";
    if (std::system(command.c_str()) != 0) std::abort();
    for (const char* keys : {
             "1{RET}{F5}11{RET}",                  // an index on 蔵書's 書名
             "1{RET}{RET}{F10}y",                  // 吾輩は猫である deleted, its first byte kept
             "1{RET}{F2}{RET}",                    // CTBL1.CSV, to import again
             "{F3}1{RET}6{RET}{RET}{RET}{RET}",    // records in 蔵書の写し, to join into
             "6{RET}{F5}11{RET}",                  // indexes on the targets of projection and join
             "7{RET}{F5}11{RET}",
         })
      RunKeys(dir, keys);
    StartAndEnd(dir);
  }
  ~Fixture() {
    if (getpid() != owner) return;
    std::error_code ec;
    fs::remove_all(base, ec);
  }
};

// The operation's program asked for in the environment table, as TOMOSU leaves it for
// TOMOSOVL at F1 or F2.
void AskForDesigner(const WritingOperation& op, const std::string& dir) {
  const fs::path before = fs::current_path();
  fs::current_path(dir);
  Ui ui;
  ResetUi(ui);
  ReadEnvironment(ui);
  ui.env.currentCard = 1;
  ui.env.workMode = op.program == Program::Designer ? 1 : 2;
  if (WriteEnvironment(ui) != kOk) ADD_FAILURE() << "environment table";
  fs::current_path(before);
}

// ---- The child -----------------------------------------------------------------------

// Where the child leaves what the parent reads: the screen it ended on and the fault's count.
struct Report {
  int fd = -1;
  FaultyFiles* faults = nullptr;
  PowerCutRecorder* recorder = nullptr;
  std::string replays;
  const Console* console = nullptr;
};
Report gReport;

void WriteAll(int fd, const std::string& s) {
  for (size_t done = 0; done < s.size();) {
    const ssize_t n = write(fd, s.data() + done, s.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// At the child's exit, however the program ended it: the count and the last screen.
void ReportAtExit() {
  Report& r = gReport;
  std::string text;
  if (r.faults) {
    text += "calls " + std::to_string(r.faults->Calls()) + "\n";
    text += "fired " + (r.faults->Fired() ? r.faults->FiredCall() : std::string("-")) + "\n";
  }
  if (r.recorder) {
    r.recorder->Stop();
    text += "syncs " + std::to_string(r.recorder->SyncPoints()) + "\n";
    std::string points;
    for (int k = 1; k <= r.recorder->SyncPoints(); ++k) points += r.recorder->Describe(k) + "\n";
    fs::create_directories(r.replays);
    WriteBytes(r.replays + "/sync-points.txt", points);
    for (int k = 0; k <= r.recorder->SyncPoints(); ++k) {
      const std::string into = r.replays + "/" + std::to_string(k);
      fs::create_directories(into);
      r.recorder->Replay(k, into);
    }
  }
  text += "screen\n";
  if (r.console)
    for (int row = 1; row <= kRows; ++row) text += ScreenRowText(r.console->screen, row) + "\n";
  WriteAll(r.fd, text);
  close(r.fd);
}

void Arm(FileFault fault, int failAt) {
  if (gReport.replays.empty()) gReport.faults = new FaultyFiles(fault, failAt);
  else gReport.recorder = new PowerCutRecorder(fs::current_path().string());
}

// The hand-over back to TOMOSU ends the designer's part: the child ends there.
int HandOverEnds(Console&, const std::string&, const std::vector<std::string>&) { std::exit(0); }

[[noreturn]] void RunChild(const WritingOperation& op, FileFault fault, int failAt) {
  if (op.printer) setenv("TOMOSU_PRINTER", op.printer, 1);
  else unsetenv("TOMOSU_PRINTER");
  std::atexit(ReportAtExit);
  if (op.program == Program::Tomosu) {
    auto* t = new Tomosu;
    ResetUi(t->ui, op.keys);
    gReport.console = &t->ui.console;
    MenuCalls calls = DefaultMenuCalls();
    calls.runInPlace = HandOverEnds;
    StartUp(*t, calls);
    DrawTitleScreen(t->ui);
    DrawCardList(t->ui);
    Arm(fault, failAt);
    for (;;) MainMenuPass(*t, calls);
  }
  auto* d = new Designer;
  ResetUi(d->ui, op.keys);
  d->ui.designer = true;
  d->startProgram = HandOverEnds;
  gReport.console = &d->ui.console;
  Arm(fault, failAt);
  StartDesigner(*d);
  std::exit(0);
}

OperationRun Run(const WritingOperation& op, const std::string& dir, FileFault fault, int failAt,
                 const std::string& replays) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) std::abort();
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) std::abort();
  if (pid == 0) {
    close(pipeFds[0]);
    // The program's own messages (a test console prints its screen at the end) are not the
    // test's output.
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    if (chdir(dir.c_str()) != 0) _exit(99);
    gReport.fd = pipeFds[1];
    gReport.replays = replays;
    RunChild(op, fault, failAt);
  }
  close(pipeFds[1]);
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    text.append(buf, static_cast<size_t>(n));
  }
  close(pipeFds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  OperationRun run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  const size_t screen = text.find("screen\n");
  if (screen != std::string::npos) run.screen = text.substr(screen + 7);
  std::sscanf(text.c_str(), "calls %d", &run.calls);
  const size_t fired = text.find("fired ");
  if (fired != std::string::npos) {
    run.firedCall = text.substr(fired + 6, text.find('\n', fired) - fired - 6);
    run.fired = run.firedCall != "-";
  }
  const size_t syncs = text.find("syncs ");
  if (syncs != std::string::npos) run.syncPoints = std::atoi(text.c_str() + syncs + 6);
  return run;
}

}  // namespace

const std::string& FixtureDirectory() {
  static Fixture fixture;
  return fixture.dir;
}

void PrepareDirectory(const WritingOperation& op, const std::string& dir) {
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::copy(FixtureDirectory(), dir, fs::copy_options::recursive);
  // With their times: which file was written after which tells an index older than its data.
  for (const auto& e : fs::recursive_directory_iterator(FixtureDirectory()))
    fs::last_write_time(fs::path(dir) / fs::relative(e.path(), FixtureDirectory()), e.last_write_time());
  if (op.program != Program::Tomosu) AskForDesigner(op, dir);
}

bool OperationRun::Told() const {
  if (status == 1) return true;
  for (const char* mark : {"ERROR-CODE", "できません", "失敗", "エラー", "PRINT.SYS", "メモリが足りません"})
    if (screen.find(mark) != std::string::npos) return true;
  return false;
}

OperationRun RunWithFault(const WritingOperation& op, const std::string& dir, FileFault fault, int failAt) {
  return Run(op, dir, fault, failAt, "");
}

OperationRun RunRecordingSyncs(const WritingOperation& op, const std::string& dir, const std::string& replays) {
  return Run(op, dir, FileFault::Io, 0, replays);
}

void StartAndEnd(const std::string& dir) { RunKeys(dir, "{ESC}{RET}"); }
