// Ogg files.
#include "tarvo/scout/formats/readers.h"

namespace tarvo::scout {

// No reader yet: named by its signature alone.
Outcome parse_ogg(Slices&, Tip& tip) {
  tip.format = "ogg";
  return Outcome::signature_only();
}

}  // namespace tarvo::scout
