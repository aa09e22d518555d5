/*
 * Checks the TIFF reader against small structures built in memory, mostly from a TiffLayout that
 * lists the entries of the first, EXIF and GPS directories. Most tests go through the parse
 * helper, which offers the structure in a tip without a second window, and then compare the
 * Outcome and the TiffFacts. These two are checked apart because facts found before a trouble stay
 * filled in. The tests that need a second window make their own Slices, and the helpers for texts,
 * rationals and dates are also called directly. Tests share no state, so they can run in any
 * order.
 */
#include "tarvo/scout/formats/tiff_structure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tarvo/scout/dates.h"
#include "tarvo/scout/formats/still_test_bytes.h"
#include "tarvo/scout/scout_test_bytes.h"

namespace tarvo::scout {
namespace {

using namespace testing;

// Stands for a plain TIFF file, which has no limit. The overflow test also uses it as the file
// size and derives its base from it.
constexpr std::uint64_t no_limit = std::numeric_limits<std::uint64_t>::max();

// Carries the results out of parse, whose bytes and Slices end with the call.
struct Parse {
  Outcome outcome;
  TiffFacts facts;
  std::uint64_t depth = 0;
};

// parse_tiff over a tip that holds the structure from offset `base`.
Parse parse(const ByteVector& structure, std::uint64_t limit = no_limit, std::size_t base = 0,
            std::optional<std::uint64_t> size = std::nullopt) {
  // Zeros in front move the header to `base`, while the offsets stored in the structure still
  // count from the header.
  ByteVector file(base, 0);
  append(file, structure);
  const Bytes all(file);
  // The tip is cut at window_size and the second window is empty. `size` is the length the file
  // claims: by default the bytes given, so a read beyond them is past the end. A larger `size`
  // makes the same read NotInSlices, because the file goes on where nothing is held.
  Slices s{all.first(std::min<std::size_t>(all.size(), window_size)), {}, 0, size.value_or(file.size()), 0};
  Parse p;
  p.facts = make_tiff_facts();
  p.outcome = parse_tiff(s, base, limit, p.facts);
  p.depth = s.depth;
  return p;
}

// The result is dereferenced without a check, so pass only dates and times that exist. For a date
// the calendar lacks, compare with an empty When instead.
double ms(std::uint32_t y, std::uint32_t mo, std::uint32_t d, std::uint32_t h, std::uint32_t mi, double sec) {
  return *civil_to_ms(y, mo, d, h, mi, sec);
}

Bytes text(std::string_view t) { return as_bytes(t); }

// A layout is written in the order it names, so a loop over both shows that the reader follows the
// header's byte order and not that of the machine.
const ByteOrder both_orders[] = {ByteOrder::Little, ByteOrder::Big};

TEST(TiffStructure, orientation_takes_only_1_to_8_and_a_later_valid_value_replaces) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> values;
    std::uint32_t orientation;
  };
  // An invalid value is ignored and does not reset the field: {6, 9} ends as 6, neither 9 nor the
  // default 1.
  const Case cases[] = {
      {"6", {6}, 6},
      {"0 leaves the 1", {0}, 1},
      {"9 leaves the 1", {9}, 1},
      {"a later 8 replaces 6", {6, 8}, 8},
      {"a later 9 does not replace 6", {6, 9}, 6},
  };
  for (const ByteOrder order : both_orders) {
    for (const Case& c : cases) {
      // Width is a LONG and height a SHORT, so both integer types are covered. The Orientation
      // entries follow in the order of `values`, which decides which one is the later.
      TiffLayout layout{order, {tiff_long(256, 640), tiff_short(257, 480)}, {}, {}, 0, 0};
      for (const std::uint32_t v : c.values) layout.first.push_back(tiff_short(274, v));
      const Parse p = parse(tiff(layout));
      EXPECT_EQ(p.outcome, Outcome::parsed()) << c.what;
      EXPECT_EQ(p.facts.orientation, c.orientation) << c.what;
      EXPECT_EQ(p.facts.width, 640u) << c.what;
      EXPECT_EQ(p.facts.height, 480u) << c.what;
    }
  }
}

TEST(TiffStructure, an_integer_tag_of_another_type_is_passed_over) {
  // A BYTE width and a RATIONAL height leave the zeros of make_tiff_facts in place. The valid
  // Orientation comes last to show that the walk goes on after entries it cannot use.
  const TiffLayout layout{ByteOrder::Little,
                          {tiff_bytes(256, 1, "\x40"), tiff_rationals(257, {{480, 1}}), tiff_short(274, 3)},
                          {},
                          {},
                          0,
                          0};
  const Parse p = parse(tiff(layout));
  EXPECT_EQ(p.facts.width, 0u);
  EXPECT_EQ(p.facts.height, 0u);
  EXPECT_EQ(p.facts.orientation, 3u);
}

TEST(TiffStructure, the_original_date_takes_its_fraction_and_its_stated_offset) {
  for (const ByteOrder order : both_orders) {
    const TiffLayout zoned{
        order,
        {},
        {tiff_ascii(36867, "2024:03:05 14:07:09"), tiff_ascii(37521, "123"), tiff_ascii(36881, "+02:00")},
        {},
        0,
        0};
    const Parse p = parse(tiff(zoned));
    ASSERT_EQ(p.outcome, Outcome::parsed());
    // The stated offset is subtracted from the wall clock: 14:07:09.123 less 120 minutes is
    // 12:07:09.123. The When keeps the 120 beside the UTC stamp.
    EXPECT_EQ(p.facts.dates.original, (When{1709640429123.0, 120, true})) << "12:07:09.123 UTC";

    const TiffLayout local{order, {}, {tiff_ascii(36867, "2024:03:05 14:07:09"), tiff_ascii(37521, "123")},
                           {},    0,  0};
    // Without a stated offset the stamp is 7,200,000 ms larger than the zoned one, and the last
    // field is false, which tells it apart from a date stated at offset 0.
    EXPECT_EQ(parse(tiff(local)).facts.dates.original, (When{1709647629123.0, 0, false})) << "the wall clock";
  }
}

TEST(TiffStructure, each_date_takes_its_own_offset_and_fraction) {
  // DateTime stands in the first directory, but its offset (36880) and fraction (37520) stand in
  // the EXIF directory. The date can therefore be put together only after both have been walked.
  const TiffLayout layout{ByteOrder::Big,
                          {tiff_ascii(306, "2020:01:02 03:04:05")},
                          {tiff_ascii(36868, "2021:06:07 08:09:10"), tiff_ascii(36882, "-03:30"),
                           tiff_ascii(37522, "5"), tiff_ascii(36880, "Z"), tiff_ascii(37520, "050")},
                          {},
                          0,
                          0};
  const Parse p = parse(tiff(layout));
  // "Z" gives offset 0 with the last field true, unlike a date with no offset at all. The fraction
  // "050" adds 50 ms.
  EXPECT_EQ(p.facts.dates.modified, (When{0.05 * 1000 + ms(2020, 1, 2, 3, 4, 5), 0, true}));
  // An offset west of UTC is added back: 08:09:10.5 at -03:30 is 11:39:10.5 UTC, which is 210
  // minutes later.
  EXPECT_EQ(p.facts.dates.digitized, (When{500 + ms(2021, 6, 7, 8, 9, 10) + 210 * 60000.0, -210, true}));
  EXPECT_EQ(p.facts.dates.original, When{});
  EXPECT_EQ(p.facts.dates.gps, When{});
}

TEST(TiffStructure, zone_offsets) {
  struct Case {
    std::string_view text;
    std::optional<std::int32_t> minutes;
  };
  // The sign covers hours and minutes together: "-03:30" is -(3 x 60 + 30) = -210. The range ends
  // at 23:59, or 1439 minutes, on either form. Both parts need two digits, so "+2:00" is refused,
  // and a text left over after the minutes, as in "+02:000", refuses the whole.
  const Case cases[] = {
      {"Z", 0},
      {"+0530", 330},
      {"-03:30", -210},
      {"+02:00", 120},
      {"-0000", 0},
      {"+23:59", 1439},
      {"+24:00", std::nullopt},
      {"+23:60", std::nullopt},
      {"+2:00", std::nullopt},
      {"0200", std::nullopt},
      {"z", std::nullopt},
      {"+02-00", std::nullopt},
      {"+02:000", std::nullopt},
      {"", std::nullopt},
      {"+0a:00", std::nullopt},
      {"+", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_zone_offset(text(c.text)), c.minutes) << c.text;
}

TEST(TiffStructure, sub_seconds) {
  struct Case {
    std::string_view text;
    double fraction;
  };
  // The number of digits sets the scale, so leading zeros count: "050" is 50 / 1000 = 0.05, while
  // "5" is 0.5. A text with a wrong character or a tenth digit gives 0 as a whole, not the value
  // of its good beginning, and 0 leaves the date at its full second.
  const Case cases[] = {
      {"5", 0.5},        {"050", 0.05}, {"123", 0.123}, {"123456789", 123456789 / 1e9},
      {"1234567890", 0}, {"12a", 0},    {"", 0},        {"-5", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_sub_seconds(text(c.text)), c.fraction) << c.text;
}

TEST(TiffStructure, nine_digits_of_sub_seconds_reach_the_stamp) {
  const TiffLayout layout{ByteOrder::Little,
                          {},
                          {tiff_ascii(36867, "2024:03:05 14:07:09"), tiff_ascii(37521, "123456789")},
                          {},
                          0,
                          0};
  // Near 1.7e12 neighbouring doubles lie 1/4096 ms apart. The exact .456789 and the .4568 written
  // here round to the same double, so the comparison can be exact.
  EXPECT_EQ(parse(tiff(layout)).facts.dates.original.stamp, 1709647629123.4568);
}

TEST(TiffStructure, texts_are_cut_at_a_nul_and_trimmed_of_spaces) {
  struct Case {
    std::string_view value;
    std::string_view text;
  };
  // Values with a NUL inside need an explicit length, or the string_view would end at the NUL. The
  // fourth case depends on the order of the steps: trimming before the cut would stop at the NULs
  // and leave a space after "b".
  const Case cases[] = {
      {"abc", "abc"},
      {"  abc  ", "abc"},
      {std::string_view("ab\0cd", 5), "ab"},
      {std::string_view(" a b \0\0", 7), "a b"},
      {"   ", ""},
      {std::string_view("\0abc", 4), ""},
  };
  for (const Case& c : cases) {
    const Bytes t = tiff_text(text(c.value));
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(t.data()), t.size()), c.text);
  }
  // Only 20 bytes are read: a padded date still reads, and bytes after the
  // 20th do not matter.
  const When expected{ms(2024, 3, 5, 14, 7, 9), 0, false};
  // The date has 19 characters, so one leading space just fills the 20 bytes. In the last text the
  // 20th byte is the space, so "+02:00" is never read and the date stays without an offset.
  for (const std::string_view padded :
       {std::string_view(" 2024:03:05 14:07:09"), std::string_view("2024:03:05 14:07:09\0\0\0\0\0", 24),
        std::string_view("2024:03:05 14:07:09 +02:00")}) {
    const TiffLayout layout{ByteOrder::Little, {}, {tiff_bytes(36867, 2, padded)}, {}, 0, 0};
    EXPECT_EQ(parse(tiff(layout)).facts.dates.original, expected) << padded;
  }
  // Two spaces before push the date past the 20 bytes read.
  const TiffLayout pushed{ByteOrder::Little, {}, {tiff_ascii(36867, "  2024:03:05 14:07:09")}, {}, 0, 0};
  // With 21 characters the last digit of the seconds is lost, and the shortened text gives no date
  // at all, not a date with other seconds.
  EXPECT_EQ(parse(tiff(pushed)).facts.dates.original, When{});
}

TEST(TiffStructure, a_later_unreadable_date_replaces_an_earlier_one) {
  // Dates differ from Orientation here: an entry that cannot be read clears what an earlier one
  // with the same tag gave.
  const TiffLayout layout{
      ByteOrder::Little,
      {},
      {tiff_ascii(36867, "2024:03:05 14:07:09"), tiff_ascii(36867, "0000:00:00 00:00:00")},
      {},
      0,
      0};
  EXPECT_EQ(parse(tiff(layout)).facts.dates.original, When{});
}

TEST(TiffStructure, gps_date_and_time) {
  struct Case {
    const char* what;
    std::vector<TiffEntry> gps;
    When expected;
  };
  const auto stamp = [](std::string_view date) { return tiff_ascii(29, date); };
  // `hd` is the denominator of the hours, so a case can ask for 29/2 hours or for the invalid
  // 14/0.
  const auto time = [](std::uint32_t h, std::uint32_t hd, std::uint32_t m, std::uint32_t s) {
    return tiff_rationals(7, {{h, hd}, {m, 1}, {s, 1}});
  };
  // Date and time are both needed, and one without the other gives an empty When. 29/2 hours is
  // 14.5 and counts as 14; the half hour is not carried into the minutes. Seconds do keep their
  // fraction: 955/100 is 9.55. A GPS time is UTC, so a result has offset 0 and true.
  const Case cases[] = {
      {"a date and a time", {stamp("2024:03:05"), time(14, 1, 7, 9)}, {ms(2024, 3, 5, 14, 7, 9), 0, true}},
      {"any separators", {stamp("2024-03-05"), time(14, 1, 7, 9)}, {ms(2024, 3, 5, 14, 7, 9), 0, true}},
      {"seconds keep their fraction",
       {stamp("2024:03:05"), tiff_rationals(7, {{14, 1}, {7, 1}, {955, 100}})},
       {ms(2024, 3, 5, 14, 7, 9.55), 0, true}},
      {"hours are cut to whole numbers",
       {stamp("2024:03:05"), time(29, 2, 7, 9)},
       {ms(2024, 3, 5, 14, 7, 9), 0, true}},
      {"a zero denominator", {stamp("2024:03:05"), time(14, 0, 7, 9)}, {}},
      {"no day", {stamp("2024:03"), time(14, 1, 7, 9)}, {}},
      {"no time", {stamp("2024:03:05")}, {}},
      {"no date", {time(14, 1, 7, 9)}, {}},
      {"a day the calendar lacks", {stamp("2023:02:29"), time(14, 1, 7, 9)}, {}},
      {"hour 24", {stamp("2024:03:05"), time(24, 1, 0, 0)}, {}},
      {"the first instant of 1970 is no date", {stamp("1970:01:01"), time(0, 1, 0, 0)}, {}},
      {"a time of two values is passed over",
       {stamp("2024:03:05"), tiff_rationals(7, {{14, 1}, {7, 1}})},
       {}},
      {"a time that is not RATIONAL is passed over",
       {stamp("2024:03:05"), TiffEntry{7, 4, std::nullopt, {14, 7, 9}, {}, {}}},
       {}},
      {"the date is read from any type",
       {tiff_bytes(29, 7, "2024:03:05"), time(14, 1, 7, 9)},
       {ms(2024, 3, 5, 14, 7, 9), 0, true}},
  };
  for (const ByteOrder order : both_orders) {
    for (const Case& c : cases) {
      const Parse p = parse(tiff({order, {}, {}, c.gps, 0, 0}));
      // The outcome is Parsed even for unusable dates: a bad value costs only itself, not the
      // structure.
      EXPECT_EQ(p.outcome, Outcome::parsed()) << c.what;
      EXPECT_EQ(p.facts.dates.gps, c.expected) << c.what;
    }
  }
}

TEST(TiffStructure, the_place) {
  struct Case {
    const char* what;
    std::vector<TiffEntry> gps;
    Place expected;
  };
  using R = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
  // 33 degrees 51 minutes 54 seconds is 33 + 0.85 + 0.015 = 33.865 degrees. The value is unsigned,
  // and the case negates it for "S".
  const double sydney = 33.0 + 51.0 / 60 + 54.0 / 3600;
  // A place needs both coordinates, within 90 and 180 degrees inclusive: 180 passes, while one
  // second more, 180 + 1/3600, does not. A zero denominator in the minutes alone spoils the whole
  // latitude, and with it the place. An entry with the wrong type or count is skipped before it
  // can replace an earlier good one.
  const Case cases[] = {
      {"south and east",
       {tiff_ascii(1, "S"), tiff_rationals(2, R{{33, 1}, {51, 1}, {54, 1}}), tiff_ascii(3, "E"),
        tiff_rationals(4, R{{151, 1}, {12, 1}, {30, 2}})},
       {-sydney, 151.0 + 12.0 / 60 + 15.0 / 3600, true}},
      {"north and west",
       {tiff_ascii(1, "N"), tiff_rationals(2, R{{10, 1}, {0, 1}, {0, 1}}), tiff_ascii(3, "W"),
        tiff_rationals(4, R{{20, 1}, {30, 1}, {0, 1}})},
       {10, -20.5, true}},
      {"no reference is north and east",
       {tiff_rationals(2, R{{10, 1}, {0, 1}, {0, 1}}), tiff_rationals(4, R{{20, 1}, {0, 1}, {0, 1}})},
       {10, 20, true}},
      {"zero and zero is no place",
       {tiff_rationals(2, R{{0, 1}, {0, 1}, {0, 1}}), tiff_rationals(4, R{{0, 1}, {0, 1}, {0, 1}})},
       {}},
      {"latitude 91",
       {tiff_rationals(2, R{{91, 1}, {0, 1}, {0, 1}}), tiff_rationals(4, R{{20, 1}, {0, 1}, {0, 1}})},
       {}},
      {"longitude 180 is still a place",
       {tiff_rationals(2, R{{90, 1}, {0, 1}, {0, 1}}), tiff_rationals(4, R{{180, 1}, {0, 1}, {0, 1}})},
       {90, 180, true}},
      {"longitude 180 and a bit",
       {tiff_rationals(2, R{{90, 1}, {0, 1}, {0, 1}}), tiff_rationals(4, R{{180, 1}, {0, 1}, {1, 1}})},
       {}},
      {"a zero denominator",
       {tiff_rationals(2, R{{10, 1}, {0, 0}, {0, 1}}), tiff_rationals(4, R{{20, 1}, {0, 1}, {0, 1}})},
       {}},
      {"no longitude", {tiff_rationals(2, R{{10, 1}, {0, 1}, {0, 1}})}, {}},
      {"a latitude of two values is passed over",
       {tiff_rationals(2, R{{10, 1}, {0, 1}}), tiff_rationals(4, R{{20, 1}, {0, 1}, {0, 1}})},
       {}},
      {"a later latitude of another type does not replace",
       {tiff_rationals(2, R{{10, 1}, {0, 1}, {0, 1}}), TiffEntry{2, 4, std::nullopt, {50, 0, 0}, {}, {}},
        tiff_rationals(4, R{{20, 1}, {0, 1}, {0, 1}})},
       {10, 20, true}},
      {"a reference is read from any type",
       {TiffEntry{1, 7, 2, {}, {'S', 0}, {}}, tiff_rationals(2, R{{10, 1}, {0, 1}, {0, 1}}),
        tiff_rationals(4, R{{20, 1}, {0, 1}, {0, 1}})},
       {-10, 20, true}},
  };
  for (const ByteOrder order : both_orders) {
    for (const Case& c : cases) {
      const Parse p = parse(tiff({order, {}, {}, c.gps, 0, 0}));
      EXPECT_EQ(p.outcome, Outcome::parsed()) << c.what;
      EXPECT_EQ(p.facts.place, c.expected) << c.what;
    }
  }
}

TEST(TiffStructure, a_directory_is_read_to_its_256th_entry) {
  struct Case {
    std::size_t entries;  // the last one is Orientation 6
    std::uint32_t orientation;
  };
  // Entry 256 is the last one read. With 257 entries the Orientation falls just outside and the
  // default 1 stays, yet the outcome is still Parsed: the cap shortens the walk without being a
  // trouble.
  for (const Case& c : {Case{255, 6}, Case{256, 6}, Case{257, 1}, Case{300, 1}}) {
    TiffLayout layout{ByteOrder::Little, {}, {}, {}, 0, 0};
    // Tag 700 is one the reader does not look at. It fills all places but the last.
    for (std::size_t i = 0; i + 1 < c.entries; ++i) layout.first.push_back(tiff_short(700, 1));
    layout.first.push_back(tiff_short(274, 6));
    const Parse p = parse(tiff(layout));
    EXPECT_EQ(p.outcome, Outcome::parsed()) << c.entries;
    EXPECT_EQ(p.facts.orientation, c.orientation) << c.entries;
  }
}

TEST(TiffStructure, entries_and_values_past_the_limit_are_passed_over) {
  // The limit cuts the first directory after its second entry: the third is
  // not read, and the second's value (after the directory) is not either.
  const TiffLayout layout{ByteOrder::Little,
                          {tiff_short(274, 6), tiff_ascii(306, "2024:03:05 14:07:09"), tiff_long(256, 9)},
                          {},
                          {},
                          0,
                          0};
  const ByteVector bytes = tiff(layout);
  // The header takes 8 bytes, the entry count 2 and two entries of 12 bytes each 24, so the third
  // entry starts at 34.
  const std::uint64_t after_two = 8 + 2 + 24;
  // The third entry would end at 34 + 12 = 46, and this limit of 45 is one byte short of it. An
  // entry is read only when it fits whole.
  const Parse cut = parse(bytes, after_two + 11);
  EXPECT_EQ(cut.outcome, Outcome::parsed());
  EXPECT_EQ(cut.facts.orientation, 6u);
  EXPECT_EQ(cut.facts.width, 0u) << "the third entry does not end within the limit";
  EXPECT_EQ(cut.facts.dates.modified, When{}) << "the value lies past the limit";

  const Parse whole = parse(bytes);
  EXPECT_EQ(whole.facts.width, 9u);
  EXPECT_EQ(whole.facts.dates.modified.stamp, ms(2024, 3, 5, 14, 7, 9));
}

TEST(TiffStructure, unknown_types_are_passed_over) {
  // Both entries start as valid ones and only their type is changed, so the type alone keeps them
  // from being used. An entry always takes 12 bytes, whatever its type, so the walk can step over
  // it to the height.
  TiffEntry unknown = tiff_short(274, 6);
  unknown.type = 13;
  TiffEntry none = tiff_short(256, 5);
  none.type = 0;
  const Parse p = parse(tiff({ByteOrder::Little, {unknown, none, tiff_short(257, 7)}, {}, {}, 0, 0}));
  EXPECT_EQ(p.facts.orientation, 1u);
  EXPECT_EQ(p.facts.width, 0u);
  EXPECT_EQ(p.facts.height, 7u);
}

TEST(TiffStructure, reduced_and_dng_marks) {
  struct Case {
    const char* what;
    TiffEntry entry;
    bool reduced, dng;
  };
  // Only bit 0 of NewSubfileType counts: 3 (binary 11) and 5 (101) have it, 2 (10) does not. For
  // DNGVersion the presence of the tag is enough. The last case, three 8-byte DOUBLEs, shows that
  // neither type nor value is examined.
  const Case cases[] = {
      {"NewSubfileType 1", tiff_long(254, 1), true, false},
      {"NewSubfileType 3", tiff_long(254, 3), true, false},
      {"NewSubfileType 5 as SHORT", tiff_short(254, 5), true, false},
      {"NewSubfileType 2", tiff_long(254, 2), false, false},
      {"NewSubfileType 0", tiff_long(254, 0), false, false},
      {"DNGVersion as BYTE", tiff_bytes(50706, 1, "\x01\x04\x00\x00"), false, true},
      {"DNGVersion of any type and count", TiffEntry{50706, 12, 3, {}, ByteVector(24, 0), {}}, false, true},
  };
  for (const Case& c : cases) {
    const Parse p = parse(tiff({ByteOrder::Big, {c.entry}, {}, {}, 0, 0}));
    EXPECT_EQ(p.outcome, Outcome::parsed()) << c.what;
    EXPECT_EQ(p.facts.reduced, c.reduced) << c.what;
    EXPECT_EQ(p.facts.dng, c.dng) << c.what;
  }
}

TEST(TiffStructure, headers_and_directories_that_are_not_there) {
  struct Case {
    const char* what;
    ByteVector bytes;
    std::uint64_t limit;
    Outcome outcome;
  };
  const ByteVector good = tiff({ByteOrder::Little, {tiff_short(274, 6)}, {}, {}, 0, 0});
  ByteVector mixed = good;
  mixed[1] = 'M';
  ByteVector forty_three = good;
  // Byte 2 is the low byte of the header's number in little-endian order, so 42 becomes 43, the
  // number of BigTIFF.
  forty_three[2] = 43;
  ByteVector far = good;
  // Bytes 4 to 7 of the header hold the offset of the first directory. 1000 lies beyond the bytes
  // of this small file.
  put_at(far, 4, 1000, 4, ByteOrder::Little);
  // The entry count takes 2 bytes, so a directory at 1000 needs a limit of at least 1002. With
  // 1001 it is malformed; with 1002 it passes that check, and only then does the read meet the end
  // of the file. The limit is thus checked before the bytes. In the last case the directory at 8
  // needs 10, and the limit is 9.
  const Case cases[] = {
      {"II", good, no_limit, Outcome::parsed()},
      {"IM", mixed, no_limit, Outcome::malformed("not a TIFF header")},
      {"JJ", ByteVector{'J', 'J', 42, 0, 8, 0, 0, 0}, no_limit, Outcome::malformed("not a TIFF header")},
      {"43", forty_three, no_limit, Outcome::malformed("not a TIFF header")},
      {"one byte", ByteVector{'I'}, no_limit, Outcome::past_the_end()},
      {"the first directory past the file", far, no_limit, Outcome::past_the_end()},
      {"the first directory past the limit", far, 1001,
       Outcome::malformed("a directory outside its structure")},
      {"a count that ends at the limit is inside", far, 1002, Outcome::past_the_end()},
      {"a count field past a small limit", good, 9, Outcome::malformed("a directory outside its structure")},
  };
  for (const Case& c : cases) EXPECT_EQ(parse(c.bytes, c.limit).outcome, c.outcome) << c.what;
}

TEST(TiffStructure, an_exif_pointer_past_the_file_ends_the_reading_only_without_a_limit) {
  TiffLayout layout{ByteOrder::Little,
                    {tiff_long(256, 64), tiff_long(257, 48), tiff_short(274, 6), tiff_long(34665, 5000)},
                    {},
                    {tiff_ascii(29, "2024:03:05"), tiff_rationals(7, {{1, 1}, {2, 1}, {3, 1}})},
                    0,
                    0};
  const ByteVector bytes = tiff(layout);
  // The EXIF trouble is remembered while the walk goes on to the GPS directory, so the caller gets
  // both the outcome and the facts that could be read.
  const Parse file = parse(bytes);
  EXPECT_EQ(file.outcome, Outcome::past_the_end());
  EXPECT_EQ(file.facts.width, 64u);
  EXPECT_EQ(file.facts.height, 48u);
  EXPECT_EQ(file.facts.orientation, 6u);
  EXPECT_EQ(file.facts.dates.gps.stamp, ms(2024, 3, 5, 1, 2, 3)) << "the GPS directory is still read";

  // Within an APP1 segment that ends before the pointer the directory is
  // outside its structure, which is dropped.
  const Parse segment = parse(bytes, bytes.size());
  EXPECT_EQ(segment.outcome, Outcome::parsed());
  EXPECT_EQ(segment.facts.dates.gps.stamp, ms(2024, 3, 5, 1, 2, 3));
}

TEST(TiffStructure, an_exif_directory_past_the_tip_asks_for_a_window_that_continues_the_tip) {
  // The GPS directory in the tip, the EXIF directory at 70,000 and more.
  TiffLayout layout{ByteOrder::Big,
                    {tiff_ascii(306, "2024:03:05 14:07:09")},
                    {tiff_ascii(36867, "2024:03:05 14:07:09")},
                    {tiff_ascii(29, "2024:03:05"), tiff_rationals(7, {{1, 1}, {2, 1}, {3, 1}})},
                    70000,
                    0,
                    true};
  const ByteVector bytes = tiff(layout);
  const Parse p = parse(bytes);
  // The tip ends at 65,536 and the window is to start 20 bytes earlier, at 65,516. A text of at
  // most 20 bytes that crosses the end of the tip then lies whole inside the window.
  EXPECT_EQ(p.outcome, Outcome::not_in_slices(65536 - 20));
  EXPECT_EQ(p.facts.dates.gps.stamp, ms(2024, 3, 5, 1, 2, 3)) << "read as far as held";
  EXPECT_EQ(p.facts.dates.modified.stamp, ms(2024, 3, 5, 14, 7, 9));
  EXPECT_EQ(p.facts.dates.original, When{});

  // The window that continues the tip holds the rest.
  const Bytes all(bytes);
  // The tip is given again beside the window, since the header and the GPS directory are only
  // there. The second parse starts over from the header.
  Slices again{all.first(window_size), all.subspan(65516), 65516, bytes.size(), 0};
  // Fresh facts are needed: values from the first, incomplete parse would otherwise stay and could
  // hide a read that failed here.
  TiffFacts facts = make_tiff_facts();
  EXPECT_EQ(parse_tiff(again, 0, no_limit, facts), Outcome::parsed());
  EXPECT_EQ(facts.dates.original.stamp, ms(2024, 3, 5, 14, 7, 9));
  EXPECT_EQ(facts.dates.gps.stamp, ms(2024, 3, 5, 1, 2, 3));
}

TEST(TiffStructure, a_header_in_the_window_asks_for_a_window_after_it) {
  // The header at 100,000, the start of a window of 65,536 bytes; the EXIF
  // directory past the window's end.
  ByteVector structure = tiff({ByteOrder::Little, {tiff_long(34665, 70000)}, {}, {}, 0, 0});
  // The zeros fill the window to 65,536 bytes, so it covers 100,000 up to 165,536. The EXIF
  // directory is at 100,000 + 70,000 = 170,000, beyond it.
  structure.resize(window_size, 0);
  const ByteVector tip(1000, 0);
  Slices s{tip, structure, 100000, 1000000, 0};
  TiffFacts facts = make_tiff_facts();
  // The run that holds the header is the window, not the tip, so the request is 165,536 - 20 =
  // 165,516. Counting from the end of the tip would ask for bytes that do not continue the
  // structure.
  EXPECT_EQ(parse_tiff(s, 100000, no_limit, facts), Outcome::not_in_slices(165516));
  EXPECT_EQ(s.depth, 0u) << "nothing of the tip was read";

  // A header that neither slice holds at a low offset asks from 0.
  Slices short_tip{Bytes(tip).first(10), {}, 0, 1000000, 0};
  // When the header itself is not held, the request starts 20 bytes before it, but not below 0: 12
  // - 20 would wrap around in unsigned arithmetic, while 500 gives 480.
  EXPECT_EQ(parse_tiff(short_tip, 12, no_limit, facts), Outcome::not_in_slices(0));
  EXPECT_EQ(parse_tiff(short_tip, 500, no_limit, facts), Outcome::not_in_slices(480));
}

TEST(TiffStructure, offset_sums_that_overflow) {
  // A structure held in a window that ends at the last byte of the 64-bit
  // range: its stored offsets cannot be added to its base.
  constexpr std::uint64_t base = no_limit - 199;
  struct Case {
    const char* what;
    TiffLayout layout;
    std::uint32_t first_offset;
    Outcome outcome;
    std::uint32_t orientation;
  };
  TiffEntry far_value = tiff_ascii(306, "2024:03:05 14:07:09");
  // Setting stored_offset puts this number in the entry in place of the value's real position.
  far_value.stored_offset = 0xFFFFFFF0u;
  // The orientation shows how far the reading came. It stays 1 when the first directory cannot be
  // reached, and is 6 when the entry before the bad offset was already taken.
  const Case cases[] = {
      {"the first directory",
       {ByteOrder::Little, {tiff_short(274, 6)}, {}, {}, 0, 0},
       0xFFFFFFF0u,
       Outcome::overflow(),
       1},
      {"a value's offset",
       {ByteOrder::Little, {tiff_short(274, 6), far_value}, {}, {}, 0, 0},
       8,
       Outcome::overflow(),
       6},
      {"the EXIF pointer",
       {ByteOrder::Little, {tiff_short(274, 6), tiff_long(34665, 0xFFFFFFF0u)}, {}, {}, 0, 0},
       8,
       Outcome::overflow(),
       6},
      {"the GPS pointer",
       {ByteOrder::Little, {tiff_short(274, 6), tiff_long(34853, 0xFFFFFFF0u)}, {}, {}, 0, 0},
       8,
       Outcome::overflow(),
       6},
  };
  for (const Case& c : cases) {
    ByteVector window = tiff(c.layout);
    put_at(window, 4, c.first_offset, 4, ByteOrder::Little);
    // The length must be exactly 200 to match the base, whatever the layout produced.
    window.resize(200, 0);
    const ByteVector tip(100, 0);
    Slices s{tip, window, base, no_limit, 0};
    TiffFacts facts = make_tiff_facts();
    EXPECT_EQ(parse_tiff(s, base, no_limit, facts), c.outcome) << c.what;
    EXPECT_EQ(facts.orientation, c.orientation) << c.what;
  }
}

TEST(TiffStructure, sub_directory_outcomes) {
  // The EXIF directory's trouble is dropped when it is a limit or damage, and
  // passed on when bytes are missing; the GPS directory is read either way.
  const TiffLayout layout{ByteOrder::Little,
                          {tiff_long(34665, 4000)},
                          {},
                          {tiff_ascii(29, "2024:03:05"), tiff_rationals(7, {{1, 1}, {2, 1}, {3, 1}})},
                          0,
                          0};
  const ByteVector bytes = tiff(layout);
  // The claimed size of 100,000 puts the EXIF directory at 4000 inside the file but outside the
  // held bytes. With the true size the same pointer would be past the end, where another window
  // could not help.
  const Parse missing = parse(bytes, no_limit, 0, 100000);
  EXPECT_EQ(missing.outcome, Outcome::not_in_slices(bytes.size() - 20))
      << "the tip is the whole structure here";
  EXPECT_EQ(missing.facts.dates.gps.stamp, ms(2024, 3, 5, 1, 2, 3));

  // A rational past the end ends the GPS walk with that outcome.
  TiffEntry cut_time = tiff_rationals(7, {{1, 1}, {2, 1}, {3, 1}});
  // Offset 5000 lies inside the claimed 10,000 bytes but is not held, so the time cannot be read.
  // The date read before it gives no When by itself.
  cut_time.stored_offset = 5000;
  const Parse gps = parse(tiff({ByteOrder::Little, {}, {}, {tiff_ascii(29, "2024:03:05"), cut_time}, 0, 0}),
                          no_limit, 0, 10000);
  // Only the kind is compared, because the window's offset depends on the length of the built
  // structure.
  EXPECT_EQ(gps.outcome.kind, OutcomeKind::NotInSlices);
  EXPECT_EQ(gps.facts.dates.gps, When{});
}

TEST(TiffStructure, rationals) {
  // Three big-endian RATIONALs of 8 bytes each: 7/2, 1/0 and 9/3.
  const ByteVector bytes{0, 0, 0, 7, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 3};
  Slices s{bytes, {}, 0, bytes.size(), 0};
  const RationalRead first = read_rational(s, 0, 0, ByteOrder::Big);
  ASSERT_FALSE(first.trouble);
  EXPECT_TRUE(first.rational.valid);
  EXPECT_EQ(first.rational.value, 3.5);
  const RationalRead zero = read_rational(s, 0, 1, ByteOrder::Big);
  // A zero denominator is not a trouble, which is kept for bytes that cannot be read. Callers must
  // check `trouble` first and `valid` after it.
  EXPECT_FALSE(zero.rational.valid);
  const RationalTripleRead triple = read_rational_triple(s, 0, ByteOrder::Big);
  ASSERT_FALSE(triple.trouble);
  EXPECT_FALSE(triple.triple.valid) << "one zero denominator";
  // The third value is still worked out after the bad second one, so `values` may be partly filled
  // while `valid` is false.
  EXPECT_EQ(triple.triple.values[2], 3.0);
  // From offset 8 the third RATIONAL would start at 24, just where the bytes end.
  const RationalTripleRead past = read_rational_triple(s, 8, ByteOrder::Big);
  EXPECT_EQ(past.trouble, Outcome::past_the_end());
  // The offset itself fits in 64 bits, but the end of its 8 bytes does not. The end is checked
  // too, so the read cannot wrap round to the start of the file.
  EXPECT_EQ(read_rational(s, no_limit - 2, 0, ByteOrder::Big).trouble, Outcome::overflow());
}

TEST(TiffStructure, assemble_dates_leaves_a_stamp_of_zero_as_no_date) {
  ExifPieces pieces;
  // 120 minutes of local time less the offset of 120 minutes gives a stamp of exactly 0, the value
  // that stands for no date. The whole When is then empty, with the offset and the last field
  // dropped too.
  pieces.original.local = 120 * 60000.0;
  pieces.original.offset = 120;
  const DatesAndPlace out = assemble_dates(pieces);
  EXPECT_EQ(out.dates.original, When{}) << "02:00 at +02:00 is the first instant of 1970";
}

}  // namespace
}  // namespace tarvo::scout
