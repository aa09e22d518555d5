// Reads one file whole and prints its digest in base16, the way the
// inventory's whole-file hashers are fed: plain reads of a fixed buffer.
// Usage: digest_file sha1|sha256|blake3 FILE

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

#include "plim/digests.h"
#include "plim/os_error.h"

namespace {

constexpr std::size_t buffer_size = 1 << 20;

template <class Hasher>
bool feed(int fd, Hasher& hasher) {
  plim::Bytes buffer(buffer_size);
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      std::fprintf(stderr, "digest_file: %s\n", plim::last_os_error_text().c_str());
      return false;
    }
    if (got == 0) return true;
    hasher.update(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(got)));
  }
}

template <class Hasher, class Finish>
int run(int fd, Hasher hasher, Finish finish) {
  if (!feed(fd, hasher)) return 1;
  std::printf("%s\n", plim::data_base16(finish(std::move(hasher))).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: digest_file sha1|sha256|blake3 FILE\n");
    return 2;
  }
  const int fd = ::open(argv[2], O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::fprintf(stderr, "digest_file: %s: %s\n", argv[2], plim::last_os_error_text().c_str());
    return 1;
  }
  const std::string_view algorithm = argv[1];
  if (algorithm == "sha1") return run(fd, plim::sha1_new(), plim::sha1_finish);
  if (algorithm == "sha256") return run(fd, plim::sha256_new(), plim::sha256_finish);
  if (algorithm == "blake3") return run(fd, plim::blake3_new(), plim::blake3_finish);
  std::fprintf(stderr, "digest_file: no digest named %s\n", argv[1]);
  return 2;
}
