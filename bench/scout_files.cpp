// Scouts every file named in a list (one path a line) in one process, the
// way the inventory does, and reports on standard error how many bytes the
// scout read: the most for one file and the total.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "tarvo/scout/scout_file.h"

namespace {

// Counts what the scout takes from the file.
class CountingSource : public tarvo::scout::DescriptorSource {
 public:
  using DescriptorSource::DescriptorSource;
  std::uint64_t bytes = 0;
  plim::Result<std::size_t> read(std::uint8_t* into, std::size_t n) override {
    auto got = DescriptorSource::read(into, n);
    if (got) bytes += *got;
    return got;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: scout_files LIST\n");
    return 2;
  }
  std::ifstream list(argv[1]);
  std::string path;
  std::uint64_t files = 0, total = 0, most = 0, recognised = 0;
  while (std::getline(list, path)) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
      std::perror(path.c_str());
      return 1;
    }
    struct stat attributes {};
    ::fstat(fd, &attributes);
    CountingSource source(fd);
    auto tip = tarvo::scout::scout_source(source, static_cast<std::uint64_t>(attributes.st_size));
    ::close(fd);
    if (!tip) {
      std::fprintf(stderr, "%s: %s\n", path.c_str(), tip.error().c_str());
      return 1;
    }
    std::printf("%.*s\n", static_cast<int>(tip->format.size()), tip->format.data());
    ++files;
    if (!tip->format.empty()) ++recognised;
    total += source.bytes;
    if (source.bytes > most) most = source.bytes;
  }
  std::fprintf(stderr, "files %llu recognised %llu bytes %llu most %llu\n", static_cast<unsigned long long>(files),
               static_cast<unsigned long long>(recognised), static_cast<unsigned long long>(total),
               static_cast<unsigned long long>(most));
  return 0;
}
