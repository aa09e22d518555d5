// ISO base media and QuickTime files.
#include "tarvo/scout/formats/readers.h"

namespace tarvo::scout {

// No reader yet: named by its signature alone.
Outcome walk_iso_media(Slices&, Tip& tip) {
  tip.format = "mp4";
  tip.kind = "video";
  return Outcome::signature_only();
}

}  // namespace tarvo::scout
