#pragma once
// The scout's date arithmetic and its choice of the date taken.
//
// Stamps are doubles of milliseconds since 1970-01-01 00:00 UTC (negative
// before); offsets are minutes east of UTC. Pure functions: no allocation,
// constant time, any thread.

#include <cstdint>
#include <optional>
#include <string_view>

#include "tarvo/scout/tip.h"

namespace tarvo::scout {

// The moment read as UTC by the proleptic Gregorian calendar, or none when
// the calendar has no such moment. A second of 60 to below 61 (a leap
// second) is taken and runs into the next minute.
std::optional<double> civil_to_ms(std::uint32_t year, std::uint32_t month, std::uint32_t day, std::uint32_t hour,
                                  std::uint32_t minute, double second);

// "YYYY:MM:DD HH:MM:SS" with any byte between the fields; bytes after the
// 19th are not looked at. Answers the stamp read as UTC, or none.
std::optional<double> parse_exif_date(std::string_view text);

// The date taken from a file's dates, and how its zone is known.
Taken choose_taken(const Dates& dates, std::string_view kind);

// The offsets (minutes) that a date may borrow from another: the world's
// standard zone offsets from -12:00 to +14:00.
bool is_borrowable_offset(std::int32_t minutes);

}  // namespace tarvo::scout
