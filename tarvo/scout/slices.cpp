/*
 * Turns file offsets into places in the tip or the window. Integer reads go through `view_at` and
 * hand its Outcome up, while pattern tests go through `soft_view_at`, where a refusal is just
 * none. `find_pattern` searches the two slices itself, but raises `depth` by the same rule, for
 * the tip alone. The spans answered point into the caller's buffers and are valid only as long as
 * those are.
 */
#include "tarvo/scout/slices.h"

#include <algorithm>

namespace tarvo::scout {
namespace {

// Where the window holds [x, x + n) whole, its position in the window.
std::optional<std::uint64_t> in_window(const Slices& s, std::uint64_t x, std::uint64_t n) {
  // (x - window_offset) + n cannot wrap: x + n is known to fit.
  if (x < s.window_offset) return std::nullopt;
  const std::uint64_t at = x - s.window_offset;
  // With 100 bytes from 70,000, 4 bytes at 70,096 give 96 + 4 = 100 and fit; at 70,097 they give
  // 101 and do not.
  if (at + n > s.window.size()) return std::nullopt;
  return at;
}

std::uint64_t assemble(Bytes bytes, ByteOrder order) {
  std::uint64_t value = 0;
  if (order == ByteOrder::Big) {
    for (const std::uint8_t b : bytes) value = (value << 8) | b;
  } else {
    // Starts at the last byte, so the same shift serves both orders: 01 02 03 becomes 0x030201
    // here and 0x010203 above.
    for (std::size_t i = bytes.size(); i > 0; --i) value = (value << 8) | bytes[i - 1];
  }
  return value;
}

// The first whole occurrence of `pattern` in `hay` at or after `from`.
std::optional<std::size_t> search(Bytes hay, std::size_t from, Bytes pattern) {
  if (from > hay.size()) return std::nullopt;
  const auto found = std::search(hay.begin() + static_cast<std::ptrdiff_t>(from), hay.end(), pattern.begin(),
                                 pattern.end());
  // An empty pattern is found where the search starts, which may be the end itself, so the end
  // alone does not mean a miss.
  if (found == hay.end() && !pattern.empty()) return std::nullopt;
  return static_cast<std::size_t>(found - hay.begin());
}

}  // namespace

Read<Bytes> view_at(Slices& s, std::uint64_t x, std::uint64_t n) {
  const auto end = offset_sum(x, n);
  if (!end) return Outcome::overflow();
  if (*end <= s.tip.size()) {
    s.depth = std::max(s.depth, *end);
    return s.tip.subspan(static_cast<std::size_t>(x), static_cast<std::size_t>(n));
  }
  if (const auto at = in_window(s, x, n)) {
    return s.window.subspan(static_cast<std::size_t>(*at), static_cast<std::size_t>(n));
  }
  // The stated size only chooses between the two failures; held bytes were answered above even if
  // they lie beyond it.
  if (*end > s.size) return Outcome::past_the_end();
  return Outcome::not_in_slices(x);
}

Read<std::uint64_t> read_uint(Slices& s, std::uint64_t x, unsigned width, ByteOrder order) {
  const auto bytes = view_at(s, x, width);
  if (!bytes) return bytes.error();
  return assemble(*bytes, order);
}

std::optional<Bytes> soft_view_at(Slices& s, std::uint64_t x, std::uint64_t n) {
  const auto end = offset_sum(x, n);
  if (!end) return std::nullopt;
  if (*end <= s.tip.size()) {
    s.depth = std::max(s.depth, *end);
    return s.tip.subspan(static_cast<std::size_t>(x), static_cast<std::size_t>(n));
  }
  if (const auto at = in_window(s, x, n)) {
    return s.window.subspan(static_cast<std::size_t>(*at), static_cast<std::size_t>(n));
  }
  return std::nullopt;
}

bool matches_at(Slices& s, std::uint64_t x, Bytes pattern) {
  const auto held = soft_view_at(s, x, pattern.size());
  return held && std::equal(held->begin(), held->end(), pattern.begin(), pattern.end());
}

bool matches_at(Slices& s, std::uint64_t x, std::string_view pattern) { return matches_at(s, x, as_bytes(pattern)); }

Read<std::optional<std::uint64_t>> find_pattern(Slices& s, std::uint64_t start, Bytes pattern) {
  const std::size_t n = pattern.size();
  std::optional<std::uint64_t> found;
  bool in_tip = false;
  const auto tip_from = static_cast<std::size_t>(std::min<std::uint64_t>(start, s.tip.size()));
  if (const auto at = search(s.tip, tip_from, pattern)) {
    found = *at;
    in_tip = true;
  } else {
    std::uint64_t from = 0;
    // A start before the window leaves `from` at 0, as the subtraction would wrap. Start 103 with
    // a window at 100 gives 3.
    if (start >= s.window_offset) from = start - s.window_offset;
    from = std::min<std::uint64_t>(from, s.window.size());
    if (const auto w = search(s.window, static_cast<std::size_t>(from), pattern)) {
      const auto offset = offset_sum(*w, s.window_offset);
      if (!offset) return Outcome::overflow();
      found = *offset;
    }
  }
  // A successful Read holding none: finding nothing is an answer, not a failure.
  if (!found) return std::optional<std::uint64_t>();
  const auto end = offset_sum(*found, n);
  if (!end) return Outcome::overflow();
  if (in_tip) s.depth = std::max(s.depth, *end);
  return found;
}

Read<std::optional<std::uint64_t>> find_pattern(Slices& s, std::uint64_t start, std::string_view pattern) {
  return find_pattern(s, start, as_bytes(pattern));
}

}  // namespace tarvo::scout
