/*
 * Turns calendar fields into millisecond stamps and picks the date a file was taken from the
 * several dates it may carry. parse_exif_date cuts the digits out of a text and leaves the range
 * checks to civil_to_ms. choose_taken walks the candidates table in order and settles on the first
 * date present; if that date has no zone, it may work one out from its distance to a second, zoned
 * date. Nothing here keeps state between calls.
 */
#include "tarvo/scout/dates.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace tarvo::scout {
namespace {

// Every entry is a multiple of 15, as choose_taken rounds to a quarter hour before looking here. A
// multiple that is absent, such as 90, is not borrowed even if two dates differ by exactly that
// much.
constexpr std::array<std::int32_t, 45> borrowable = {
    -720, -660, -600, -570, -540, -510, -480, -420, -360, -300, -270, -240, -210, -180, -150,
    -120, -60,  0,    60,   120,  180,  210,  240,  270,  300,  330,  345,  360,  390,  420,
    480,  510,  525,  540,  570,  585,  600,  630,  660,  690,  720,  765,  780,  825,  840,
};

std::uint32_t days_in_month(std::uint32_t year, std::uint32_t month) {
  switch (month) {
    case 4: case 6: case 9: case 11: return 30;
    // 2000 has 29 days in February and 1900 has 28; year 0 is a leap year.
    case 2: return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 29 : 28;
    default: return 31;
  }
}

// Members are named by pointer, so one loop in choose_taken serves all the dates.
struct Candidate {
  std::string_view from;
  When Dates::*date;
  When Dates::*borrow_from;  // null: may not borrow
};

// The order is the priority: an earlier row with a date hides all later ones. The names are also
// compared as text in choose_taken, so renaming one here changes the zone rule there.
constexpr Candidate candidates[] = {
    {"Original", &Dates::original, &Dates::gps},  {"Digitized", &Dates::digitized, &Dates::gps},
    {"Apple", &Dates::apple, &Dates::created},    {"Created", &Dates::created, nullptr},
    {"Gps", &Dates::gps, nullptr},                {"Modified", &Dates::modified, nullptr},
};

}  // namespace

bool is_borrowable_offset(std::int32_t minutes) {
  return std::find(borrowable.begin(), borrowable.end(), minutes) != borrowable.end();
}

std::optional<double> civil_to_ms(std::uint32_t year, std::uint32_t month, std::uint32_t day, std::uint32_t hour,
                                  std::uint32_t minute, double second) {
  if (month < 1 || month > 12) return std::nullopt;
  // The month has to be checked first, because days_in_month answers 31 for any number it does not
  // list.
  if (day < 1 || day > days_in_month(year, month)) return std::nullopt;
  if (hour > 23 || minute > 59) return std::nullopt;
  if (std::isnan(second) || second < 0 || !(second < 61)) return std::nullopt;

  // Years begin in March, so the leap day ends its year; in doubles, so that
  // year 0 in January does not wrap.
  const bool early = month <= 2;
  const double y = static_cast<double>(year) - (early ? 1 : 0);
  // March becomes 0 and February 11.
  const double mp = early ? static_cast<double>(month) + 9 : static_cast<double>(month) - 3;
  // floor rather than truncation matters below zero: January of year 0 has y = -1, which gives era
  // -1 and yoe 399.
  const double era = std::floor(y / 400);
  const double yoe = y - 400 * era;
  // The fraction gives the days before the month: April (1) gives 155 / 5 = 31, May (2) gives 308
  // / 5, floored to 61.
  const double doy = std::floor((153 * mp + 2) / 5) + static_cast<double>(day) - 1;
  const double doe = 365 * yoe + std::floor(yoe * 0.25) - std::floor(yoe / 100) + doy;
  // 400 years hold 146097 days, and 719468 days lie between 1 March of year 0 and 1970-01-01. For
  // that day itself, era 4 and doe 135080 give 584388 + 135080 - 719468 = 0.
  const double days = 146097 * era + doe - 719468;
  double stamp = days * 86400000.0;
  stamp += static_cast<double>(hour) * 3600000.0;
  stamp += static_cast<double>(minute) * 60000.0;
  stamp += second * 1000.0;
  return stamp;
}

std::optional<double> parse_exif_date(std::string_view text) {
  // This guard is what lets digits index up to byte 18 without a check of its own.
  if (text.size() < 19) return std::nullopt;
  auto digits = [&](std::size_t at, std::size_t count) -> std::optional<std::uint32_t> {
    std::uint32_t value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
      const char c = text[i];
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return value;
  };
  const auto year = digits(0, 4), month = digits(5, 2), day = digits(8, 2), hour = digits(11, 2),
             minute = digits(14, 2), second = digits(17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  return civil_to_ms(*year, *month, *day, *hour, *minute, static_cast<double>(*second));
}

Taken choose_taken(const Dates& dates, std::string_view kind) {
  for (const Candidate& candidate : candidates) {
    const When& date = dates.*candidate.date;
    // A zero stamp stands for no date, so the next candidate is tried.
    if (date.stamp == 0) continue;
    Taken taken;
    taken.from = candidate.from;
    taken.stamp = date.stamp;
    if (date.zoned) {
      taken.offset = date.offset;
      taken.zoned = true;
      const bool by_rule = candidate.from == "Gps" || candidate.from == "Created" ||
                           (candidate.from == "Modified" && kind != "image");
      taken.zone = by_rule ? "Rule" : "Stated";
      return taken;
    }
    if (candidate.borrow_from != nullptr) {
      const When& other = dates.*candidate.borrow_from;
      if (other.zoned) {
        // The unzoned stamp is local time read as UTC, so its distance to a true UTC stamp is the
        // zone offset. With 14:07:09 local and 13:07:10 UTC, d is 59.98 and q is 60; the two
        // minutes of slack absorb clocks that disagree slightly.
        const double d = (date.stamp - other.stamp) / 60000.0;
        const double q = std::round(d / 15) * 15;
        if (std::fabs(d - q) <= 2.0) {
          // Limited before the cast, since converting a double outside the 32-bit range is
          // undefined.
          const double limited = std::clamp(q, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                                            static_cast<double>(std::numeric_limits<std::int32_t>::max()));
          const auto c = static_cast<std::int32_t>(limited);
          if (is_borrowable_offset(c)) {
            // Only the offset is borrowed. The date keeps its own seconds, so the example becomes
            // 13:07:09 UTC, not the other date's 13:07:10.
            taken.stamp = date.stamp - static_cast<double>(c) * 60000.0;
            taken.offset = c;
            taken.zoned = true;
            taken.zone = "Borrowed";
          }
        }
      }
    }
    // A date that could not borrow is still the answer, unzoned; later candidates are not tried.
    return taken;
  }
  return {};
}

}  // namespace tarvo::scout
