/*
 * Splits a tick into UTC calendar parts with integer arithmetic and prints them compactly or
 * through a template; byte counts and integers are printed separately. Both tick printers go
 * through tick_calendar first, so a value out of range panics before any text is made. The month
 * and weekday numbers it yields serve directly as table indexes, which makes their ranges part of
 * the contract.
 */
#include "plim/tick_text.h"

#include <array>
#include <cctype>

#include <fmt/format.h>

#include "plim/panic.h"

namespace plim {
namespace {

constexpr std::array<std::string_view, 12> month_names = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<std::string_view, 7> weekday_names = {
    "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 12> month_short = {
    "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};

void require_tick(std::uint64_t tick) {
  if (!is_tick(tick)) panic(fmt::format("not a tick: {}", tick));
}

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The case rule of the word tokens: keep as many leading letters as a short
// token has, then follow the token's own case.
std::string word_for_token(std::string_view word, std::string_view token) {
  // A token of three letters or fewer cuts the word to its own length: "Mmm" turns "March" into
  // "Mar", and "A" turns "AM" into "A". Longer tokens keep the whole word.
  std::string_view kept = token.size() < 4 ? word.substr(0, token.size()) : word;
  // "MMM" gives "MAR" and "mmm" gives "mar"; a mixed token such as "Mmm" leaves the table's
  // capitals alone.
  if (token == upper(token)) return upper(kept);
  if (token == lower(token)) return lower(kept);
  return std::string(kept);
}

enum class Token {
  Year, MonthName, MonthShort, Month2, Month, WeekdayName, WeekdayShort, Day2, Day,
  Hour12_2, Hour24_2, Hour12, Hour24, Minute2, Second2, Millis3, Hundredths2, Tenths,
  HalfWord, HalfLetter
};

struct TokenRow {
  std::string_view text;
  Token token;
};

// Tried in this order at every position of the template.
constexpr std::array<TokenRow, 30> token_table = {{
    {"YYYY", Token::Year},          {"MMMM", Token::MonthName},    {"Mmmm", Token::MonthName},
    {"mmmm", Token::MonthName},     {"MMM", Token::MonthShort},    {"Mmm", Token::MonthShort},
    {"mmm", Token::MonthShort},     {"MM", Token::Month2},         {"M", Token::Month},
    {"DDDD", Token::WeekdayName},   {"Dddd", Token::WeekdayName},  {"dddd", Token::WeekdayName},
    {"DDD", Token::WeekdayShort},   {"Ddd", Token::WeekdayShort},  {"ddd", Token::WeekdayShort},
    {"DD", Token::Day2},            {"D", Token::Day},             {"hh12", Token::Hour12_2},
    {"hh24", Token::Hour24_2},      {"h12", Token::Hour12},        {"h24", Token::Hour24},
    {"mm", Token::Minute2},         {"ss", Token::Second2},        {"ttt", Token::Millis3},
    {"tt", Token::Hundredths2},     {"t", Token::Tenths},          {"AA", Token::HalfWord},
    {"aa", Token::HalfWord},        {"A", Token::HalfLetter},      {"a", Token::HalfLetter},
}};

std::string token_text(const TokenRow& row, const TickCalendar& c) {
  // Hours 0 and 12 both read as 12 on a twelve-hour clock, and 13 reads as 1.
  const unsigned hour12 = c.hour % 12 == 0 ? 12 : c.hour % 12;
  const std::string_view half = c.hour < 12 ? "AM" : "PM";
  switch (row.token) {
    case Token::Year: return fmt::format("{}", c.year);
    case Token::MonthName:
    case Token::MonthShort: return word_for_token(month_names[c.month - 1], row.text);
    case Token::Month2: return fmt::format("{:02}", c.month);
    case Token::Month: return fmt::format("{}", c.month);
    case Token::WeekdayName:
    case Token::WeekdayShort: return word_for_token(weekday_names[c.weekday], row.text);
    case Token::Day2: return fmt::format("{:02}", c.day);
    case Token::Day: return fmt::format("{}", c.day);
    case Token::Hour12_2: return fmt::format("{:02}", hour12);
    case Token::Hour24_2: return fmt::format("{:02}", c.hour);
    case Token::Hour12: return fmt::format("{}", hour12);
    case Token::Hour24: return fmt::format("{}", c.hour);
    case Token::Minute2: return fmt::format("{:02}", c.minute);
    case Token::Second2: return fmt::format("{:02}", c.second);
    case Token::Millis3: return fmt::format("{:03}", c.millisecond);
    // Cuts instead of rounding: 999 milliseconds give 99 here and 9 as tenths, so the width never
    // grows.
    case Token::Hundredths2: return fmt::format("{:02}", c.millisecond / 10);
    case Token::Tenths: return fmt::format("{}", c.millisecond / 100);
    case Token::HalfWord:
    case Token::HalfLetter: return word_for_token(half, row.text);
  }
  return {};
}

}  // namespace

TickCalendar tick_calendar(std::uint64_t tick) {
  require_tick(tick);
  const std::uint64_t days = tick / 86400000;
  const std::uint64_t of_day = tick % 86400000;
  TickCalendar c;
  // Civil date from days since 1970-01-01 (eras of 400 years from 0000-03-01).
  const std::int64_t z = static_cast<std::int64_t>(days) + 719468;
  // An era has 146097 days. Plain division is enough because z is never negative for a tick.
  const std::int64_t era = z / 146097;
  const std::int64_t doe = z - era * 146097;
  // The year within the era; the correction terms take out leap days, so that dividing by 365
  // holds at the ends of years. For 1970-01-01, doe is 135080 and yoe is 369.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March, so the leap day falls at the end of the year and five months from
  // March span 153 days. For 1970-01-01, doy is 306 and mp is 10, which the next lines turn into
  // day 1 of month 1.
  const std::int64_t mp = (5 * doy + 2) / 153;
  c.day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  c.month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  // January and February belong to the year that began the March before, hence the added 1: 369 +
  // 1600 + 1 is 1970.
  c.year = yoe + era * 400 + (c.month <= 2 ? 1 : 0);
  // Day 0 was a Thursday, which is 4 when Sunday is 0.
  c.weekday = static_cast<unsigned>((days + 4) % 7);
  c.hour = static_cast<unsigned>(of_day / 3600000);
  c.minute = static_cast<unsigned>((of_day / 60000) % 60);
  const std::uint64_t of_minute = of_day % 60000;
  c.second = static_cast<unsigned>(of_minute / 1000);
  c.millisecond = static_cast<unsigned>(of_minute % 1000);
  return c;
}

std::string tick_compact(std::uint64_t tick) {
  const TickCalendar c = tick_calendar(tick);
  // Seconds and milliseconds print as one unpadded count of milliseconds: 9.123 seconds give 9123.
  const unsigned of_minute = c.second * 1000 + c.millisecond;
  int level = 0;
  // The finest part that is not at its first value decides the level, and every coarser part is
  // then printed too. Tick 0 gives "1970", while five in the morning of that day gives
  // "1970jan1.05".
  if (of_minute != 0) level = 5;
  else if (c.minute != 0) level = 4;
  else if (c.hour != 0) level = 3;
  else if (c.day > 1) level = 2;
  else if (c.month > 1) level = 1;
  std::string out = fmt::format("{}", c.year);
  if (level >= 1) out += month_short[c.month - 1];
  if (level >= 2) out += fmt::format("{}", c.day);
  if (level >= 3) out += fmt::format(".{:02}", c.hour);
  if (level >= 4) out += fmt::format("{:02}", c.minute);
  if (level >= 5) out += fmt::format(".{}", of_minute);
  return out;
}

std::string tick_format(std::uint64_t tick, std::string_view pattern) {
  const TickCalendar c = tick_calendar(tick);
  std::string out;
  out.reserve(pattern.size() + 16);
  std::size_t at = 0;
  while (at < pattern.size()) {
    const std::string_view rest = pattern.substr(at);
    const TokenRow* found = nullptr;
    // The first match wins, so a longer token must stand before its own prefix in the table; with
    // "M" ahead of "MM", March would print as "33" instead of "03".
    for (const TokenRow& row : token_table) {
      if (rest.starts_with(row.text)) {
        found = &row;
        break;
      }
    }
    if (found != nullptr) {
      out += token_text(*found, c);
      // Only the template is scanned, so letters in an inserted word are not taken for tokens.
      at += found->text.size();
    } else {
      // Copies one byte at a time; tokens are ASCII, so multi-byte characters pass through
      // unchanged.
      out += pattern[at];
      at += 1;
    }
  }
  return out;
}

std::string size_text(std::uint64_t bytes) {
  if (bytes <= 9999) return fmt::format("{} byte{}", bytes, bytes == 1 ? "" : "s");
  constexpr std::array<std::string_view, 5> units = {" KB", " MB", " GB", " TB", " PB"};
  std::uint64_t unit = 1;
  for (std::string_view name : units) {
    unit *= 1024;
    // Each unit runs to 9999 before the next takes over: 10000 bytes give "9 KB". The product
    // still fits 64 bits at the PB step but would overflow for EB, which is why that unit is
    // handled after the loop.
    if (bytes < 10000 * unit) return fmt::format("{}{}", bytes / unit, name);
  }
  return fmt::format("{} EB", bytes / (unit * 1024));
}

std::string integer_text(std::int64_t value) { return fmt::format("{}", value); }

}  // namespace plim
