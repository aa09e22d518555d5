// AIFF and AIFC files: the common chunk's frame count and its 80-bit
// extended sample rate.
#include <algorithm>
#include <cmath>

#include "tarvo/scout/formats/readers.h"
#include "tarvo/scout/formats/running_time.h"

namespace tarvo::scout {
namespace {

// Walks the chunks that follow the 12-byte form header until COMM turns up, then divides its frame
// count by its sample rate. A failed read goes straight back to the caller, with format and kind
// already set. The bound keeps a file of tiny chunks from holding the walk for long.
constexpr std::uint32_t most_chunks = 256;

}  // namespace

Outcome parse_aiff(Slices& s, Tip& tip) {
  tip.format = "aiff";
  tip.kind = "audio";
  std::uint64_t c = 12;
  for (std::uint32_t chunks = 0;; ++chunks) {
    if (chunks == most_chunks) return Outcome::limit("more chunks than the walk allows");
    const auto size_at = offset_sum(c, 4);
    if (!size_at) return Outcome::overflow();
    const auto code = view_at(s, c, 4);
    if (!code) return code.error();
    const auto size = read_u32be(s, *size_at);
    if (!size) return size.error();
    if (std::equal(code->begin(), code->end(), as_bytes("COMM").begin())) break;
    // Chunks are padded to an even length: a size of 13 moves c by 8 + 13 + 1 = 22.
    const auto next = offset_sum(c, 8ull + *size + (*size & 1u));
    if (!next) return Outcome::overflow();
    c = *next;
  }

  const auto frames_at = offset_sum(c, 10), exponent_at = offset_sum(c, 16), mantissa_at = offset_sum(c, 18);
  if (!frames_at || !exponent_at || !mantissa_at) return Outcome::overflow();
  const auto frames = read_u32be(s, *frames_at);
  if (!frames) return frames.error();
  const auto exponent = read_u16be(s, *exponent_at);
  if (!exponent) return exponent.error();
  const auto mantissa = read_u64be(s, *mantissa_at);
  if (!mantissa) return mantissa.error();
  // The mantissa's binary point stands after its first bit: 2^(e - 16383 - 63).
  const double rate = std::ldexp(static_cast<double>(*mantissa), static_cast<int>(*exponent & 0x7FFFu) - 16446);
  // Exponent 16398 with mantissa 44100 << 48 gives 44100. A zero mantissa or an overflow to
  // infinity stops here, before the division.
  if (!std::isfinite(rate) || !(rate > 0)) return Outcome::malformed("no sample rate");
  set_seconds(tip, static_cast<double>(*frames) / rate);
  return Outcome::parsed();
}

}  // namespace tarvo::scout
