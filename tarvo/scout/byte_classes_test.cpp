/*
 * Checks count_byte_classes, which works with branch-free arithmetic in blocks, against the class
 * ranges written as plain comparisons. One test feeds it every byte value once; the other compares
 * it with one_by_one on pseudo-random bytes of chosen lengths.
 */
#include "tarvo/scout/byte_classes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using tarvo::scout::Counts;

// Each byte on its own, as the classes are written down.
Counts one_by_one(const std::vector<std::uint8_t>& bytes) {
  Counts counts{};
  for (const std::uint8_t b : bytes) {
    if (b == 0) {
      ++counts.nul;
    } else if ((b >= 9 && b <= 13) || b == 27 || (b >= 32 && b <= 126)) {
      ++counts.printable;
    } else if (b >= 128) {
      ++counts.high;
    } else {
      // What is left here is 1 to 8, 14 to 26, 28 to 31 and 127.
      ++counts.control;
    }
  }
  return counts;
}

TEST(ByteClasses, every_byte_value_falls_in_its_class) {
  std::vector<std::uint8_t> every(256);
  for (unsigned b = 0; b < 256; ++b) every[b] = static_cast<std::uint8_t>(b);
  const Counts counts = tarvo::scout::count_byte_classes(every);
  EXPECT_EQ(counts.nul, 1u);
  // 9 to 13 give five, escape one, and 32 to 126 ninety-five, 101 in all; control is left with 26.
  EXPECT_EQ(counts.printable, 5u + 1u + 95u);
  EXPECT_EQ(counts.high, 128u);
  EXPECT_EQ(counts.control, 256u - 1u - 101u - 128u);
}

// Lengths around the vector widths and the blocks the count sums in.
TEST(ByteClasses, counts_of_any_length_match_a_count_byte_by_byte) {
  // The fixed seed gives the same bytes on each run, so a failing length can be reproduced.
  std::mt19937 random(7);
  for (const std::size_t length :
       {0u, 1u, 15u, 16u, 17u, 63u, 65u, 65536u, 1048575u, 1048576u, 1048577u, 3u * 1048576u + 5u}) {
    std::vector<std::uint8_t> bytes(length);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    const Counts want = one_by_one(bytes);
    const Counts got = tarvo::scout::count_byte_classes(bytes);
    EXPECT_EQ(got.nul, want.nul) << length;
    EXPECT_EQ(got.control, want.control) << length;
    EXPECT_EQ(got.printable, want.printable) << length;
    EXPECT_EQ(got.high, want.high) << length;
  }
}

}  // namespace
