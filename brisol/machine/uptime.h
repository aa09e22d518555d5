#pragma once
// How long this process has run, measured the way the kernel counts: its
// start in clock ticks after boot (proc/self/stat) against the boot clock,
// which neither wall-clock changes nor suspend-free clocks distort.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brisol {

// Whole milliseconds from the process's start to `since_boot_ns`, given its
// stat text and the clock ticks per second; none when the start cannot be
// read; 0 when it lies after that time.
std::optional<std::uint64_t> process_age_ms(std::string_view stat, std::uint64_t ticks_per_second,
                                            std::int64_t since_boot_ns);

// This process's age now, 0 when it cannot be had.
std::uint64_t process_uptime_ms();

// Whole milliseconds from `from_ns` to `to_ns` (both on one clock), 0 when
// `from_ns` lies after `to_ns`.
std::uint64_t elapsed_ms(std::int64_t from_ns, std::int64_t to_ns);

}  // namespace brisol
