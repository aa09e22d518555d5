// WAV files (RIFF form WAVE).
#include "tarvo/scout/formats/readers.h"

namespace tarvo::scout {

// No reader yet: named by its signature alone.
Outcome parse_wav(Slices&, Tip& tip, std::uint64_t) {
  tip.format = "wav";
  tip.kind = "audio";
  return Outcome::signature_only();
}

}  // namespace tarvo::scout
