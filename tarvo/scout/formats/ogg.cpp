// Ogg files: the codec of the first stream from its first packet, and the
// running time from the granule position of that stream's last page, found
// by a backward search over the file's last 64 KiB.
#include <string_view>

#include "tarvo/scout/formats/readers.h"
#include "tarvo/scout/formats/running_time.h"

using namespace std::string_view_literals;

namespace tarvo::scout {
namespace {

constexpr std::uint32_t most_candidates = 256;

// How the first stream counts time.
struct Clock {
  double rate = 0;           // samples or frames a second
  std::uint64_t pre_skip = 0;  // Opus: samples to drop at the start
  std::uint32_t shift = 0;   // Theora: the key-frame shift of the granule
  bool theora = false;
};

Read<std::uint64_t> at(std::uint64_t p, std::uint64_t plus) {
  const auto sum = offset_sum(p, plus);
  if (!sum) return Outcome::overflow();
  return *sum;
}

// Reads of one field at p + plus, in the named width and order.
Read<std::uint64_t> field(Slices& s, std::uint64_t p, std::uint64_t plus, unsigned width, ByteOrder order) {
  const auto offset = at(p, plus);
  if (!offset) return offset.error();
  return read_uint(s, *offset, width, order);
}

// The first packet's identification; sets the kind, and for Theora the
// raster and pixel aspect.
Read<Clock> identify(Slices& s, Tip& tip, std::uint64_t p) {
  Clock clock;
  if (matches_at(s, p, "\x01vorbis"sv)) {
    tip.kind = "audio";
    const auto rate = field(s, p, 12, 4, ByteOrder::Little);
    if (!rate) return rate.error();
    clock.rate = static_cast<double>(*rate);
  } else if (matches_at(s, p, "OpusHead")) {
    tip.kind = "audio";
    const auto pre_skip = field(s, p, 10, 2, ByteOrder::Little);
    if (!pre_skip) return pre_skip.error();
    clock.pre_skip = *pre_skip;
    clock.rate = 48000;
  } else if (matches_at(s, p, "\x7F" "FLAC"sv)) {
    tip.kind = "audio";
    // The stream information's sample rate: the top 20 bits.
    const auto fields = field(s, p, 27, 8, ByteOrder::Big);
    if (!fields) return fields.error();
    clock.rate = static_cast<double>(*fields >> 44);
  } else if (matches_at(s, p, "Speex   ")) {
    tip.kind = "audio";
    const auto rate = field(s, p, 36, 4, ByteOrder::Little);
    if (!rate) return rate.error();
    clock.rate = static_cast<double>(*rate);
  } else if (matches_at(s, p, "\x80theora"sv)) {
    tip.kind = "video";
    const auto width = field(s, p, 14, 3, ByteOrder::Big);
    if (!width) return width.error();
    const auto height = field(s, p, 17, 3, ByteOrder::Big);
    if (!height) return height.error();
    if (*width != 0 && *height != 0) {
      tip.raster = {static_cast<std::uint32_t>(*width), static_cast<std::uint32_t>(*height)};
    }
    const auto numerator = field(s, p, 22, 4, ByteOrder::Big);
    if (!numerator) return numerator.error();
    const auto denominator = field(s, p, 26, 4, ByteOrder::Big);
    if (!denominator) return denominator.error();
    if (*denominator == 0) return Outcome::malformed("no frame rate");
    const auto aspect_numerator = field(s, p, 30, 3, ByteOrder::Big);
    if (!aspect_numerator) return aspect_numerator.error();
    const auto aspect_denominator = field(s, p, 33, 3, ByteOrder::Big);
    if (!aspect_denominator) return aspect_denominator.error();
    tip.pixel_aspect = {*aspect_numerator, *aspect_denominator};
    const auto packed = field(s, p, 40, 2, ByteOrder::Big);
    if (!packed) return packed.error();
    clock.theora = true;
    clock.shift = static_cast<std::uint32_t>((*packed >> 5) & 0x1F);
    clock.rate = static_cast<double>(*numerator) / static_cast<double>(*denominator);
  } else {
    return Outcome::limit("a first packet the reader does not know");
  }
  return clock;
}

}  // namespace

Outcome parse_ogg(Slices& s, Tip& tip) {
  tip.format = "ogg";
  const auto segments = read_u8(s, 26);
  if (!segments) return segments.error();
  const auto serial = read_u32le(s, 14);
  if (!serial) return serial.error();
  const auto clock = identify(s, tip, 27ull + *segments);
  if (!clock) return clock.error();

  if (s.size > s.tip.size() && !reaches_end(s)) return end_window(s, "granule position at the end");

  std::uint64_t bound = s.size;
  for (std::uint32_t candidates = 0; candidates < most_candidates; ++candidates) {
    const auto q = find_last(s, "OggS", bound);
    if (!q) break;
    bound = *q;
    const auto version = field(s, *q, 4, 1, ByteOrder::Little);
    if (!version) return version.error();
    if (*version != 0) continue;
    const auto page_serial = field(s, *q, 14, 4, ByteOrder::Little);
    if (!page_serial) return page_serial.error();
    if (*page_serial != *serial) continue;

    const auto granule = field(s, *q, 6, 8, ByteOrder::Little);
    if (!granule) return granule.error();
    if (*granule == UINT64_MAX) return Outcome::limit("a last page with no packet ending on it");
    std::uint64_t count = 0;
    if (clock->theora) {
      const std::uint64_t low = (std::uint64_t{1} << clock->shift) - 1;
      count = (*granule >> clock->shift) + (*granule & low);
    } else {
      count = *granule > clock->pre_skip ? *granule - clock->pre_skip : 0;
    }
    if (clock->rate > 0) set_seconds(tip, static_cast<double>(count) / clock->rate);
    return Outcome::parsed();
  }
  return Outcome::limit("no page of the first stream at the end");
}

}  // namespace tarvo::scout
