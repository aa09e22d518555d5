#pragma once
// Small values the movie readers share: a UTC date from a stamp, four-character
// codes, checked offset sums and byte comparisons.

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "tarvo/scout/slices.h"
#include "tarvo/scout/tip.h"

namespace tarvo::scout {

// A date the format states in UTC; a stamp of exactly 0 is no date.
inline When utc_when(double stamp) { return stamp == 0 ? When{} : When{stamp, 0, true}; }

// Four characters read as a big-endian number, the way box types compare.
constexpr std::uint32_t four_cc(const char (&code)[5]) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(code[0])) << 24 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(code[1])) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(code[2])) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(code[3]));
}

// base + k, or the overflow Outcome.
inline Read<std::uint64_t> offset_plus(std::uint64_t base, std::uint64_t k) {
  const auto sum = offset_sum(base, k);
  if (!sum) return Outcome::overflow();
  return *sum;
}

inline bool same_bytes(Bytes bytes, std::string_view text) {
  return bytes.size() == text.size() && std::equal(bytes.begin(), bytes.end(), as_bytes(text).begin());
}

}  // namespace tarvo::scout
