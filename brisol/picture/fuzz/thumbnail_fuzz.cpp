// The whole decoder on any bytes held as a file: it answers a picture of the
// size asked for or a failure text, and its own readers (the bitmap rows,
// the rows kept from a JPEG the library gave up on) stay inside what they
// were given.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "brisol/picture/thumbnail.h"

// GCC traces comparisons of floating-point numbers too (the fits'), which
// clang's fuzzing engine has no hooks for: they guide nothing here.
extern "C" void __sanitizer_cov_trace_cmpf(float, float) {}
extern "C" void __sanitizer_cov_trace_cmpd(double, double) {}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = ::memfd_create("picture", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  for (std::size_t at = 0; at < size;) {
    const ssize_t wrote = ::write(fd, data + at, size - at);
    if (wrote <= 0) std::abort();
    at += static_cast<std::size_t>(wrote);
  }
  // Small targets and a small machine keep each run short: the shrinking
  // decode, and the memory guard in front of large pictures.
  brisol::PictureSize asked;
  const brisol::SizeChooser choose = [&asked](brisol::PictureSize upright) {
    auto fitted = brisol::render_size(upright, {"SquareFit", 48, 1920, 1080, 1});
    if (fitted) asked = *fitted;
    return fitted;
  };
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  auto got = brisol::thumbnail(path, choose, 64ull << 20);
  if (got) {
    const std::uint32_t width = std::clamp<std::uint32_t>(asked.width, 1, got->natural_width);
    const std::uint32_t height = std::clamp<std::uint32_t>(asked.height, 1, got->natural_height);
    if (got->width != width || got->height != height) std::abort();
    if (got->storage.size() != brisol::thumbnail_header_size + std::size_t{width} * height * 4) std::abort();
  } else if (!got.error().starts_with("thumbnail: ") && !got.error().starts_with("fit: ")) {
    std::abort();
  }
  ::close(fd);
  return 0;
}
