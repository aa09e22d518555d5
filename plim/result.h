#pragma once
// A value or a failure text: the one way a function of Vamu fails.
// Failure texts are plain lower-case English in the system's style
// ("disk: ...", "thumbnail: ..."), made where the fault is found and passed
// on unchanged by callers.

#include <expected>
#include <string>
#include <utility>

namespace plim {

template <class T>
using Result = std::expected<T, std::string>;

// The failure side of a Result, for `return failure(...)`.
inline std::unexpected<std::string> failure(std::string text) {
  return std::unexpected<std::string>(std::move(text));
}

}  // namespace plim
