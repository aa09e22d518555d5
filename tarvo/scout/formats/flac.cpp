// Native FLAC files.
#include "tarvo/scout/formats/readers.h"

namespace tarvo::scout {

// No reader yet: named by its signature alone.
Outcome parse_flac(Slices&, Tip& tip, std::uint64_t) {
  tip.format = "flac";
  tip.kind = "audio";
  return Outcome::signature_only();
}

}  // namespace tarvo::scout
