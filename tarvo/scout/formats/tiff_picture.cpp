// TIFF files: the header, where the first directory lies, and what that
// directory says of the first image.
#include <algorithm>
#include <limits>

#include "tarvo/scout/formats/readers.h"
#include "tarvo/scout/formats/tiff_structure.h"

namespace tarvo::scout {

Outcome parse_tiff_picture(Slices& s, Tip& tip) {
  tip.format = "tiff";
  tip.kind = "image";
  // A camera's raw file puts "CR" after the header; its first image is a
  // small preview, not the picture.
  if (matches_at(s, 8, "CR")) return Outcome::limit("a camera's raw file, whose first image is a preview");

  const auto order_byte = read_u8(s, 0);
  if (!order_byte) return order_byte.error();
  const ByteOrder order = *order_byte == 'I' ? ByteOrder::Little : ByteOrder::Big;
  const auto first = read_uint(s, 4, 4, order);
  if (!first) return first.error();
  // Writers often put the first directory after the picture's data, at the
  // end of the file: the second window then begins there.
  if (*first < s.tip.size()) {
    s.depth = std::max(s.depth, *first + 1);
  } else if (*first < s.window_offset || *first - s.window_offset >= s.window.size()) {
    return Outcome::not_in_slices(*first, "first directory past the tip");
  }

  TiffFacts facts = make_tiff_facts();
  const Outcome answer = parse_tiff(s, 0, std::numeric_limits<std::uint64_t>::max(), facts);
  tip.dates = facts.dates;
  tip.place = facts.place;
  if (facts.reduced || facts.dng) return Outcome::limit("a first image that is a reduced-size copy");
  if (facts.width == 0 || facts.height == 0) {
    return answer.kind == OutcomeKind::Parsed ? Outcome::malformed("no size in the first directory") : answer;
  }
  tip.raster = {facts.width, facts.height};
  tip.orientation = facts.orientation;
  return answer;
}

}  // namespace tarvo::scout
