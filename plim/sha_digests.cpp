// SHA-1 and SHA-256 through OpenSSL 3's EVP interface, which picks the
// processor's SHA extensions where it has them.

#include <fmt/format.h>
#include <openssl/evp.h>

#include "plim/digests.h"
#include "plim/panic.h"

namespace plim {
namespace detail {

void EvpContextFree::operator()(evp_md_ctx_st* context) const { EVP_MD_CTX_free(context); }

}  // namespace detail

namespace {

// The algorithms are looked up once: an implicit lookup on every start costs
// more than hashing a small input.
const EVP_MD* sha1_algorithm() {
  static EVP_MD* const md = EVP_MD_fetch(nullptr, "SHA1", nullptr);
  return md;
}

const EVP_MD* sha256_algorithm() {
  static EVP_MD* const md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  return md;
}

// OpenSSL fails here only without memory or without its default provider,
// neither of which the program can go on from.
detail::EvpContext begin(const EVP_MD* md, const char* name) {
  detail::EvpContext context(EVP_MD_CTX_new());
  if (!context || md == nullptr || EVP_DigestInit_ex(context.get(), md, nullptr) != 1) {
    panic(fmt::format("digest: OpenSSL could not start {}", name));
  }
  return context;
}

void feed(evp_md_ctx_st* context, std::span<const std::uint8_t> bytes) {
  if (context == nullptr) panic("digest: a finished hasher was fed");
  if (EVP_DigestUpdate(context, bytes.data(), bytes.size()) != 1) panic("digest: OpenSSL could not hash");
}

Data end(detail::EvpContext context, std::size_t length) {
  if (!context) panic("digest: a hasher was finished twice");
  Bytes digest(EVP_MAX_MD_SIZE);
  unsigned int written = 0;
  if (EVP_DigestFinal_ex(context.get(), digest.data(), &written) != 1 || written != length) {
    panic("digest: OpenSSL could not finish");
  }
  digest.resize(written);
  return data_from_vec(std::move(digest));
}

}  // namespace

void Sha1Hasher::update(std::span<const std::uint8_t> bytes) { feed(context_.get(), bytes); }

Sha1Hasher sha1_new() {
  Sha1Hasher hasher;
  hasher.context_ = begin(sha1_algorithm(), "SHA-1");
  return hasher;
}

Data sha1_finish(Sha1Hasher&& hasher) { return end(std::move(hasher.context_), 20); }

void Sha256Hasher::update(std::span<const std::uint8_t> bytes) { feed(context_.get(), bytes); }

Sha256Hasher sha256_new() {
  Sha256Hasher hasher;
  hasher.context_ = begin(sha256_algorithm(), "SHA-256");
  return hasher;
}

Data sha256_finish(Sha256Hasher&& hasher) { return end(std::move(hasher.context_), 32); }

Data data_sha256(const Data& data) {
  Sha256Hasher hasher = sha256_new();
  hasher.update(data.bytes());
  return sha256_finish(std::move(hasher));
}

}  // namespace plim
