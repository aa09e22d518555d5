#pragma once
// Paths reach the system unchanged: "/" is the only separator and every other
// byte, a backslash included, belongs to a name. A text holding a NUL cannot
// be handed over whole, so it is refused rather than cut short at the NUL.

#include <string_view>

namespace tarvo {

inline constexpr const char* nul_in_path_text = "disk: the path holds a NUL character";

inline bool holds_nul(std::string_view path) { return path.find('\0') != std::string_view::npos; }

}  // namespace tarvo
