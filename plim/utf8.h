#pragma once
// UTF-8 checks for names and arguments that come from the system as bytes.

#include <string>
#include <string_view>

namespace plim {

bool is_valid_utf8(std::string_view bytes);

// The bytes as UTF-8 text, each maximal ill-formed sequence replaced by
// U+FFFD (the WHATWG decoder's rule, which the web view's TextDecoder follows).
std::string lossy_utf8(std::string_view bytes);

}  // namespace plim
