#pragma once
// Bytes as text, as the page's twins write them: base16 in lower case, two
// characters a byte, and RFC 4648 base32 without "=" padding.

#include <cstdint>
#include <span>
#include <string>

namespace plim {

std::string base16_encode(std::span<const std::uint8_t> bytes);

// ceil(8n / 5) characters for n bytes; the last character's spare bits are 0.
std::string base32_encode(std::span<const std::uint8_t> bytes);

}  // namespace plim
