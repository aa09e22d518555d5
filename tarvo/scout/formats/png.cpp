// PNG pictures: the header chunk, then the chunks before the picture's data
// for animation control and the eXIf block.
#include <algorithm>
#include <limits>

#include "tarvo/scout/formats/readers.h"
#include "tarvo/scout/formats/tiff_structure.h"

namespace tarvo::scout {
namespace {

constexpr std::uint32_t most_chunks = 256;

bool is_type(Bytes type, std::string_view name) {
  const Bytes n = as_bytes(name);
  return std::equal(type.begin(), type.end(), n.begin(), n.end());
}

// PNG sizes are 31-bit: a width or height with the top bit set is no size.
bool in_range(std::uint32_t n) {
  return n >= 1 && n <= std::uint32_t{std::numeric_limits<std::int32_t>::max()};
}

}  // namespace

Outcome parse_png(Slices& s, Tip& tip) {
  tip.format = "png";
  tip.kind = "image";
  const auto first_type = view_at(s, 12, 4);
  if (!first_type) return first_type.error();
  if (!is_type(*first_type, "IHDR")) return Outcome::malformed("no header chunk first");
  const auto width = read_u32be(s, 16);
  if (!width) return width.error();
  const auto height = read_u32be(s, 20);
  if (!height) return height.error();
  if (!in_range(*width) || !in_range(*height)) return Outcome::malformed("a size outside the format's range");
  tip.raster = {*width, *height};

  // An eXIf Orientation never turns a PNG: only its dates and place are taken.
  TiffFacts facts = make_tiff_facts();
  std::uint64_t p = 33;
  for (std::uint32_t chunks = 0;; ++chunks) {
    if (chunks == most_chunks) return Outcome::limit("more chunks before the picture than any file has");
    const auto length = read_u32be(s, p);
    if (!length) return length.error();
    const auto type_at = offset_sum(p, 4);
    if (!type_at) return Outcome::overflow();
    const auto type = view_at(s, *type_at, 4);
    if (!type) return type.error();
    if (is_type(*type, "IDAT") || is_type(*type, "IEND")) return Outcome::parsed();
    if (is_type(*type, "acTL")) tip.animated = true;
    if (is_type(*type, "eXIf")) {
      const auto data = offset_sum(p, 8);
      if (!data) return Outcome::overflow();
      const auto data_end = offset_sum(*data, *length);
      if (!data_end) return Outcome::overflow();
      facts.dates = {};
      facts.place = {};
      const Outcome exif = parse_tiff(s, *data, *data_end, facts);
      tip.dates = facts.dates;
      tip.place = facts.place;
      if (exif.kind == OutcomeKind::NotInSlices) return exif;
    }
    const auto next = offset_sum(p, 12ull + *length);
    if (!next) return Outcome::overflow();
    p = *next;
  }
}

}  // namespace tarvo::scout
