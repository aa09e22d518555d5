// libFuzzer harness over the run-of-sound-frames test: any bytes, read only
// within their length (an exact-size heap copy shows an over-read), and the
// same answer twice.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "tarvo/scout/formats/sound_frames.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[size]);
  if (size != 0) std::memcpy(copy.get(), data, size);
  const tarvo::scout::Bytes bytes(copy.get(), size);
  if (tarvo::scout::is_run_of_sound_frames(bytes) != tarvo::scout::is_run_of_sound_frames(bytes)) {
    std::fprintf(stderr, "sound frames fuzz: two answers for %zu bytes\n", size);
    std::abort();
  }
  return 0;
}
