/*
 * Turns bytes into base16 or base32 text by table lookup, each function in one pass over the input
 * into a string whose full length is reserved first.
 */
#include "plim/byte_text.h"

namespace plim {
namespace {

constexpr char base16_alphabet[] = "0123456789abcdef";
constexpr char base32_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

}  // namespace

std::string base16_encode(std::span<const std::uint8_t> bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const std::uint8_t b : bytes) {
    text.push_back(base16_alphabet[b >> 4]);
    text.push_back(base16_alphabet[b & 0x0F]);
  }
  return text;
}

std::string base32_encode(std::span<const std::uint8_t> bytes) {
  std::string text;
  text.reserve((bytes.size() * 8 + 4) / 5);
  // Only the low 12 bits are ever read: at most 4 held plus the new byte.
  std::uint32_t bits = 0;
  unsigned held = 0;
  for (const std::uint8_t b : bytes) {
    bits = (bits << 8) | b;
    held += 8;
    while (held >= 5) {
      held -= 5;
      text.push_back(base32_alphabet[(bits >> held) & 0x1F]);
    }
  }
  // A single 0xFF leaves 3 bits held after "7"; shifted left by 2 they give 28, which is "4".
  if (held > 0) text.push_back(base32_alphabet[(bits << (5 - held)) & 0x1F]);
  return text;
}

}  // namespace plim
