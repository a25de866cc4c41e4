#include "platform/module.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include "platform/file_calls.h"
#include "platform/programs.h"

Module::Module(Module&& other) noexcept
    : handle(std::exchange(other.handle, nullptr)),
      entry(std::exchange(other.entry, nullptr)),
      error(std::move(other.error)) {}

Module& Module::operator=(Module&& other) noexcept {
  if (this != &other) {
    if (handle) dlclose(handle);
    handle = std::exchange(other.handle, nullptr);
    entry = std::exchange(other.entry, nullptr);
    error = std::move(other.error);
  }
  return *this;
}

Module::~Module() {
  if (handle) dlclose(handle);
}

const void* LoadModule(Module& m, const char* name, const char* entry, int version) {
  if (m.entry) return m.entry;
  const std::string dir = ProgramDirectory();
  if (dir.empty()) {
    m.error = "the program's own folder is not known";
    return nullptr;
  }
  m.error = std::string(name) + " not found";
  for (const std::string& path : {dir + "/" + name, dir + "/../" TOMOSU_MODULE_SUBDIR "/" + name}) {
    struct stat st;
    if (FileOs().fstatat(AT_FDCWD, path.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
    // Never unloaded again: the libraries a module brings (glib's type system above all)
    // cannot be taken out of a running process safely, and a second load costs nothing.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
      const char* why = dlerror();
      m.error = why ? why : path + " cannot be loaded";
      return nullptr;
    }
    using EntryFunction = const void* (*)();
    auto get = reinterpret_cast<EntryFunction>(dlsym(handle, entry));
    const void* table = get ? get() : nullptr;
    // A module of another build would call this program's functions with other arguments.
    if (!table || *static_cast<const int*>(table) != version) {
      m.error = path + (table ? " is of another version" : " has no " + std::string(entry));
      dlclose(handle);
      return nullptr;
    }
    if (m.handle) dlclose(m.handle);
    m.handle = handle;
    m.entry = table;
    m.error.clear();
    return table;
  }
  return nullptr;
}
