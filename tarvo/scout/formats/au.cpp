// Sun/NeXT audio files: a fixed header of big-endian numbers.
#include "tarvo/scout/formats/readers.h"
#include "tarvo/scout/formats/running_time.h"

namespace tarvo::scout {
namespace {

// Bytes per sample by encoding; 0 for the encodings the reader does not know.
std::uint32_t sample_bytes(std::uint32_t encoding) {
  switch (encoding) {
    case 1:
    case 2:
    case 27:
      return 1;
    case 3:
      return 2;
    case 4:
      return 3;
    case 5:
    case 6:
      return 4;
    case 7:
      return 8;
    default:
      return 0;
  }
}

}  // namespace

Outcome parse_au(Slices& s, Tip& tip) {
  tip.format = "au";
  tip.kind = "audio";
  // The header-size field at 4 is not needed: the running time comes from
  // the data size alone.
  const auto data_size = read_u32be(s, 8);
  if (!data_size) return data_size.error();
  const auto encoding = read_u32be(s, 12);
  if (!encoding) return encoding.error();
  const auto rate = read_u32be(s, 16);
  if (!rate) return rate.error();
  const auto channels = read_u32be(s, 20);
  if (!channels) return channels.error();

  const std::uint32_t bytes = sample_bytes(*encoding);
  if (bytes == 0) return Outcome::limit("an encoding the reader does not know");
  if (*data_size == 0xFFFFFFFFu) return Outcome::limit("a data size the writer never filled in");
  const double per_second = static_cast<double>(*channels) * static_cast<double>(*rate) * static_cast<double>(bytes);
  if (!(per_second > 0)) return Outcome::malformed("no sample rate");
  set_seconds(tip, static_cast<double>(*data_size) / per_second);
  return Outcome::parsed();
}

}  // namespace tarvo::scout
