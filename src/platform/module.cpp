#include "platform/module.h"

#include <dlfcn.h>
#include <elf.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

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

namespace {

bool Within(uint64_t offset, uint64_t bytes, uint64_t size) { return offset <= size && bytes <= size - offset; }

// Why the file cannot be a whole shared object of this machine ("" when it can be). The
// loader maps a module's segments as the file's headers place them: a file cut short (a
// copy that did not finish, a full disk) would end the program with a bus error at the
// first touch of a page past its end, so every segment must lie inside the file.
std::string DamageOf(const std::string& path) {
  // The path is the operating system's own (not a name of the system's files): opened as it is.
  const int fd = OpenAtRetrying(AT_FDCWD, path.c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) return "the file cannot be read";
  auto read = [fd](uint64_t at, void* into, size_t n) {
    ssize_t got;
    do {
      got = FileOs().pread(fd, into, n, static_cast<off_t>(at));
    } while (got < 0 && errno == EINTR);
    return got == static_cast<ssize_t>(n);
  };
  std::string damage;
  struct stat st;
  Elf64_Ehdr header;
  if (FileOs().fstat(fd, &st) != 0 || !read(0, &header, sizeof header) ||
      std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_phentsize != sizeof(Elf64_Phdr))
    damage = "not a shared object of this machine";
  const auto size = static_cast<uint64_t>(st.st_size);
  if (damage.empty() && (!Within(header.e_phoff, uint64_t{header.e_phnum} * sizeof(Elf64_Phdr), size) ||
                         !Within(header.e_shoff, uint64_t{header.e_shnum} * header.e_shentsize, size)))
    damage = "the file is cut short";
  for (int i = 0; damage.empty() && i < header.e_phnum; ++i) {
    Elf64_Phdr segment;
    if (!read(header.e_phoff + i * sizeof segment, &segment, sizeof segment)) damage = "the file cannot be read";
    else if (segment.p_type == PT_LOAD && !Within(segment.p_offset, segment.p_filesz, size)) damage = "the file is cut short";
  }
  FileOs().close(fd);
  return damage;
}

}  // namespace

const void* LoadModule(Module& m, const char* name, const char* what, const char* entry, int version) {
  if (m.entry) return m.entry;
  const std::string cannot = std::string("cannot load the ") + what + " ";
  const std::string dir = ProgramDirectory();
  if (dir.empty()) {
    m.error = cannot + name + ": the program's own folder is not known";
    return nullptr;
  }
  m.error = cannot + name + ": not found";
  for (const std::string& path : {dir + "/" + name, dir + "/../" TOMOSU_MODULE_SUBDIR "/" + name}) {
    struct stat st;
    if (FileOs().fstatat(AT_FDCWD, path.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
    if (const std::string damage = DamageOf(path); !damage.empty()) {
      m.error = cannot + path + ": " + damage;
      return nullptr;
    }
    // Never unloaded again: the libraries a module brings (glib's type system above all)
    // cannot be taken out of a running process safely, and a second load costs nothing.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
      const char* why = dlerror();
      m.error = cannot + path + ": " + (why ? why : "the loader refuses it");
      return nullptr;
    }
    using EntryFunction = const void* (*)();
    auto get = reinterpret_cast<EntryFunction>(dlsym(handle, entry));
    const void* table = get ? get() : nullptr;
    // A module of another build would call this program's functions with other arguments.
    if (!table || *static_cast<const int*>(table) != version) {
      m.error = cannot + path + (table ? ": of another version" : ": it has no " + std::string(entry));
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
