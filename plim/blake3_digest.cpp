// BLAKE3 from its official C sources, which pick the widest vector
// instructions the processor has at run time.

#include "plim/digests.h"

namespace plim {

void Blake3Hasher::update(std::span<const std::uint8_t> bytes) {
  blake3_hasher_update(&state_, bytes.data(), bytes.size());
}

Blake3Hasher blake3_new() {
  Blake3Hasher hasher;
  blake3_hasher_init(&hasher.state_);
  return hasher;
}

Data blake3_finish(Blake3Hasher&& hasher) {
  Bytes digest(BLAKE3_OUT_LEN);
  blake3_hasher_finalize(&hasher.state_, digest.data(), digest.size());
  return data_from_vec(std::move(digest));
}

}  // namespace plim
