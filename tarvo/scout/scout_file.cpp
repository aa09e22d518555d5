#include "tarvo/scout/scout_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <memory>

#include "plim/os_error.h"
#include "plim/unique_fd.h"
#include "tarvo/scout/recogniser.h"

namespace tarvo::scout {
namespace {

struct Buffer {
  std::unique_ptr<std::uint8_t[]> bytes{new std::uint8_t[window_size]()};
  std::size_t length = 0;
};

// Reads until the end of the file or a full buffer; short reads are no failure.
plim::Result<void> fill(ByteSource& source, Buffer& buffer) {
  while (buffer.length < window_size) {
    auto got = source.read(buffer.bytes.get() + buffer.length, window_size - buffer.length);
    if (!got) return plim::failure(std::move(got.error()));
    if (*got == 0) break;
    buffer.length += *got;
  }
  return {};
}

}  // namespace

plim::Result<std::size_t> DescriptorSource::read(std::uint8_t* into, std::size_t n) {
  for (;;) {
    const ssize_t got = ::read(fd_, into, n);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return plim::failure(plim::last_os_error_text());
  }
}

plim::Result<void> DescriptorSource::seek(std::uint64_t offset) {
  // The recogniser asks only for offsets below the size, which fit in off_t.
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    return plim::failure(plim::os_error_text(EINVAL));
  }
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0)
    return plim::failure(plim::last_os_error_text());
  return {};
}

plim::Result<Tip> scout_source(ByteSource& source, std::uint64_t size) {
  Buffer tip;
  if (auto read = fill(source, tip); !read) return plim::failure(std::move(read.error()));
  const Bytes tip_bytes(tip.bytes.get(), tip.length);
  Scouted first = scout_slices(tip_bytes, std::nullopt, size);
  if (!first.wanted_offset) return first.tip;

  Buffer window;
  if (auto moved = source.seek(*first.wanted_offset); !moved) return plim::failure(std::move(moved.error()));
  if (auto read = fill(source, window); !read) return plim::failure(std::move(read.error()));
  // A wanted offset in this answer is ignored: there is never a third window.
  return scout_slices(tip_bytes, Window{*first.wanted_offset, Bytes(window.bytes.get(), window.length)}, size)
      .tip;
}

plim::Result<Tip> scout_file(int fd, std::uint64_t size) {
  DescriptorSource source(fd);
  return scout_source(source, size);
}

plim::Result<Tip> scout_path(const std::string& path) {
  auto fails = [&](int error) { return plim::failure("scout: " + path + ": " + plim::os_error_text(error)); };
  auto not_regular = [&] { return plim::failure("scout: not a regular file: " + path); };
  // A NUL would cut the path short and name another file.
  if (path.find('\0') != std::string::npos) return fails(EINVAL);

  struct stat attributes {};
  if (::stat(path.c_str(), &attributes) != 0) return fails(errno);
  // FIFOs, sockets and devices too: a FIFO would hold the thread for ever.
  if (!S_ISREG(attributes.st_mode)) return not_regular();

  // Non-blocking, so that a FIFO put in the file's place since the stat
  // cannot hold the open; the descriptor is checked again below.
  plim::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (file.get() < 0) return fails(errno);
  struct stat opened {};
  if (::fstat(file.get(), &opened) != 0) return fails(errno);
  if (!S_ISREG(opened.st_mode)) return not_regular();

  auto tip = scout_file(file.get(), static_cast<std::uint64_t>(attributes.st_size));
  if (!tip) return plim::failure("scout: " + path + ": " + tip.error());
  return tip;
}

}  // namespace tarvo::scout
