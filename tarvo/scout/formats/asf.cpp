// ASF files.
#include "tarvo/scout/formats/readers.h"

namespace tarvo::scout {

// No reader yet: named by its signature alone.
Outcome parse_asf(Slices&, Tip& tip) {
  tip.format = "asf";
  tip.kind = "video";
  return Outcome::signature_only();
}

}  // namespace tarvo::scout
