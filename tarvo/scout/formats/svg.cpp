// SVG documents, recognised in a tip that reads as text.
#include "tarvo/scout/formats/readers.h"

namespace tarvo::scout {

// No test yet: no text is taken for SVG.
bool is_svg(Slices&, const Tip&) { return false; }

Outcome parse_svg(Slices&, Tip& tip) {
  tip.format = "svg";
  tip.kind = "image";
  return Outcome::parsed();
}

}  // namespace tarvo::scout
