// RealMedia files.
#include "tarvo/scout/formats/readers.h"

namespace tarvo::scout {

// No reader yet: named by its signature alone.
Outcome parse_realmedia(Slices&, Tip& tip) {
  tip.format = "realmedia";
  tip.kind = "video";
  return Outcome::signature_only();
}

}  // namespace tarvo::scout
