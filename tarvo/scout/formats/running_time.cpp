/*
 * Answers whether the bytes held reach the end of the file, asks for the window that does, and
 * searches the held bytes backwards. Everything works on Slices, where the tip starts at file
 * offset 0 and the window at window_offset, so window positions are converted to file offsets
 * before they are returned. Only set_seconds changes anything, namely the Tip's running time.
 */
#include "tarvo/scout/formats/running_time.h"

#include <algorithm>
#include <cmath>

namespace tarvo::scout {
namespace {

// The last occurrence of `pattern` in `hay` that ends at or before `end`.
std::optional<std::size_t> search_back(Bytes hay, std::size_t end, Bytes pattern) {
  end = std::min(end, hay.size());
  if (pattern.size() > end) return std::nullopt;
  const auto first = hay.begin();
  const auto found = std::find_end(first, first + static_cast<std::ptrdiff_t>(end), pattern.begin(), pattern.end());
  // std::find_end reports a miss by returning the end of the range it searched, here the clamped
  // end and not hay.end().
  if (found == first + static_cast<std::ptrdiff_t>(end)) return std::nullopt;
  return static_cast<std::size_t>(found - first);
}

}  // namespace

void set_seconds(Tip& tip, double seconds) { tip.seconds = std::isfinite(seconds) && seconds > 0 ? seconds : 0; }

bool reaches_end(const Slices& s) {
  if (s.tip.size() >= s.size) return true;
  const std::uint64_t window_end = offset_sum(s.window_offset, s.window.size()).value_or(UINT64_MAX);
  return window_end >= s.size;
}

// The comparison keeps the unsigned subtraction from wrapping for short files. A size of 100000
// asks for offset 34464.
Outcome end_window(const Slices& s, std::string_view reason) {
  return Outcome::not_in_slices(s.size > window_size ? s.size - window_size : 0, reason);
}

std::optional<std::uint64_t> find_last(const Slices& s, Bytes pattern, std::uint64_t bound) {
  // The bound must not lie before the window, or the subtraction below would wrap. With a window
  // at 1000 and a bound of 1500, the first 500 bytes are searched, and a match at index 20 is
  // offset 1020.
  if (!pattern.empty() && !s.window.empty() && bound >= s.window_offset) {
    const std::uint64_t held = std::min<std::uint64_t>(bound - s.window_offset, s.window.size());
    if (const auto at = search_back(s.window, static_cast<std::size_t>(held), pattern)) {
      if (const auto offset = offset_sum(s.window_offset, *at)) return *offset;
    }
  }
  if (pattern.empty()) return std::nullopt;
  // The tip starts at offset 0, so the bound is also an index into it and a match needs no
  // conversion.
  const std::uint64_t held = std::min<std::uint64_t>(bound, s.tip.size());
  if (const auto at = search_back(s.tip, static_cast<std::size_t>(held), pattern)) return *at;
  return std::nullopt;
}

std::optional<std::uint64_t> find_last(const Slices& s, std::string_view pattern, std::uint64_t bound) {
  return find_last(s, as_bytes(pattern), bound);
}

}  // namespace tarvo::scout
