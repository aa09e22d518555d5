#include "tarvo/scout/byte_classes.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace tarvo::scout {
namespace {

constexpr std::uint64_t most = std::numeric_limits<std::uint32_t>::max();

std::uint32_t saturate(std::uint64_t value) { return static_cast<std::uint32_t>(std::min(value, most)); }

}  // namespace

Counts count_byte_classes(Bytes tip) {
  // Counted without the table, in blocks small enough for 32-bit sums, so
  // that the compiler turns the loop into vector code (this file is built
  // with vectorising on): an inventory of small files spent half its time
  // here when each byte added one to a counter chosen by a table.
  constexpr std::size_t block = std::size_t{1} << 20;
  std::uint64_t nul = 0;
  std::uint64_t printable = 0;
  std::uint64_t high = 0;
  const std::uint8_t* bytes = tip.data();
  for (std::size_t start = 0; start < tip.size(); start += block) {
    const std::size_t end = std::min(tip.size(), start + block);
    std::uint32_t block_nul = 0;
    std::uint32_t block_printable = 0;
    std::uint32_t block_high = 0;
    for (std::size_t i = start; i < end; ++i) {
      const std::uint8_t b = bytes[i];
      block_nul += static_cast<std::uint32_t>(b == 0);
      block_high += static_cast<std::uint32_t>(b >> 7);
      block_printable += static_cast<std::uint32_t>((static_cast<std::uint8_t>(b - 32) < 95) |
                                                    (static_cast<std::uint8_t>(b - 9) < 5) | (b == 27));
    }
    nul += block_nul;
    printable += block_printable;
    high += block_high;
  }
  const std::uint64_t control = tip.size() - nul - printable - high;
  return {saturate(nul), saturate(control), saturate(printable), saturate(high)};
}

TextOrBinary text_or_binary(Bytes tip, const Counts& counts) {
  if (tip.empty()) return {};
  if (tip.size() >= 2 && ((tip[0] == 0xFF && tip[1] == 0xFE) || (tip[0] == 0xFE && tip[1] == 0xFF))) {
    return {true, false};
  }
  if (counts.nul > 0) return {false, true};
  const std::uint64_t scaled = saturate(std::uint64_t{counts.control} * 100);
  const std::uint64_t others =
      saturate(saturate(std::uint64_t{counts.control} + counts.printable) + std::uint64_t{counts.high});
  return {scaled <= others, false};
}

}  // namespace tarvo::scout
