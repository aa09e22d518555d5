/*
 * Turns a process's start tick into an age in milliseconds. process_uptime_ms gathers the stat
 * text, tick rate and boot clock, process_age_ms converts the start to nanoseconds, and elapsed_ms
 * takes the difference. Both ends must count from boot.
 */
#include "brisol/machine/uptime.h"

#include <time.h>
#include <unistd.h>

#include <charconv>

#include "brisol/machine/proc_text.h"
#include "brisol/machine/processes.h"

namespace brisol {

std::uint64_t elapsed_ms(std::int64_t from_ns, std::int64_t to_ns) {
  // Tested before the subtraction, since a negative difference would turn into a huge unsigned
  // number.
  if (from_ns > to_ns) return 0;
  return static_cast<std::uint64_t>(to_ns - from_ns) / 1'000'000;
}

std::optional<std::uint64_t> process_age_ms(std::string_view stat, std::uint64_t ticks_per_second,
                                            std::int64_t since_boot_ns) {
  auto field = stat_field(stat, 22);  // starttime
  if (!field || ticks_per_second == 0) return std::nullopt;
  std::uint64_t ticks = 0;
  auto [end, error] = std::from_chars(field->data(), field->data() + field->size(), ticks);
  if (error != std::errc() || end != field->data() + field->size()) return std::nullopt;
  // Seconds and leftover ticks are scaled apart to keep the products small: 12345 ticks at 100 per
  // second give 123 s and 45 ticks, or 123.45 s.
  const std::uint64_t whole = ticks / ticks_per_second;
  const std::uint64_t part = ticks % ticks_per_second;
  // A larger start would not fit in signed nanoseconds.
  if (whole > static_cast<std::uint64_t>(INT64_MAX / 1'000'000'000) - 1) return 0;
  const auto start_ns =
      static_cast<std::int64_t>(whole * 1'000'000'000 + part * 1'000'000'000 / ticks_per_second);
  return elapsed_ms(start_ns, since_boot_ns);
}

std::uint64_t process_uptime_ms() {
  auto stat = read_small_file("/proc/self/stat");
  const long ticks = ::sysconf(_SC_CLK_TCK);
  timespec now{};
  if (!stat || ticks <= 0 || ::clock_gettime(CLOCK_BOOTTIME, &now) != 0) return 0;
  const std::int64_t now_ns = static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
  return process_age_ms(*stat, static_cast<std::uint64_t>(ticks), now_ns).value_or(0);
}

}  // namespace brisol
