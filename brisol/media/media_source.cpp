#include "brisol/media/media_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "plim/unique_fd.h"
#include "tarvo/listing/path_kind.h"
#include "tarvo/scout/formats/sound_frames.h"

namespace brisol {
namespace {

std::unexpected<std::string> special_file(tarvo::PathKind kind) {
  const std::string_view name = tarvo::special_file_name(kind);
  if (name.empty()) return plim::failure("media: not a regular file");
  return plim::failure("media: not a regular file but a " + std::string(name));
}

// The whole file when it is no longer than the run of frames looked for;
// empty otherwise, or when it cannot be read.
std::vector<std::uint8_t> short_file_bytes(const std::string& path) {
  // Checked on the name already; the open does not wait should it have
  // become a FIFO since, and what was opened is checked again.
  plim::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  struct stat st {};
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  if (st.st_size <= 0 || static_cast<std::uint64_t>(st.st_size) > tarvo::scout::window_size) return {};
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
  std::size_t held = 0;
  while (held < bytes.size()) {
    const ssize_t n = ::pread(fd.get(), bytes.data() + held, bytes.size() - held, static_cast<off_t>(held));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    held += static_cast<std::size_t>(n);
  }
  bytes.resize(held);
  return bytes;
}

}  // namespace

plim::Result<OptionPairs> source_options(const std::string& path) {
  const auto kind = tarvo::path_kind(path);
  if (!kind || *kind != tarvo::PathKind::Regular) {
    if (kind && tarvo::is_special_file(*kind)) return special_file(*kind);
    return OptionPairs{};
  }
  const std::vector<std::uint8_t> bytes = short_file_bytes(path);
  if (tarvo::scout::is_run_of_sound_frames(bytes)) return OptionPairs{{"demuxer-lavf-probescore", "1"}};
  return OptionPairs{};
}

}  // namespace brisol
