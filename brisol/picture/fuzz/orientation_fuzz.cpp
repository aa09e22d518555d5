// The orientation readers on any bytes: they answer 1 to 8, reading only
// what the bytes hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "brisol/picture/byte_source.h"
#include "brisol/picture/orientation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  brisol::MemoryBytes bytes(std::span<const std::uint8_t>(data, size));
  for (int orientation : {brisol::jpeg_orientation(bytes), brisol::tiff_orientation(bytes)}) {
    if (orientation < 1 || orientation > 8) std::abort();
  }
  return 0;
}
