// GIF pictures: the logical screen, then the blocks before the first image,
// where a NETSCAPE2.0 application extension marks an animation.
#include "tarvo/scout/formats/readers.h"

using namespace std::string_view_literals;

namespace tarvo::scout {
namespace {

constexpr std::uint32_t most_extensions = 256;
constexpr std::uint32_t most_sub_blocks = 256;

}  // namespace

Outcome parse_gif(Slices& s, Tip& tip) {
  tip.format = "gif";
  tip.kind = "image";
  const auto width = read_u16le(s, 6);
  if (!width) return width.error();
  const auto height = read_u16le(s, 8);
  if (!height) return height.error();
  if (*width == 0 || *height == 0) return Outcome::malformed("a zero size in the screen descriptor");
  tip.raster = {*width, *height};

  const auto flags = read_u8(s, 10);
  if (!flags) return flags.error();
  // A global colour table of 2^(n+1) entries of 3 bytes follows the screen.
  std::uint64_t p = 13;
  if (*flags & 0x80) p += std::uint64_t{6} << (*flags & 7);

  std::uint32_t extensions = 0;
  for (;;) {
    const auto block = read_u8(s, p);
    if (!block) return block.error();
    if (*block == 0x2C || *block == 0x3B) return Outcome::parsed();
    if (*block != 0x21) return Outcome::malformed("a block the format does not define");

    const auto label_at = offset_sum(p, 1), data = offset_sum(p, 2);
    if (!label_at || !data) return Outcome::overflow();
    const auto label = read_u8(s, *label_at);
    if (!label) return label.error();
    if (*label == 0xFF && matches_at(s, *data, "\x0BNETSCAPE2.0"sv)) tip.animated = true;

    // Its data sub-blocks, up to the empty one; a run of 256 without an end
    // simply hands the next byte to the block walk.
    std::uint64_t q = *data;
    bool ended = false;
    for (std::uint32_t sub_blocks = 0; sub_blocks < most_sub_blocks; ++sub_blocks) {
      const auto length = read_u8(s, q);
      if (!length) return length.error();
      const auto after = offset_sum(q, 1ull + *length);
      if (!after) return Outcome::overflow();
      if (*length == 0) {
        p = *after;
        ended = true;
        break;
      }
      q = *after;
    }
    if (!ended) p = q;
    if (++extensions == most_extensions) return Outcome::limit("more extension blocks than any picture has");
  }
}

}  // namespace tarvo::scout
