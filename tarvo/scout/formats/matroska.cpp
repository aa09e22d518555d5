// Matroska and WebM files.
#include "tarvo/scout/formats/readers.h"

namespace tarvo::scout {

// No reader yet: named by its signature alone.
Outcome walk_matroska(Slices&, Tip& tip) {
  tip.format = "matroska";
  tip.kind = "video";
  return Outcome::signature_only();
}

}  // namespace tarvo::scout
