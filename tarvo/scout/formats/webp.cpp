// WebP pictures (RIFF form WEBP).
#include "tarvo/scout/formats/readers.h"

namespace tarvo::scout {

// No reader yet: named by its signature alone.
Outcome parse_webp(Slices&, Tip& tip) {
  tip.format = "webp";
  tip.kind = "image";
  return Outcome::signature_only();
}

}  // namespace tarvo::scout
