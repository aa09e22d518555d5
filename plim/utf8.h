#pragma once
// UTF-8 checks for names and arguments that come from the system as bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace plim {

bool is_valid_utf8(std::string_view bytes);

// The length of the well-formed UTF-8 sequence that begins at `at` (1 to 4),
// or 0 when the byte there begins none. `at` must lie within `bytes`.
std::size_t utf8_sequence_at(std::string_view bytes, std::size_t at);

// Appends the UTF-8 bytes of one code point (up to U+10FFFF; a surrogate's
// code point is written as its three bytes, as the callers' escapes ask).
void append_utf8(std::string& out, std::uint32_t code);

// The bytes as UTF-8 text, each maximal ill-formed sequence replaced by
// U+FFFD (the WHATWG decoder's rule, which the web view's TextDecoder follows).
std::string lossy_utf8(std::string_view bytes);

}  // namespace plim
