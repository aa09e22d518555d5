// MPEG program streams and elementary video.
#include "tarvo/scout/formats/readers.h"

namespace tarvo::scout {

// No reader yet: named by its signature alone.
Outcome parse_mpeg(Slices&, Tip& tip, std::uint64_t) {
  tip.format = "mpeg";
  tip.kind = "video";
  return Outcome::signature_only();
}

}  // namespace tarvo::scout
