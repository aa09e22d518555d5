#pragma once
// Whole-file digests fed in pieces: SHA-1 and SHA-256 (FIPS 180-4, through
// OpenSSL) and BLAKE3 (its plain hashing mode, 32 bytes out).
//
// A hasher is made by its `_new`, fed with `update` any number of times, and
// consumed by its `_finish`, which answers the digest as `Data`. A hasher is
// used by one thread at a time; different hashers may run on different
// threads. Nothing here fails: running out of memory ends the process.

#include <blake3.h>

#include <cstdint>
#include <memory>
#include <span>

#include "plim/data.h"

struct evp_md_ctx_st;

namespace plim {

namespace detail {
struct EvpContextFree {
  void operator()(evp_md_ctx_st* context) const;
};
using EvpContext = std::unique_ptr<evp_md_ctx_st, EvpContextFree>;
}  // namespace detail

class Sha1Hasher {
 public:
  void update(std::span<const std::uint8_t> bytes);

 private:
  Sha1Hasher() = default;
  friend Sha1Hasher sha1_new();
  friend Data sha1_finish(Sha1Hasher&& hasher);
  detail::EvpContext context_;
};

class Sha256Hasher {
 public:
  void update(std::span<const std::uint8_t> bytes);

 private:
  Sha256Hasher() = default;
  friend Sha256Hasher sha256_new();
  friend Data sha256_finish(Sha256Hasher&& hasher);
  detail::EvpContext context_;
};

class Blake3Hasher {
 public:
  void update(std::span<const std::uint8_t> bytes);

 private:
  Blake3Hasher() = default;
  friend Blake3Hasher blake3_new();
  friend Data blake3_finish(Blake3Hasher&& hasher);
  blake3_hasher state_{};
};

Sha1Hasher sha1_new();
Data sha1_finish(Sha1Hasher&& hasher);  // 20 bytes

Sha256Hasher sha256_new();
Data sha256_finish(Sha256Hasher&& hasher);  // 32 bytes

Blake3Hasher blake3_new();
Data blake3_finish(Blake3Hasher&& hasher);  // 32 bytes

// The 32-byte SHA-256 digest of the bytes the Data shows.
Data data_sha256(const Data& data);

}  // namespace plim
