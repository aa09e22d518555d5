#pragma once
// StartTime: the wall-clock time at which the window process began its
// start-up, taken once right after the panic hook is installed. The base of
// the window turn and of the process uptime.

#include <cstdint>

namespace desktop {

// Nanoseconds since 1970 (CLOCK_REALTIME).
void record_start_time();
std::int64_t start_time_ns();

}  // namespace desktop
