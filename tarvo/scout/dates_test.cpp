/*
 * Checks the date arithmetic with tables of fixed moments and the choice of the date taken with
 * small hand-built sets of dates. The civil_to_ms and parse_exif_date tables share the moment
 * 2024-03-05 14:07:09, which the choose_taken tests then use as their local time. The last test
 * sweeps two days of offsets minute by minute and compares the borrowing with a rule worked out
 * separately from whole minutes.
 */
#include "tarvo/scout/dates.h"

#include <cmath>

#include <gtest/gtest.h>

namespace tarvo::scout {
namespace {

TEST(CivilToMs, counts_the_proleptic_gregorian_calendar) {
  struct Case {
    std::uint32_t y, mo, d, h, mi;
    double s;
    std::optional<double> stamp;
  };
  // The valid rows sit at the edges of the calendar: both sides of the epoch, leap days, a leap
  // second and year 0. The rows without a stamp each break one field, so each points at one check.
  const Case cases[] = {
      {1970, 1, 1, 0, 0, 0, 0.0},
      {2024, 3, 5, 14, 7, 9, 1709647629000.0},
      {1969, 12, 31, 23, 59, 59, -1000.0},
      {9999, 12, 31, 23, 59, 59.999, 253402300799999.0},
      {2000, 2, 29, 0, 0, 0, 951782400000.0},
      {2016, 12, 31, 23, 59, 60, 1483228800000.0},  // the leap second runs into the new year
      {2017, 1, 1, 0, 0, 0, 1483228800000.0},
      {0, 1, 1, 0, 0, 0, -62167219200000.0},  // January of year 0: the year before is counted, not wrapped
      {0, 3, 1, 0, 0, 0, -62162035200000.0},  // year 0 is a leap year
      {1900, 2, 29, 0, 0, 0, std::nullopt},
      {2023, 2, 29, 0, 0, 0, std::nullopt},
      {2024, 2, 29, 0, 0, 0, 1709164800000.0},
      {2024, 4, 31, 0, 0, 0, std::nullopt},
      {2024, 0, 1, 0, 0, 0, std::nullopt},
      {2024, 13, 1, 0, 0, 0, std::nullopt},
      {2024, 1, 0, 0, 0, 0, std::nullopt},
      {2024, 1, 32, 0, 0, 0, std::nullopt},
      {2024, 1, 1, 24, 0, 0, std::nullopt},
      {2024, 1, 1, 0, 60, 0, std::nullopt},
      {2024, 1, 1, 0, 0, 61, std::nullopt},
      {2024, 1, 1, 0, 0, -0.5, std::nullopt},
      {2024, 1, 1, 0, 0, std::nan(""), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(civil_to_ms(c.y, c.mo, c.d, c.h, c.mi, c.s), c.stamp)
        << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi << ":" << c.s;
  }
  // Only the presence of a result is checked; the point is that the largest year passes through
  // the double arithmetic without being refused.
  EXPECT_TRUE(civil_to_ms(4294967295u, 12, 31, 23, 59, 59).has_value()) << "any 32-bit year";
}

TEST(ParseExifDate, reads_fourteen_digits_with_any_separators) {
  struct Case {
    std::string_view text;
    std::optional<double> stamp;
  };
  // Separators may be anything and bytes after the 19th are ignored, but a space or letter in a
  // digit's place fails, and so does a well-formed date that the calendar lacks.
  const Case cases[] = {
      {"2024:03:05 14:07:09", 1709647629000.0},
      {"2024-03-05T14:07:09", 1709647629000.0},
      {"2024/03/05-14.07.09", 1709647629000.0},
      {"2024:03:05 14:07:09+02:00", 1709647629000.0},
      {std::string_view("2024:03:05 14:07:09\0", 20), 1709647629000.0},
      {"0000:00:00 00:00:00", std::nullopt},
      {"2024:03:05 14:07:0", std::nullopt},
      {"2024:03:05 14:07:x9", std::nullopt},
      {" 024:03:05 14:07:09", std::nullopt},
      {"2023:02:29 00:00:00", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_exif_date(c.text), c.stamp) << c.text;
}

// The zero offset is only a filler; choose_taken does not read it while zoned is false.
When unzoned(double stamp) { return {stamp, 0, false}; }
When zoned(double stamp, std::int32_t offset) { return {stamp, offset, true}; }

constexpr double original_wall = 1709647629000.0;  // 2024-03-05 14:07:09 read as UTC

TEST(ChooseTaken, takes_the_first_date_and_says_how_its_zone_is_known) {
  struct Case {
    const char* what;
    Dates dates;
    std::string_view kind;
    Taken taken;
  };
  Dates borrow_one;
  borrow_one.original = unzoned(original_wall);
  // The two stamps are 3599 seconds apart, or 59.98 minutes, which rounds to 60 and is well within
  // the slack.
  borrow_one.gps = zoned(1709644030000.0, 0);  // 13:07:10 UTC
  Dates too_far = borrow_one;
  // 62.5 minutes rounds to the quarter hour 60 and misses it by 2.5, just over the two minutes
  // allowed.
  too_far.gps = zoned(1709643879000.0, 0);  // 13:04:39 UTC: 62.5 minutes
  Dates stated;
  stated.original = zoned(1709640429000.0, 120);
  // A zoned GPS date is present, but a date with its own offset returns before any borrowing is
  // tried.
  stated.gps = zoned(1, 0);
  Dates gps_only;
  gps_only.gps = zoned(1709644030000.0, 0);
  Dates modified;
  modified.modified = zoned(5000, 60);
  Dates created;
  created.created = zoned(7000, 0);
  Dates apple;
  apple.apple = unzoned(original_wall);
  // The creation date lies 345 minutes before the local time, so the difference gives +05:45
  // exactly.
  apple.created = zoned(original_wall - 345 * 60000.0, 0);
  Dates odd_offset = apple;
  // 90 minutes is an exact quarter-hour multiple, so only the list of offsets can turn it down.
  odd_offset.created = zoned(original_wall - 90 * 60000.0, 0);
  Dates other_unzoned;
  other_unzoned.original = unzoned(original_wall);
  // The distance is a clean hour; what stops the borrowing is that the GPS date has no zone.
  other_unzoned.gps = unzoned(original_wall - 3600000.0);
  Dates digitized;
  digitized.digitized = unzoned(original_wall);
  // UTC is ahead of the local time here, so the difference and the offset are negative: -300.
  digitized.gps = zoned(original_wall + 300 * 60000.0, 0);  // five hours west
  Dates unzoned_modified;
  unzoned_modified.modified = unzoned(42);
  const Case cases[] = {
      {"no dates", Dates{}, "image", Taken{}},
      {"the borrow example", borrow_one, "image", {1709644029000.0, 60, true, "Original", "Borrowed"}},
      {"more than two minutes off a quarter hour", too_far, "image", {original_wall, 0, false, "Original", ""}},
      {"a stated offset wins whatever the gps date", stated, "image", {1709640429000.0, 120, true, "Original", "Stated"}},
      {"only a gps date", gps_only, "image", {1709644030000.0, 0, true, "Gps", "Rule"}},
      {"a zoned modification date in a picture", modified, "image", {5000, 60, true, "Modified", "Stated"}},
      {"a zoned modification date in a video", modified, "video", {5000, 60, true, "Modified", "Rule"}},
      {"a zoned modification date without a kind", modified, "", {5000, 60, true, "Modified", "Rule"}},
      {"an unzoned modification date", unzoned_modified, "", {42, 0, false, "Modified", ""}},
      {"a creation date", created, "video", {7000, 0, true, "Created", "Rule"}},
      {"an apple date borrows +05:45 from the creation date", apple, "video",
       {original_wall - 345 * 60000.0, 345, true, "Apple", "Borrowed"}},
      {"+01:30 is never borrowed", odd_offset, "video", {original_wall, 0, false, "Apple", ""}},
      {"nothing to borrow from an unzoned date", other_unzoned, "image", {original_wall, 0, false, "Original", ""}},
      {"a digitized date borrows -05:00", digitized, "image",
       {original_wall + 300 * 60000.0, -300, true, "Digitized", "Borrowed"}},
  };
  for (const Case& c : cases) EXPECT_EQ(choose_taken(c.dates, c.kind), c.taken) << c.what;
}

TEST(ChooseTaken, only_the_listed_offsets_are_borrowed_within_two_minutes_of_a_quarter_hour) {
  int listed = 0;
  // The sweep runs to 24 hours on both sides, past the list's ends at -720 and 840, so offsets
  // beyond the list are tried as well.
  for (std::int32_t minutes = -24 * 60; minutes <= 24 * 60; ++minutes) {
    Dates d;
    d.original = unzoned(original_wall);
    // Moving the GPS date back by the offset makes the difference in choose_taken come out as
    // exactly this many minutes.
    d.gps = zoned(original_wall - minutes * 60000.0, 0);
    const Taken t = choose_taken(d, "image");
    const bool borrowed = t.zone == "Borrowed";
    // For 62 the quarter is 60 and two minutes off, so it is borrowed as 60; 63 is three off and
    // is not.
    const auto quarter = static_cast<std::int32_t>(std::round(minutes / 15.0) * 15);
    const bool near = std::abs(minutes - quarter) <= 2;
    EXPECT_EQ(borrowed, near && is_borrowable_offset(quarter)) << minutes;
    if (borrowed) {
      // The offset taken is the rounded one, not the raw difference.
      EXPECT_EQ(t.offset, quarter) << minutes;
    }
    listed += is_borrowable_offset(minutes) ? 1 : 0;
  }
  // Pins the size of the list, so an entry added or dropped by mistake fails here even though the
  // comparison above uses the same list.
  EXPECT_EQ(listed, 45);
  for (const std::int32_t m : {-720, -570, 345, 525, 585, 765, 825, 840}) EXPECT_TRUE(is_borrowable_offset(m)) << m;
  // Each is a quarter-hour multiple that is not listed; 855 lies just past the last entry.
  for (const std::int32_t m : {-90, -630, 90, 750, 855}) EXPECT_FALSE(is_borrowable_offset(m)) << m;
}

}  // namespace
}  // namespace tarvo::scout
