// AIFF and AIFC files.
#include "tarvo/scout/formats/readers.h"

namespace tarvo::scout {

// No reader yet: named by its signature alone.
Outcome parse_aiff(Slices&, Tip& tip) {
  tip.format = "aiff";
  tip.kind = "audio";
  return Outcome::signature_only();
}

}  // namespace tarvo::scout
