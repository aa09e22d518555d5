// Photoshop documents: the size in the file header.
#include "tarvo/scout/formats/readers.h"

namespace tarvo::scout {

Outcome parse_psd(Slices& s, Tip& tip) {
  tip.format = "psd";
  tip.kind = "image";
  const auto height = read_u32be(s, 14);
  if (!height) return height.error();
  const auto width = read_u32be(s, 18);
  if (!width) return width.error();
  if (*width == 0 || *height == 0) return Outcome::malformed("a zero size in the header");
  tip.raster = {*width, *height};
  return Outcome::parsed();
}

}  // namespace tarvo::scout
