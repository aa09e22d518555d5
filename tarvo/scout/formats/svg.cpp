// SVG documents, recognised in a tip that reads as text: after an optional
// byte-order mark and white space, declarations, processing instructions,
// comments and a document type may stand before the svg element.
#include <algorithm>

#include "tarvo/scout/formats/readers.h"

using namespace std::string_view_literals;

namespace tarvo::scout {
namespace {

constexpr std::uint32_t most_rounds = 256;

bool is_space(std::uint8_t b) { return b == 0x09 || b == 0x0A || b == 0x0C || b == 0x0D || b == 0x20; }

// The next "<" at or after an offset; none also when the search cannot answer.
std::optional<std::uint64_t> next_at(Slices& s, std::uint64_t from, std::string_view pattern) {
  const auto found = find_pattern(s, from, pattern);
  if (!found) return std::nullopt;
  return *found;
}

}  // namespace

bool is_svg(Slices& s, const Tip&) {
  const std::uint64_t start = matches_at(s, 0, "\xEF\xBB\xBF"sv) ? 3 : 0;
  auto q = next_at(s, start, "<");
  if (!q) return false;
  const auto lead = soft_view_at(s, start, *q - start);
  if (!lead || !std::all_of(lead->begin(), lead->end(), is_space)) return false;

  for (std::uint32_t round = 0; round < most_rounds; ++round) {
    if (matches_at(s, *q, "<svg")) return true;
    if (matches_at(s, *q, "<!--")) {
      const auto end = next_at(s, *q, "-->");
      if (!end) return false;
      q = next_at(s, *end, "<");
    } else if (matches_at(s, *q, "<?") || matches_at(s, *q, "<!")) {
      const auto after = offset_sum(*q, 2);
      if (!after) return false;
      q = next_at(s, *after, "<");
    } else {
      return false;
    }
    if (!q) return false;
  }
  return false;
}

Outcome parse_svg(Slices&, Tip& tip) {
  tip.format = "svg";
  tip.kind = "image";
  return Outcome::parsed();
}

}  // namespace tarvo::scout
