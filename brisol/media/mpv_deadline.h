#pragma once
// Deadlines for the media library's event waits: a point on the monotonic
// clock, fixed before a handle is made.

#include <chrono>

#include "plim/result.h"

namespace brisol {

using Deadline = std::chrono::steady_clock::time_point;

// Now plus `seconds` at nanosecond resolution. Refuses what is not above zero
// and finite ("expected a deadline in seconds above zero: {}"), and what the
// clock cannot reach.
plim::Result<Deadline> deadline_after(double seconds, Deadline now = std::chrono::steady_clock::now());

// Seconds until the deadline, 0 once it has passed.
double seconds_left(Deadline deadline, Deadline now = std::chrono::steady_clock::now());

}  // namespace brisol
