#include "tarvo/scout/byte_classes.h"

#include <algorithm>
#include <array>
#include <limits>

namespace tarvo::scout {
namespace {

enum Class : std::uint8_t { Nul, Control, Printable, High };

constexpr std::array<std::uint8_t, 256> classes = [] {
  std::array<std::uint8_t, 256> table{};
  for (unsigned b = 0; b < 256; ++b) {
    std::uint8_t c = Control;
    if (b == 0) c = Nul;
    else if ((b >= 9 && b <= 13) || b == 27 || (b >= 32 && b <= 126)) c = Printable;
    else if (b >= 128) c = High;
    table[b] = c;
  }
  return table;
}();

constexpr std::uint64_t most = std::numeric_limits<std::uint32_t>::max();

std::uint32_t saturate(std::uint64_t value) { return static_cast<std::uint32_t>(std::min(value, most)); }

}  // namespace

Counts count_byte_classes(Bytes tip) {
  std::uint64_t by_class[4] = {};
  for (const std::uint8_t b : tip) ++by_class[classes[b]];
  return {saturate(by_class[Nul]), saturate(by_class[Control]), saturate(by_class[Printable]),
          saturate(by_class[High])};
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
