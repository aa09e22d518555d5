// PNG pictures.
#include "tarvo/scout/formats/readers.h"

namespace tarvo::scout {

// No reader yet: named by its signature alone.
Outcome parse_png(Slices&, Tip& tip) {
  tip.format = "png";
  tip.kind = "image";
  return Outcome::signature_only();
}

}  // namespace tarvo::scout
