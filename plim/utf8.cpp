/*
 * Checks, repairs and writes UTF-8. sequence_at judges one sequence and reports either its length
 * or how many bytes to skip; the validity check and the lossy copy both walk the text with it, so
 * they agree on what is ill-formed. append_utf8 works the other way, from a code point to bytes.
 */
#include "plim/utf8.h"

#include <cstdint>

namespace plim {
namespace {

// The length of the well-formed sequence at `at`, or 0 with `bad` set to the
// number of bytes of the maximal ill-formed prefix (at least 1).
std::size_t sequence_at(std::string_view s, std::size_t at, std::size_t& bad) {
  // char may be signed, and a byte such as 0xC3 would then compare as negative.
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  const std::uint8_t lead = byte(at);
  bad = 1;
  if (lead < 0x80) return 1;
  std::size_t need = 0;
  // Only the second byte ever has a narrower range than 80 to BF; the lead byte decides it.
  std::uint8_t low = 0x80, high = 0xBF;
  // C0 and C1 could only begin overlong forms, so they fall through to the final else, as do stray
  // continuation bytes and leads above F4.
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    // E0 9F BF would spell U+07FF, which fits in two bytes.
    if (lead == 0xE0) low = 0xA0;
    // ED A0 would begin the surrogates at U+D800.
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    // F0 below 90 would spell code points under U+10000.
    if (lead == 0xF0) low = 0x90;
    // F4 8F BF BF is U+10FFFF, the last code point.
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    if (at + k >= s.size()) {
      bad = k;
      return 0;
    }
    const std::uint8_t b = byte(at + k);
    const std::uint8_t lo = k == 1 ? low : 0x80;
    const std::uint8_t hi = k == 1 ? high : 0xBF;
    if (b < lo || b > hi) {
      // The offending byte is not counted, since it may begin a sequence itself: E2 28 skips one
      // byte and keeps the parenthesis.
      bad = k;
      return 0;
    }
  }
  return need + 1;
}

}  // namespace

std::size_t utf8_sequence_at(std::string_view bytes, std::size_t at) {
  std::size_t bad = 0;
  return sequence_at(bytes, at, bad);
}

bool is_valid_utf8(std::string_view bytes) {
  std::size_t at = 0, bad = 0;
  while (at < bytes.size()) {
    const std::size_t n = sequence_at(bytes, at, bad);
    if (n == 0) return false;
    at += n;
  }
  return true;
}

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t at = 0, bad = 0;
  while (at < bytes.size()) {
    const std::size_t n = sequence_at(bytes, at, bad);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      // bad is at least 1, so the walk always moves on.
      at += bad;
    } else {
      out.append(bytes.substr(at, n));
      at += n;
    }
  }
  return out;
}

void append_utf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    // Six bits go to each trailing byte: U+20AC gives E2, 82, AC.
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace plim
