/*
 * Runs the bounded reads and the searches over small hand-made slices. Most bytes simply count
 * upwards, so a value shows which offset and which slice it was read from. The two case tables
 * make a new Slices for each case, because `depth` lives inside it and would carry over, and they
 * check the answer and `depth` together.
 */
#include "tarvo/scout/slices.h"

#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "tarvo/scout/scout_test_bytes.h"

namespace tarvo::scout {
namespace {

constexpr std::uint64_t top = std::numeric_limits<std::uint64_t>::max();

// Values wrap after 255, so a full tip repeats every 256 bytes. Starting the window at 0x80 tells
// the slices apart where they overlap: at 65,534 the tip holds 0xFE, a window beginning there
// 0x80.
std::vector<std::uint8_t> counting(std::size_t n, std::uint8_t from = 0) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(from + i);
  return v;
}

TEST(BoundedReads, follow_the_read_rule_in_its_order) {
  const auto big_tip = counting(window_size);
  const auto ten = counting(10);
  const auto window = counting(100, 0x80);
  struct Case {
    const char* what;
    Bytes tip;
    bool with_window;
    std::uint64_t window_offset;
    std::uint64_t size;
    std::uint64_t offset;
    Read<std::uint64_t> answer;
    // Expected after a single read from a depth of 0, so 0 means that the tip did not supply the
    // bytes.
    std::uint64_t depth;
  };
  // The values follow from the offsets: 70,096 is byte 96 of a window at 70,000, and 0x80 + 96 is
  // 0xE0. At the upper limit, `top - 4` plus 4 is `top`, which fits but passes the size of `top -
  // 1`, while `top - 2` plus 4 does not fit at all.
  const Case cases[] = {
      {"from the tip", ten, false, 0, 10, 2, 0x02030405, 6},
      {"the tip's last four bytes", ten, false, 0, 10, 6, 0x06070809, 10},
      {"a 10-byte file: 4 at 8 is past the end, never not in the slices", ten, false, 0, 10, 8,
       Read<std::uint64_t>(Outcome::past_the_end()), 0},
      {"a large file: 4 at 70,000 without a window", big_tip, false, 0, 1000000, 70000,
       Read<std::uint64_t>(Outcome::not_in_slices(70000)), 0},
      {"4 at 65,534 straddles the tip's end: not in the slices at the first byte asked", big_tip, false, 0,
       1000000, 65534, Read<std::uint64_t>(Outcome::not_in_slices(65534)), 0},
      {"the straddling read is taken whole from a window that overlaps the tip", big_tip, true, 65534, 1000000,
       65534, 0x80818283, 0},
      {"from the window, depth unchanged", big_tip, true, 70000, 1000000, 70010, 0x8A8B8C8D, 0},
      {"the window's last four bytes", big_tip, true, 70000, 1000000, 70096, 0xE0E1E2E3, 0},
      {"one byte beyond the window", big_tip, true, 70000, 1000000, 70097,
       Read<std::uint64_t>(Outcome::not_in_slices(70097)), 0},
      {"before the window", big_tip, true, 70000, 1000000, 69998, Read<std::uint64_t>(Outcome::not_in_slices(69998)),
       0},
      {"a file that grew: the tip holds more than the size", ten, false, 0, 5, 4, 0x04050607, 8},
      {"a file that shrank: within the size but not held", ten, false, 0, 1000, 8,
       Read<std::uint64_t>(Outcome::not_in_slices(8)), 0},
      {"a file that shrank, with an empty window back", ten, true, 8, 1000, 8,
       Read<std::uint64_t>(Outcome::not_in_slices(8)), 0},
      {"an offset near 2^64", ten, false, 0, top, top - 2, Read<std::uint64_t>(Outcome::overflow()), 0},
      {"an offset sum that just fits", ten, false, 0, top - 1, top - 4, Read<std::uint64_t>(Outcome::past_the_end()), 0},
      {"a window near 2^64 never wraps the subtraction", ten, true, top - 10, top, 50,
       Read<std::uint64_t>(Outcome::not_in_slices(50)), 0},
  };
  for (const Case& c : cases) {
    Slices s{c.tip, {}, 0, c.size, 0};
    if (c.with_window) {
      s.window_offset = c.window_offset;
      // Window offset 8 belongs to the shrunken file alone, which needs an offset that is set with
      // no bytes behind it.
      s.window = c.window_offset == 8 ? Bytes{} : Bytes(window);
    }
    const auto got = read_u32be(s, c.offset);
    // Must stop the test on a mismatch, since the lines below take the value or the error from
    // both sides.
    ASSERT_EQ(got.has_value(), c.answer.has_value()) << c.what;
    if (got) {
      EXPECT_EQ(*got, c.answer.value()) << c.what;
    } else {
      EXPECT_EQ(got.error(), c.answer.error()) << c.what;
    }
    EXPECT_EQ(s.depth, c.depth) << c.what;
  }
}

TEST(BoundedReads, every_width_in_both_byte_orders) {
  const auto bytes = counting(16, 1);
  Slices s{bytes, {}, 0, 16, 0};
  EXPECT_EQ(*read_u8(s, 0), 0x01);
  EXPECT_EQ(*read_u16be(s, 0), 0x0102);
  EXPECT_EQ(*read_u24be(s, 0), 0x010203u);
  EXPECT_EQ(*read_u32be(s, 0), 0x01020304u);
  EXPECT_EQ(*read_u64be(s, 0), 0x0102030405060708u);
  EXPECT_EQ(*read_u16le(s, 0), 0x0201);
  EXPECT_EQ(*read_u24le(s, 0), 0x030201u);
  EXPECT_EQ(*read_u32le(s, 0), 0x04030201u);
  EXPECT_EQ(*read_u64le(s, 8), 0x100F0E0D0C0B0A09u);
  EXPECT_EQ(*read_uint(s, 3, 5, ByteOrder::Big), 0x0405060708u);
  EXPECT_EQ(*read_uint(s, 3, 5, ByteOrder::Little), 0x0807060504u);
  // Set by the 8-byte read at 8, which ends at 16; the 5-byte reads after it end at 8 and do not
  // lower it.
  EXPECT_EQ(s.depth, 16u);
}

TEST(BoundedReads, depth_only_grows) {
  const auto bytes = counting(100);
  Slices s{bytes, {}, 0, 100, 0};
  (void)read_u32be(s, 50);
  (void)read_u32be(s, 10);
  // The read at 50 ends at 54, and the later one at 10 ends only at 14.
  EXPECT_EQ(s.depth, 54u);
}

TEST(MatchesAt, compares_held_bytes_and_raises_depth_match_or_not) {
  const auto tip = counting(20);
  const auto window = counting(10, 0x40);
  // The tip covers 0 to 19 and the window 1,000 to 1,009, with bytes between and after them that
  // neither holds.
  Slices s{tip, window, 1000, 5000, 0};
  EXPECT_FALSE(matches_at(s, 0, "abcd"));
  EXPECT_EQ(s.depth, 4u) << "a failed comparison in the tip still raises depth";
  EXPECT_TRUE(matches_at(s, 1000, "\x40\x41"));
  EXPECT_EQ(s.depth, 4u) << "the window never raises depth";
  // The tip's last two bytes do equal the first two of the pattern; the third lies at 20, outside
  // the tip, and a partial match counts as none.
  EXPECT_FALSE(matches_at(s, 18, "\x12\x13\x14")) << "straddles the tip's end";
  EXPECT_EQ(s.depth, 4u);
  EXPECT_FALSE(matches_at(s, 1008, "\x48\x49\x4A")) << "straddles the window's end";
  EXPECT_FALSE(matches_at(s, top - 1, "ab")) << "an overflowing offset is simply false";
  EXPECT_FALSE(matches_at(s, 4000, "x")) << "not held is false, never an Outcome";
}

TEST(FindPattern, searches_the_tip_then_the_window_and_never_across_the_tip_end) {
  auto tip = counting(64);
  // The counting bytes stop at 63, below the codes of the lower-case letters, so the letters
  // placed here are the only ones in the tip.
  tip[30] = 'x', tip[31] = 'y';
  tip[62] = 'a', tip[63] = 'b';
  // Placed at 62, this window repeats the tip's final "ab" and adds the "c" that the tip lacks. It
  // holds "abc" at 0 and at 5, so a case can tell where the search began.
  std::vector<std::uint8_t> window = {'a', 'b', 'c', 'x', 'y', 'a', 'b', 'c'};
  struct Case {
    const char* what;
    std::uint64_t window_offset;
    bool with_window;
    std::uint64_t start;
    std::string_view pattern;
    std::optional<std::uint64_t> found;
    std::uint64_t depth;
  };
  // With the window at 100, start 103 skips the first "abc" and finds the one at 100 + 5. Start
  // 500 would be 400 bytes in and is held to the window's length of 8. A match at 30 in the tip
  // puts `depth` at 32.
  const Case cases[] = {
      {"in the tip", 0, false, 0, "xy", 30, 32},
      {"at or after the start only", 0, false, 31, "xy", std::nullopt, 0},
      {"not there: none and depth unchanged", 0, false, 0, "zz", std::nullopt, 0},
      {"a pattern whose first byte is the tip's last: not found in the tip", 0, false, 0, "abc", std::nullopt, 0},
      {"the straddling occurrence is found when the window holds it whole", 62, true, 0, "abc", 62, 0},
      {"after the tip, in the window from the start offset", 100, true, 103, "abc", 105, 0},
      {"a start before the window searches the window from its start", 100, true, 40, "abc", 100, 0},
      {"a start past the window's end", 100, true, 500, "abc", std::nullopt, 0},
      {"the tip first, even when the window also holds it", 100, true, 0, "xy", 30, 32},
  };
  for (const Case& c : cases) {
    Slices s{tip, c.with_window ? Bytes(window) : Bytes{}, c.with_window ? c.window_offset : 0, 10000, 0};
    const auto got = find_pattern(s, c.start, c.pattern);
    // A pattern that is not there is still a value, with none inside, so this holds for the cases
    // that find nothing too.
    ASSERT_TRUE(got.has_value()) << c.what;
    EXPECT_EQ(*got, c.found) << c.what;
    EXPECT_EQ(s.depth, c.depth) << c.what;
  }
}

// "bc" stands at index 1, so its offset is `top - 1` plus 1, which just fits; adding its length of
// 2 does not. The match is refused for its end, not for its start.
TEST(FindPattern, an_offset_that_overflows_is_malformed) {
  const auto tip = counting(4);
  std::vector<std::uint8_t> window = {'a', 'b', 'c'};
  Slices s{tip, window, top - 1, top, 0};
  const auto got = find_pattern(s, top - 1, "bc");
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error(), Outcome::overflow());
}

}  // namespace
}  // namespace tarvo::scout
