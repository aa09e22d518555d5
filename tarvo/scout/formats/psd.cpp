// Photoshop documents.
#include "tarvo/scout/formats/readers.h"

namespace tarvo::scout {

// No reader yet: named by its signature alone.
Outcome parse_psd(Slices&, Tip& tip) {
  tip.format = "psd";
  tip.kind = "image";
  return Outcome::signature_only();
}

}  // namespace tarvo::scout
