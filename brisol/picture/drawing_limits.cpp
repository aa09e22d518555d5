/*
 * Words the reasons for refusing a drawing by its size, its time or its memory, quoting the limits
 * passed in.
 */
#include "brisol/picture/drawing_limits.h"

#include <fmt/format.h>

#include "plim/tick_text.h"

namespace brisol {

std::string too_large_to_draw(std::uint64_t size, const DrawingLimits& limits) {
  return fmt::format("too large to draw, {}: drawings are drawn up to {} MB", plim::size_text(size),
                     limits.drawing_bytes >> 20);
}

std::string took_too_long(std::uint32_t seconds) {
  return fmt::format("took longer than {} s to draw", seconds);
}

// The shift by 20 gives whole MB and drops any remainder: the default 1 << 30 reads as 1024 MB.
std::string needed_too_much(const DrawingLimits& limits) {
  return fmt::format("needed more than {} MB to draw", limits.memory_bytes >> 20);
}

}  // namespace brisol
