#include "brisol/media/mpv_deadline.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "brisol/media/mpv_text.h"

namespace brisol {

plim::Result<Deadline> deadline_after(double seconds, Deadline now) {
  if (!(seconds > 0) || !std::isfinite(seconds)) {
    return plim::failure("expected a deadline in seconds above zero: " + plain_decimal(seconds));
  }
  const std::int64_t now_ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
  const std::int64_t room = std::numeric_limits<std::int64_t>::max() - now_ns;
  const double wanted_ns = std::ceil(seconds * 1e9);
  // 2^63 is exact as a double; anything at or above the room cannot be held.
  if (wanted_ns >= static_cast<double>(room)) {
    return plim::failure("expected a deadline in seconds that the clock can reach: " +
                         plain_decimal(seconds));
  }
  return now + std::chrono::nanoseconds(static_cast<std::int64_t>(wanted_ns));
}

double seconds_left(Deadline deadline, Deadline now) {
  if (deadline <= now) return 0;
  const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - now).count();
  const auto whole = left / 1'000'000'000;
  const auto rest = left % 1'000'000'000;
  return static_cast<double>(whole) + static_cast<double>(rest) / 1e9;
}

}  // namespace brisol
