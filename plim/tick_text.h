#pragma once
// Ticks and byte counts as text, exactly as the page writes them.
//
// A tick is whole milliseconds since 1970-01-01 00:00:00.000 UTC, valid below
// 253402300800000 (the first millisecond of the year 10000). Every text is
// UTC and English and never depends on the locale or the time zone. The
// page's twins give the same text for the same value; both sides are tested
// against one shared file of cases.

#include <cstdint>
#include <string>
#include <string_view>

namespace plim {

inline constexpr std::uint64_t tick_end = 253402300800000ULL;

constexpr bool is_tick(std::uint64_t value) { return value < tick_end; }

// The compact text: "2024mar5.1407.9123", parts cut from the end while they
// stand at their first value. Panics "not a tick: {}" on a non-tick.
std::string tick_compact(std::uint64_t tick);

// The template with every one of the 30 tokens replaced, read from the start
// and tried in table order ("Day D" gives "5py 5"). Panics on a non-tick.
std::string tick_format(std::uint64_t tick, std::string_view pattern);

// "0 bytes", "1 byte", "9999 bytes", then "9 KB" ... "15 EB" in powers of 1024,
// always rounded down.
std::string size_text(std::uint64_t bytes);

std::string integer_text(std::int64_t value);

// The calendar of a tick, proleptic Gregorian, UTC.
struct TickCalendar {
  std::int64_t year = 1970;
  unsigned month = 1;    // 1..12
  unsigned day = 1;      // 1..31
  unsigned weekday = 4;  // 0 is Sunday
  unsigned hour = 0;
  unsigned minute = 0;
  unsigned second = 0;
  unsigned millisecond = 0;
};

TickCalendar tick_calendar(std::uint64_t tick);

}  // namespace plim
