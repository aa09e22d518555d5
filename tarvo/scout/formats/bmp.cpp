// BMP pictures: the size in the file header and the picture's header.
#include "tarvo/scout/formats/readers.h"

namespace tarvo::scout {
namespace {

// The magnitude of a signed 32-bit number (a negative height is a top-down
// picture); -2^31 gives 2^31.
std::uint32_t magnitude(std::uint32_t bits) { return (bits & 0x80000000u) ? ~bits + 1u : bits; }

}  // namespace

Outcome parse_bmp(Slices& s, Tip& tip) {
  tip.format = "bmp";
  tip.kind = "image";
  const auto stored_size = read_u32le(s, 2);
  if (!stored_size) return stored_size.error();
  if (s.size < *stored_size) tip.chopped = true;

  const auto header_size = read_u32le(s, 14);
  if (!header_size) return header_size.error();
  std::uint32_t width = 0, height = 0;
  if (*header_size == 12) {
    // The oldest header: unsigned 16-bit sizes.
    const auto w = read_u16le(s, 18);
    if (!w) return w.error();
    const auto h = read_u16le(s, 20);
    if (!h) return h.error();
    width = *w;
    height = *h;
  } else {
    const auto w = read_u32le(s, 18);
    if (!w) return w.error();
    const auto h = read_u32le(s, 22);
    if (!h) return h.error();
    width = magnitude(*w);
    height = magnitude(*h);
  }
  if (width == 0 || height == 0) return Outcome::malformed("a zero size in the header");
  tip.raster = {width, height};
  return Outcome::parsed();
}

}  // namespace tarvo::scout
