// Native FLAC files: the stream information, which must be the first
// metadata block.
#include "tarvo/scout/formats/readers.h"
#include "tarvo/scout/formats/running_time.h"

namespace tarvo::scout {

Outcome parse_flac(Slices& s, Tip& tip, std::uint64_t start) {
  tip.format = "flac";
  tip.kind = "audio";
  const auto header_at = offset_sum(start, 4);
  const auto fields_at = offset_sum(start, 18);
  if (!header_at || !fields_at) return Outcome::overflow();
  const auto header = read_u8(s, *header_at);
  if (!header) return header.error();
  if ((*header & 0x7F) != 0) return Outcome::malformed("the first metadata block is not the stream information");
  // 20 bits of sample rate, 3 of channels, 5 of sample size, 36 of total samples.
  const auto fields = read_u64be(s, *fields_at);
  if (!fields) return fields.error();
  const std::uint64_t rate = *fields >> 44;
  const std::uint64_t total = *fields & ((std::uint64_t{1} << 36) - 1);
  if (rate == 0) return Outcome::malformed("no sample rate");
  if (total == 0) return Outcome::limit("total samples not written");
  set_seconds(tip, static_cast<double>(total) / static_cast<double>(rate));
  return Outcome::parsed();
}

}  // namespace tarvo::scout
