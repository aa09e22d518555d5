// FLV files.
#include "tarvo/scout/formats/readers.h"

namespace tarvo::scout {

// No reader yet: named by its signature alone.
Outcome walk_flv(Slices&, Tip& tip) {
  tip.format = "flv";
  tip.kind = "video";
  return Outcome::signature_only();
}

}  // namespace tarvo::scout
