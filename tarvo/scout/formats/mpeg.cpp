// MPEG program streams and elementary video: the sequence header's size and
// aspect, and the running time between the first and the last pack's system
// clock reference, the last taken from the file's last 64 KiB.
#include <string_view>

#include "tarvo/scout/formats/readers.h"
#include "tarvo/scout/formats/running_time.h"

using namespace std::string_view_literals;

namespace tarvo::scout {
namespace {

constexpr std::string_view sequence_code = "\0\0\x01\xB3"sv;
constexpr std::string_view pack_code = "\0\0\x01\xBA"sv;
constexpr std::string_view start_prefix = "\0\0\x01"sv;
constexpr std::uint32_t most_attempts = 256;

// The width of a pixel over its height, by the MPEG-1 aspect code.
constexpr Fraction mpeg1_aspects[16] = {
    {0, 0},     {1, 1},     {49, 33},   {64, 45},   {239, 182}, {36, 29},   {32, 27},   {169, 151},
    {178, 163}, {54, 53},   {196, 201}, {187, 200}, {200, 219}, {127, 147}, {134, 161}, {0, 0},
};

// MPEG-2 codes a display aspect; the pixel's follows from the picture size.
Fraction mpeg2_aspect(unsigned code, std::uint64_t w, std::uint64_t h) {
  switch (code) {
    case 1: return {1, 1};
    case 2: return {4 * h, 3 * w};
    case 3: return {16 * h, 9 * w};
    case 4: return {221 * h, 100 * w};
    default: return {};
  }
}

std::optional<std::uint8_t> soft_byte(Slices& s, std::uint64_t at) {
  const auto held = soft_view_at(s, at, 1);
  if (!held) return std::nullopt;
  return (*held)[0];
}

Read<std::uint8_t> byte_at(Slices& s, std::uint64_t base, std::uint64_t plus) {
  const auto at = offset_sum(base, plus);
  if (!at) return Outcome::overflow();
  return read_u8(s, *at);
}

// A sequence extension right after the sequence header marks MPEG-2.
bool extension_follows(Slices& s, std::uint64_t header) {
  const auto from = offset_sum(header, 12);
  if (!from) return false;
  const auto found = find_pattern(s, *from, start_prefix);
  if (!found || !*found) return false;
  const std::uint64_t f = **found;
  const auto code_at = offset_sum(f, 3), id_at = offset_sum(f, 4);
  if (!code_at || !id_at) return false;
  const auto code = soft_byte(s, *code_at);
  const auto id = soft_byte(s, *id_at);
  return code && id && *code == 0xB5 && (*id >> 4) == 1;
}

// Reads the sequence header at d into the Tip.
Outcome sequence_header(Slices& s, Tip& tip, std::uint64_t d) {
  const auto b4 = byte_at(s, d, 4);
  if (!b4) return b4.error();
  const auto b5 = byte_at(s, d, 5);
  if (!b5) return b5.error();
  const auto b6 = byte_at(s, d, 6);
  if (!b6) return b6.error();
  const std::uint32_t width = std::uint32_t{*b4} * 16 + *b5 / 16u;
  const std::uint32_t height = (*b5 % 16u) * 256 + *b6;
  if (width == 0 || height == 0) return Outcome::malformed("no size in the sequence header");
  tip.raster = {width, height};
  const auto b7 = byte_at(s, d, 7);
  if (!b7) return b7.error();
  const unsigned code = *b7 >> 4;
  tip.pixel_aspect = extension_follows(s, d) ? mpeg2_aspect(code, width, height) : mpeg1_aspects[code];
  return Outcome::parsed();
}

// The pack's system clock reference (33 bits of 90 kHz ticks), in the MPEG-1
// or the MPEG-2 layout told by its marker bits.
Read<std::uint64_t> read_pack_header(Slices& s, std::uint64_t o) {
  const auto from = offset_sum(o, 4);
  if (!from) return Outcome::overflow();
  const auto bytes = view_at(s, *from, 6);
  if (!bytes) return bytes.error();
  const std::uint64_t b4 = (*bytes)[0], b5 = (*bytes)[1], b6 = (*bytes)[2], b7 = (*bytes)[3], b8 = (*bytes)[4],
                      b9 = (*bytes)[5];
  if ((b4 >> 4) == 0x2 && (b4 & 1) && (b6 & 1) && (b8 & 1)) {
    return ((b4 >> 1) & 7) << 30 | b5 << 22 | (b6 >> 1) << 15 | b7 << 7 | b8 >> 1;
  }
  if ((b4 >> 6) == 0x1 && (b9 & 1) && (b4 & 4) && (b6 & 4) && (b8 & 4)) {
    return ((b4 >> 3) & 7) << 30 | (b4 & 3) << 28 | b5 << 20 | (b6 >> 3) << 15 | (b6 & 3) << 13 | b7 << 5 | b8 >> 3;
  }
  return Outcome::malformed("not a pack header");
}

}  // namespace

Outcome parse_mpeg(Slices& s, Tip& tip, std::uint64_t start) {
  tip.format = "mpeg";
  tip.kind = "video";
  const auto sequence = find_pattern(s, start, sequence_code);
  if (!sequence) return sequence.error();
  if (*sequence) {
    const Outcome header = sequence_header(s, tip, **sequence);
    if (header.kind != OutcomeKind::Parsed) return header;
  }
  const Outcome done = *sequence ? Outcome::parsed() : Outcome::limit("no sequence header in the slices");

  const auto first_pack = find_pattern(s, start, pack_code);
  if (!first_pack) return first_pack.error();
  if (!*first_pack) return done;
  const auto first = read_pack_header(s, **first_pack);
  if (!first) return first.error();

  if (!reaches_end(s)) return end_window(s, "clock reference at the end");
  std::uint64_t bound = s.size;
  for (std::uint32_t attempts = 0; attempts < most_attempts; ++attempts) {
    const auto p = find_last(s, pack_code, bound);
    if (!p) break;
    const auto last = read_pack_header(s, *p);
    if (!last) {
      bound = *p;
      continue;
    }
    if (*last >= *first) set_seconds(tip, static_cast<double>(*last - *first) / 90000);
    break;
  }
  return done;
}

}  // namespace tarvo::scout
