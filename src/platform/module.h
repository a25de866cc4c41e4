// The parts of the programs that need large libraries (the PDF renderer, the workbook
// writer) are modules of their own, loaded when first used: a terminal card file starts
// without mapping any of them.
#pragma once
#include <string>
#include <utility>

struct Module {
  void* handle = nullptr;
  const void* entry = nullptr;  // what the module's entry function returned
  std::string error;            // why it could not be loaded, for a message

  Module() = default;
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;
  Module(Module&& other) noexcept;
  Module& operator=(Module&& other) noexcept;
  ~Module();
};

// The table of functions of the module file `name` (e.g. "tomosu-pdf.so"), found beside
// this program (a build) or in the modules folder of an installation, and got from its
// function `entry`; the table starts with its int version, which must be `version`. Loaded
// on the first call and kept while `m` lives; null when it cannot be loaded, and m.error
// then says so for a message, naming the module by `what` ("cannot load the PDF printer
// module tomosu-pdf.so: not found"). A file that is no whole shared object (cut short) is
// refused before the loader maps it. Never looked for in the current directory or in a
// folder an environment variable names: whatever lies there is not code of this program.
const void* LoadModule(Module& m, const char* name, const char* what, const char* entry, int version);
