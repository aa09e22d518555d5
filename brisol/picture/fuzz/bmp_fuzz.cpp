// The bitmap reader on any bytes: it must answer a layout or a failure, and
// pixels or a failure, without reading past what it holds.
#include <cstddef>
#include <cstdint>

#include "brisol/picture/bmp.h"
#include "brisol/picture/byte_source.h"
#include "brisol/picture/picture_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  brisol::MemoryBytes bytes(std::span<const std::uint8_t>(data, size));
  (void)brisol::picture_format(std::span<const std::uint8_t>(data, size));
  auto layout = brisol::bmp_layout(bytes);
  if (!layout) return 0;
  // The decoder's memory guard stands in front of the pixels; hold them small here.
  if (std::uint64_t{layout->width} * layout->height > (1u << 16)) return 0;
  std::vector<std::uint8_t> pixels;
  (void)brisol::bmp_pixels(bytes, *layout, pixels);
  return 0;
}
