/*
 * Checks the plim tick, size and integer texts, partly against a JSON file of shared cases and
 * partly against values worked out here. Each table test parses that file afresh, picks one named
 * list and compares row by row. The calendar test needs no file: it keeps its own date and steps
 * it alongside the function.
 */
#include "plim/tick_text.h"

#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "plim/panic.h"

namespace {

// A file that cannot be opened reads as empty input, on which parse throws, so the calling test
// fails instead of passing without cases.
nlohmann::json twin_cases() {
  std::ifstream in(VAMU_SOURCE_DIR "/plim/twins/tick_size_cases.json");
  return nlohmann::json::parse(in);
}

// The cases hold their numbers as JSON strings; a bare JSON number would make get throw.
std::uint64_t number(const nlohmann::json& text) {
  return std::stoull(text.get<std::string>());
}

TEST(TickText, compact_texts_match_the_shared_cases) {
  const nlohmann::json cases = twin_cases();  // named, so that it outlives the loop over its member
  // An empty list would let the loop below pass without a single comparison.
  ASSERT_FALSE(cases["tick_compact"].empty());
  for (const auto& row : cases["tick_compact"]) {
    EXPECT_EQ(plim::tick_compact(number(row["tick"])), row["text"].get<std::string>())
        << row["tick"];
  }
}

TEST(TickText, template_texts_match_the_shared_cases) {
  const nlohmann::json cases = twin_cases();  // named, so that it outlives the loop over its member
  ASSERT_FALSE(cases["tick_format"].empty());
  for (const auto& row : cases["tick_format"]) {
    EXPECT_EQ(plim::tick_format(number(row["tick"]), row["pattern"].get<std::string>()),
              row["text"].get<std::string>())
        << row["pattern"];
  }
}

TEST(TickText, size_texts_match_the_shared_cases) {
  const nlohmann::json cases = twin_cases();  // named, so that it outlives the loop over its member
  ASSERT_FALSE(cases["size_text"].empty());
  for (const auto& row : cases["size_text"]) {
    EXPECT_EQ(plim::size_text(number(row["bytes"])), row["text"].get<std::string>());
  }
}

TEST(TickText, is_tick_ends_at_the_year_10000) {
  const nlohmann::json cases = twin_cases();  // named, so that it outlives the loop over its member
  ASSERT_FALSE(cases["is_tick"].empty());
  for (const auto& row : cases["is_tick"]) {
    EXPECT_EQ(plim::is_tick(number(row["value"])), row["is"].get<bool>());
  }
}

TEST(TickText, a_value_past_the_range_panics_with_its_number) {
  // The unary plus turns each lambda into a plain function pointer, which gives both the one type
  // that the braced list needs. The value is midnight of 1 January 10000, the first millisecond
  // out of range.
  for (auto call : {+[] { (void)plim::tick_compact(253402300800000ULL); },
                    +[] { (void)plim::tick_format(253402300800000ULL, "YYYY"); }}) {
    try {
      call();
      FAIL() << "no panic";
    } catch (const plim::Panic& p) {
      EXPECT_EQ(p.message, "not a tick: 253402300800000");
    }
  }
}

TEST(TickText, integer_text_writes_the_smallest_integer) {
  // The smallest value has no positive counterpart in 64 bits, so a conversion that negates first
  // would overflow on it.
  EXPECT_EQ(plim::integer_text(INT64_MIN), "-9223372036854775808");
  EXPECT_EQ(plim::integer_text(0), "0");
  EXPECT_EQ(plim::integer_text(42), "42");
}

// Every day of 400 years against a plain day-by-day walk of the calendar.
TEST(TickText, calendar_agrees_with_a_day_by_day_walk) {
  std::int64_t year = 1970;
  unsigned month = 1, day = 1;
  auto leap = [](std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; };
  const unsigned lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 146097 is 400 * 365 + 97 leap days, one full Gregorian cycle, so the walk meets 2000 (leap)
  // and 2100 (not leap).
  for (std::uint64_t days = 0; days < 146097; ++days) {
    // The last millisecond of the day, 23:59:59.999, is where rounding up would show the next
    // date.
    const auto c = plim::tick_calendar(days * 86400000ULL + 86399999ULL);
    ASSERT_EQ(c.year, year);
    ASSERT_EQ(c.month, month);
    ASSERT_EQ(c.day, day);
    // Day 0 was a Thursday and gives 4, so weekdays count from Sunday as 0.
    ASSERT_EQ(c.weekday, (days + 4) % 7);
    ASSERT_EQ(c.hour, 23u);
    ASSERT_EQ(c.millisecond, 999u);
    const unsigned length = lengths[month - 1] + (month == 2 && leap(year) ? 1 : 0);
    if (++day > length) {
      day = 1;
      if (++month > 12) {
        month = 1;
        ++year;
      }
    }
  }
}

}  // namespace
