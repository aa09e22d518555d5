// Sun audio files.
#include "tarvo/scout/formats/readers.h"

namespace tarvo::scout {

// No reader yet: named by its signature alone.
Outcome parse_au(Slices&, Tip& tip) {
  tip.format = "au";
  tip.kind = "audio";
  return Outcome::signature_only();
}

}  // namespace tarvo::scout
