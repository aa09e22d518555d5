// AVI files (RIFF form AVI).
#include "tarvo/scout/formats/readers.h"

namespace tarvo::scout {

// No reader yet: named by its signature alone.
Outcome parse_avi(Slices&, Tip& tip) {
  tip.format = "avi";
  tip.kind = "video";
  return Outcome::signature_only();
}

}  // namespace tarvo::scout
