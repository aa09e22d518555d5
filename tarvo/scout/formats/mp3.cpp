// MPEG audio and ADTS files.
#include "tarvo/scout/formats/readers.h"

namespace tarvo::scout {

// No reader yet: named by its signature alone.
Outcome parse_mp3(Slices&, Tip& tip, std::uint64_t) {
  tip.format = "mp3";
  tip.kind = "audio";
  return Outcome::signature_only();
}

}  // namespace tarvo::scout
