// The JPEG row reader on any bytes held as a file, at every shrink: it
// answers rows of the size it states or a failure, reading only what the
// file holds.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "brisol/picture/jpeg_rows.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int shrink = 1 << (data[0] % 4);  // the first byte chooses 1, 2, 4 or 8
  const int fd = ::memfd_create("jpeg", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  for (std::size_t at = 1; at < size;) {
    const ssize_t wrote = ::write(fd, data + at, size - at);
    if (wrote <= 0) std::abort();
    at += static_cast<std::size_t>(wrote);
  }
  // A small bound keeps every run short: larger pictures fail before decoding.
  auto rows = brisol::jpeg_rows(fd, size - 1, shrink, 1u << 22);
  if (rows) {
    const std::size_t bands = static_cast<std::size_t>(rows->bands);
    if (rows->pixels.size() != std::size_t{rows->width} * rows->height * bands) std::abort();
    if (rows->decoded > rows->height || rows->width == 0 || rows->height == 0) std::abort();
  }
  ::close(fd);
  return 0;
}
