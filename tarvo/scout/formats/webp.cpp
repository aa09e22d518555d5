// WebP pictures: the first chunk of the RIFF form, in its extended (VP8X),
// lossy (VP8) or lossless (VP8L) shape.
#include <algorithm>

#include "tarvo/scout/formats/readers.h"

namespace tarvo::scout {
namespace {

// The four-iterator form compares lengths too, so a view of another length is simply unequal.
bool same(Bytes held, std::string_view pattern) {
  const Bytes p = as_bytes(pattern);
  return std::equal(held.begin(), held.end(), p.begin(), p.end());
}

}  // namespace

Outcome parse_webp(Slices& s, Tip& tip) {
  tip.format = "webp";
  tip.kind = "image";
  constexpr std::string_view unknown_chunk = "a first chunk the format does not define";
  // The chunk's name is taken in two parts: three letters shared by the defined shapes, then the
  // byte at 15 that picks the case. Its payload starts at 20, after a four-byte size.
  const auto vp8 = view_at(s, 12, 3);
  if (!vp8) return vp8.error();
  if (!same(*vp8, "VP8")) return Outcome::malformed(unknown_chunk);
  const auto shape = read_u8(s, 15);
  if (!shape) return shape.error();

  std::uint32_t width = 0, height = 0;
  switch (*shape) {
    case 'X': {
      const auto flags = read_u8(s, 20);
      if (!flags) return flags.error();
      tip.animated = (*flags & 0x02) != 0;
      const auto w = read_u24le(s, 24);
      if (!w) return w.error();
      const auto h = read_u24le(s, 27);
      if (!h) return h.error();
      // Stored less one: 1919 means 1920, and zero means one pixel.
      width = *w + 1;
      height = *h + 1;
      break;
    }
    case ' ': {
      // A three-byte frame tag at 20 comes before the start code.
      const auto code = view_at(s, 23, 3);
      if (!code) return code.error();
      if (!same(*code, "\x9D\x01\x2A")) {
        return Outcome::malformed("no start code in the lossy bitstream");
      }
      const auto w = read_u16le(s, 26);
      if (!w) return w.error();
      const auto h = read_u16le(s, 28);
      if (!h) return h.error();
      // The top two bits are a scaling hint, not part of the size.
      width = *w & 0x3FFFu;
      height = *h & 0x3FFFu;
      break;
    }
    case 'L': {
      const auto signature = read_u8(s, 20);
      if (!signature) return signature.error();
      if (*signature != 0x2F) return Outcome::malformed("no signature in the lossless bitstream");
      const auto v = read_u32le(s, 21);
      if (!v) return v.error();
      // Two 14-bit fields, each stored less one: 802915 is 49 x 16384 + 99, so 100 by 50.
      width = (*v & 0x3FFFu) + 1;
      height = ((*v >> 14) & 0x3FFFu) + 1;
      break;
    }
    default:
      return Outcome::malformed(unknown_chunk);
  }
  // Only the lossy shape can arrive here with a zero; the others add one.
  if (width == 0 || height == 0) return Outcome::malformed("a zero size");
  tip.raster = {width, height};
  return Outcome::parsed();
}

}  // namespace tarvo::scout
