// FLV files: the running time and size from the onMetaData tag that opens
// the file, else the running time from the timestamp of the last tag, which
// the last four bytes of the file point to.
#include <bit>

#include "tarvo/scout/formats/media_values.h"
#include "tarvo/scout/formats/readers.h"
#include "tarvo/scout/formats/running_time.h"

using namespace std::string_view_literals;

namespace tarvo::scout {
namespace {

constexpr std::uint32_t most_properties = 256;
constexpr double most_side = 1000000;
// AMF0's string "onMetaData": the string type, a 16-bit length of 10, the letters.
constexpr std::string_view on_meta_data = "\x02\x00\x0A" "onMetaData"sv;

enum Amf : std::uint8_t {
  number = 0,
  boolean = 1,
  string = 2,
  object = 3,
  null = 5,
  undefined = 6,
  ecma_array = 8,
  object_end = 9,
  date = 11,
};

// The properties of the metadata object: duration, width and height.
Outcome read_properties(Slices& s, std::uint64_t at, std::uint64_t data_end, std::uint64_t most, Tip& tip) {
  double width = 0, height = 0;
  for (std::uint64_t n = 0; n < most && at < data_end; ++n) {
    const auto name_length = read_u16be(s, at);
    if (!name_length) return name_length.error();
    const auto name = view_at(s, at + 2, *name_length);  // at + 2 fits: the read above held it
    if (!name) return name.error();
    const std::uint64_t type_at = at + 2 + *name_length;
    const auto type = read_u8(s, type_at);
    if (!type) return type.error();
    if (*name_length == 0 && *type == object_end) break;
    const std::uint64_t value_at = type_at + 1;  // type_at was read: it is below the 64-bit limit
    switch (*type) {
      case number: {
        const auto bits = read_u64be(s, value_at);
        if (!bits) return bits.error();
        const double value = std::bit_cast<double>(*bits);
        if (same_bytes(*name, "width")) width = value;
        if (same_bytes(*name, "height")) height = value;
        if (same_bytes(*name, "duration")) set_seconds(tip, value);
        if (width >= 1 && width <= most_side && height >= 1 && height <= most_side)
          tip.raster = {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
        at = value_at + 8;
        break;
      }
      case boolean:
        at = value_at + 1;
        break;
      case string: {
        const auto length = read_u16be(s, value_at);
        if (!length) return length.error();
        at = value_at + 2 + *length;
        break;
      }
      case null:
      case undefined:
        at = value_at;
        break;
      case date:
        at = value_at + 10;
        break;
      default:
        return Outcome::limit("a metadata value the reader does not step over");
    }
  }
  return Outcome::parsed();
}

Outcome metadata_phase(Slices& s, Tip& tip) {
  const auto header_size = read_u32be(s, 5);
  if (!header_size) return header_size.error();
  const std::uint64_t h = *header_size;  // a 32-bit number: every sum below fits
  const auto first_type = read_u8(s, h + 4);
  if (!first_type) return first_type.error();
  if (*first_type != 18) return Outcome::limit("the first tag is not metadata");
  const auto data_size = read_u24be(s, h + 5);
  if (!data_size) return data_size.error();
  if (!matches_at(s, h + 15, on_meta_data)) return Outcome::limit("no metadata tag first");
  const auto shape = read_u8(s, h + 28);
  if (!shape) return shape.error();
  const std::uint64_t data_end = h + 15 + *data_size;
  if (*shape == object) return read_properties(s, h + 29, data_end, most_properties, tip);
  if (*shape == ecma_array) {
    const auto count = read_u32be(s, h + 29);
    if (!count) return count.error();
    return read_properties(s, h + 33, data_end, std::min<std::uint64_t>(*count, most_properties), tip);
  }
  return Outcome::limit("metadata in a shape the reader does not know");
}

// The running time from the last tag's timestamp; answers `metadata` unless
// a read fails.
Outcome end_phase(Slices& s, Tip& tip, Outcome metadata) {
  if (!reaches_end(s)) return end_window(s, "running time at the end");
  if (s.size < 4) return Outcome::malformed("an offset difference below zero");
  const auto last_size = read_u32be(s, s.size - 4);
  if (!last_size) return last_size.error();
  if (*last_size > s.size - 4) return Outcome::malformed("an offset difference below zero");
  const std::uint64_t t = s.size - 4 - *last_size;
  const auto type = read_u8(s, t);
  if (!type) return type.error();
  if (*type != 8 && *type != 9 && *type != 18) return Outcome::past_the_end("no whole tag at the end");
  const auto data_size = read_u24be(s, t + 1);
  if (!data_size) return data_size.error();
  if (std::uint64_t{*data_size} + 11 != *last_size) return Outcome::past_the_end("no whole tag at the end");
  const auto low = read_u24be(s, t + 4);
  if (!low) return low.error();
  const auto high = read_u8(s, t + 7);
  if (!high) return high.error();
  const std::uint32_t milliseconds = std::uint32_t{*high} << 24 | *low;
  set_seconds(tip, milliseconds / 1000.0);
  return metadata;
}

}  // namespace

Outcome walk_flv(Slices& s, Tip& tip) {
  tip.format = "flv";
  tip.kind = "video";
  const auto flags = read_u8(s, 4);
  if (!flags) return flags.error();
  if ((*flags & 0x05) == 0x04) tip.kind = "audio";
  const Outcome metadata = metadata_phase(s, tip);
  if (tip.seconds > 0) return metadata;
  return end_phase(s, tip, metadata);
}

}  // namespace tarvo::scout
