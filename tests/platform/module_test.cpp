// The loader of the modules, on the PDF renderer the build puts beside this test program.
#include "platform/module.h"

#include <gtest/gtest.h>

#include "platform/pdf_module.h"

namespace {

TEST(LoadModule, LoadsOnceAndRefusesWhatIsNotThisBuildsModule) {
  struct Case {
    const char* file;
    const char* entry;
    int version;
    const char* why;  // part of the error
  } refused[] = {
      {"tomosu-none.so", kPdfModuleEntry, kPdfModuleVersion, "the PDF printer module tomosu-none.so: not found"},
      {kPdfModuleFile, "tomosu_no_such_entry", kPdfModuleVersion, "it has no tomosu_no_such_entry"},
      {kPdfModuleFile, kPdfModuleEntry, kPdfModuleVersion + 1, "of another version"},
  };
  for (const Case& c : refused) {
    Module m;
    EXPECT_EQ(LoadModule(m, c.file, kPdfModuleWhat, c.entry, c.version), nullptr) << c.file;
    EXPECT_NE(m.error.find(c.why), std::string::npos) << m.error;
    EXPECT_EQ(m.handle, nullptr);
  }
  Module m;
  const void* table = LoadModule(m, kPdfModuleFile, kPdfModuleWhat, kPdfModuleEntry, kPdfModuleVersion);
  ASSERT_NE(table, nullptr) << m.error;
  EXPECT_EQ(static_cast<const PdfModule*>(table)->version, kPdfModuleVersion);
  EXPECT_EQ(LoadModule(m, kPdfModuleFile, kPdfModuleWhat, kPdfModuleEntry, kPdfModuleVersion), table);
  // Handed on, the module stays loaded with its new holder.
  Module moved = std::move(m);
  EXPECT_EQ(moved.entry, table);
  EXPECT_EQ(m.handle, nullptr);
}

}  // namespace
