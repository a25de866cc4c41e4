// The limit for a search through a file: read() into a buffer and memmem() over it, counting
// the places of a text, as any program that has the bytes at hand could do.
//
//   memmem_loop TEXT FILE          prints the count
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3 || argv[1][0] == '\0') {
    std::fprintf(stderr, "usage: memmem_loop TEXT FILE\n");
    return 2;
  }
  const char* text = argv[1];
  const size_t m = std::strlen(text);
  const int fd = open(argv[2], O_RDONLY);
  if (fd < 0) {
    std::perror(argv[2]);
    return 1;
  }
  // The same window as the scan reads at once; the last m - 1 bytes stay for a text that
  // runs across two reads.
  constexpr size_t kBuffer = 1 << 20;
  std::vector<char> buffer(kBuffer + m);
  size_t kept = 0;
  long long count = 0;
  for (;;) {
    const ssize_t got = read(fd, buffer.data() + kept, kBuffer);
    if (got < 0) {
      std::perror("read");
      return 1;
    }
    if (got == 0) break;
    const size_t n = kept + static_cast<size_t>(got);
    const char* p = buffer.data();
    const char* end = p + n;
    while ((p = static_cast<const char*>(memmem(p, static_cast<size_t>(end - p), text, m))) != nullptr) {
      ++count;
      ++p;
    }
    kept = n < m - 1 ? n : m - 1;
    std::memmove(buffer.data(), end - kept, kept);
  }
  close(fd);
  std::printf("%lld\n", count);
  return 0;
}
