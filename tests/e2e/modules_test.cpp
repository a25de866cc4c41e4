// The PDF renderer and the workbook writer are modules: the programs start without their
// libraries, load them from beside themselves or from an installation, and without them
// a printout or a workbook fails with its error while the rest goes on.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/test_ui.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string out;
  std::string errors;
};

// Runs a shell command line in the current directory, without standard input.
Outcome Shell(const std::string& line) {
  const std::string command = "(" + line + ") </dev/null >run.out 2>run.err";
  Outcome r;
  const int status = std::system(command.c_str());
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadBytes("run.out");
  r.errors = ReadBytes("run.err");
  fs::remove("run.out");
  fs::remove("run.err");
  return r;
}

// The sample cards, the first one in list mode 1 (to the printer).
void CopyCards() {
  CopyTestData("cards/TOMOSU.TBL");
  CopyTestData("cards/TOMOSU.FMR");
  CopyTestData("cards/CTBL1.DAT");
  CopyTestData("cards/ZAIKO/STOCK-2026.DAT", "ZAIKO/STOCK-2026.DAT");
  std::string table = ReadBytes("TOMOSU.TBL");
  const std::string modeLines = " 2 \r\n 4 \r\n 0 \r\n";
  ASSERT_NE(table.find(modeLines), std::string::npos);
  table.replace(table.find(modeLines), modeLines.size(), " 2 \r\n 1 \r\n 0 \r\n");
  WriteBytes("TOMOSU.TBL", table);
}

// A workbook export and a PDF printout by the program at `program`; both must work.
void ExpectWorkbookAndPrintout(const std::string& program) {
  Outcome r = Shell("'" + program + "' --export 在庫 在庫.xlsx");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(ReadBytes("在庫.xlsx").substr(0, 2), "PK");
  r = Shell("TOMOSU_PRINTER=out.pdf '" + program + "' --print 蔵書");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(ReadBytes("out.pdf").substr(0, 5), "%PDF-");
}

TEST(Modules, TheProgramsStartWithoutThePdfAndWorkbookLibraries) {
  TempDir dir;
  for (const char* program : {"tomosu", "tomosovl"}) {
    // Every library the loader maps at the start, as it lists them before running anything.
    const Outcome r = Shell("LD_TRACE_LOADED_OBJECTS=1 '" + std::string(TOMOSU_BIN_DIR) + "/" + program + "'");
    ASSERT_EQ(r.status, 0) << r.errors;
    ASSERT_NE(r.out.find("libc.so"), std::string::npos) << r.out;
    for (const char* library : {"libpango", "libcairo", "libfontconfig", "libglib", "libxlsxwriter", "libminizip", "libexpat"})
      EXPECT_EQ(r.out.find(library), std::string::npos) << program << " maps " << library << ":\n" << r.out;
  }
}

// A program without its modules (copied away from them, as a broken installation would
// be): the workbook is a feature it lacks and the PDF printer does not answer; nothing is
// written, and modules lying in the current directory are not taken for its own.
TEST(Modules, WithoutTheModulesAWorkbookAndAPdfFailAndWriteNothing) {
  TempDir dir;
  CopyCards();
  fs::create_directory("alone");
  fs::copy_file(std::string(TOMOSU_BIN_DIR) + "/tomosu", "alone/tomosu");
  for (const char* module : {"tomosu-pdf.so", "tomosu-xlsx.so"})
    fs::copy_file(std::string(TOMOSU_BIN_DIR) + "/" + module, module);
  const std::string program = (fs::current_path() / "alone/tomosu").string();
  WriteBytes("OLD.xlsx", "the old workbook");
  Outcome r = Shell("'" + program + "' --export 在庫 OLD.xlsx");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errors,
            "tomosu: OLD.xlsx: feature not supported\n"
            "tomosu: cannot load the workbook module tomosu-xlsx.so: not found\n");
  EXPECT_EQ(ReadBytes("OLD.xlsx"), "the old workbook");
  // Nor can it read one: the card stays as it was.
  r = Shell("'" + std::string(TOMOSU_BIN_DIR) + "/tomosu' --export 在庫 NEW.xlsx");
  ASSERT_EQ(r.status, 0) << r.errors;
  const std::string stock = ReadBytes("ZAIKO/STOCK-2026.DAT");
  r = Shell("'" + program + "' --import 在庫 NEW.xlsx --replace");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errors, "tomosu: NEW.xlsx: feature not supported\n");
  EXPECT_EQ(ReadBytes("ZAIKO/STOCK-2026.DAT"), stock);
  r = Shell("TOMOSU_PRINTER=out.pdf '" + program + "' --print 蔵書");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errors,
            "tomosu: out.pdf: the printer does not answer (error 24)\n"
            "tomosu: cannot load the PDF printer module tomosu-pdf.so: not found\n");
  EXPECT_FALSE(fs::exists("out.pdf"));
  // The CSV export and the printer's bytes need no module.
  r = Shell("'" + program + "' --export 在庫 OUT.CSV && TOMOSU_PRINTER=out.prn '" + program + "' --print 蔵書");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_TRUE(fs::exists("OUT.CSV"));
  EXPECT_TRUE(fs::exists("out.prn"));
}

// A module cut short (a copy that did not finish, a full disk) would end the program with a
// bus error once the loader mapped it: it is refused before, and named in the message.
TEST(Modules, AModuleCutShortIsRefusedAndNamed) {
  TempDir dir;
  CopyCards();
  fs::create_directory("alone");
  fs::copy_file(std::string(TOMOSU_BIN_DIR) + "/tomosu", "alone/tomosu");
  // Cut at 8 KiB, inside the segments the loader maps (their headers still say where).
  for (const char* module : {"tomosu-pdf.so", "tomosu-xlsx.so"})
    WriteBytes(std::string("alone/") + module, ReadBytes(std::string(TOMOSU_BIN_DIR) + "/" + module).substr(0, 8192));
  const std::string alone = (fs::current_path() / "alone").string();
  Outcome r = Shell("'" + alone + "/tomosu' --export 在庫 OUT.xlsx");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errors,
            "tomosu: OUT.xlsx: feature not supported\n"
            "tomosu: cannot load the workbook module " + alone + "/tomosu-xlsx.so: the file is cut short\n");
  const std::string pdfNote = "tomosu: cannot load the PDF printer module " + alone + "/tomosu-pdf.so: the file is cut short\n";
  r = Shell("TOMOSU_PRINTER=out.pdf '" + alone + "/tomosu' --print 蔵書");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errors, "tomosu: out.pdf: the printer does not answer (error 24)\n" + pdfNote);
  // On the screens: the printer's error, and once it is answered the module's name.
  WriteBytes("keys.txt", "1{RET}{F6}1{RET}{RET}");
  r = Shell("TOMOSU_PRINTER=out.pdf '" + alone + "/tomosu' --keys keys.txt --headless");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("PRINT.SYS"), std::string::npos) << r.out;
  EXPECT_EQ(r.errors, pdfNote);
  EXPECT_FALSE(fs::exists("out.pdf"));
  EXPECT_FALSE(fs::exists("OUT.xlsx"));
}

TEST(Modules, TheProgramsOfABuildAndOfAnInstallationFindTheirModules) {
  TempDir dir;
  CopyCards();
  ExpectWorkbookAndPrintout(std::string(TOMOSU_BIN_DIR) + "/tomosu");
  fs::remove("在庫.xlsx");
  fs::remove("out.pdf");
  const std::string prefix = (fs::current_path() / "installed").string();
  const Outcome r = Shell("cmake --install '" + std::string(TOMOSU_BIN_DIR) + "/..' --prefix '" + prefix + "'");
  ASSERT_EQ(r.status, 0) << r.out << r.errors;
  ExpectWorkbookAndPrintout(prefix + "/bin/tomosu");
}

}  // namespace
