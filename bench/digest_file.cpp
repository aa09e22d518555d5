// Reads one file whole and prints its digest the way the inventory writes
// it ("sha1" in base16, "sha256" and "blake3" in base32), through the
// inventory's own whole-file reading: its 1 MiB buffer, read and digested in
// turn.
// Usage: digest_file sha1|sha256|blake3 FILE

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>
#include <vector>

#include "plim/os_error.h"
#include "plim/unique_fd.h"
#include "tarvo/inventory/file_entry.h"
#include "tarvo/inventory/whole_file_digests.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: digest_file sha1|sha256|blake3 FILE\n");
    return 2;
  }
  tarvo::inventory::Options options;
  const std::string_view algorithm = argv[1];
  if (algorithm == "sha1") {
    options.sha1 = true;
  } else if (algorithm == "sha256") {
    options.sha256 = true;
  } else if (algorithm == "blake3") {
    options.blake3 = true;
  } else {
    std::fprintf(stderr, "digest_file: no digest named %s\n", argv[1]);
    return 2;
  }
  const plim::UniqueFd fd(::open(argv[2], O_RDONLY | O_CLOEXEC));
  struct stat about {};
  if (!fd || ::fstat(fd.get(), &about) != 0) {
    std::fprintf(stderr, "digest_file: %s: %s\n", argv[2], plim::last_os_error_text().c_str());
    return 1;
  }
  tarvo::inventory::SharedProgress progress;
  std::vector<std::uint8_t> buffer(tarvo::inventory::read_buffer_size);
  auto hash = tarvo::inventory::whole_file_digests(fd.get(), static_cast<std::uint64_t>(about.st_size),
                                                   progress, options, buffer);
  if (!hash) {
    std::fprintf(stderr, "digest_file: %s: %s\n", argv[2], hash.error().c_str());
    return 1;
  }
  std::printf("%s\n", hash->at(std::string(algorithm)).get<std::string>().c_str());
  return 0;
}
