// ASF files (Windows Media): the header object's children, by GUID.
#include <algorithm>
#include <string_view>

#include "tarvo/scout/formats/readers.h"
#include "tarvo/scout/formats/running_time.h"

using namespace std::string_view_literals;

namespace tarvo::scout {
namespace {

// Walks the children of the header object from offset 30 and matches each by its 16-byte GUID.
// Stream properties tell audio from video and give the raster, file properties give the running
// time and date, and other objects are stepped over by their size. The kind is set after the walk,
// since a video stream may follow an audio one. An error on the way leaves the kind untouched but
// keeps what was already stored.
constexpr std::uint32_t most_objects = 256;

// GUIDs as their 16 stored bytes (the first three fields little-endian).
constexpr std::string_view stream_properties = "\x91\x07\xDC\xB7\xB7\xA9\xCF\x11\x8E\xE6\x00\xC0\x0C\x20\x53\x65"sv;
// The sv suffix carries the full length; a plain literal would end at its first zero byte.
constexpr std::string_view file_properties = "\xA1\xDC\xAB\x8C\x47\xA9\xCF\x11\x8E\xE4\x00\xC0\x0C\x20\x53\x65"sv;
constexpr std::string_view audio_media = "\x40\x9E\x69\xF8\x4D\x5B\xCF\x11\xA8\xFD\x00\x80\x5F\x5C\x44\x2B"sv;
constexpr std::string_view video_media = "\xC0\xEF\x19\xBC\x4D\x5B\xCF\x11\xA8\xFD\x00\x80\x5F\x5C\x44\x2B"sv;

// Milliseconds from 1601-01-01 to 1970-01-01.
constexpr double epoch_1601_ms = 11644473600000.0;

bool same(Bytes guid, std::string_view stored) {
  const Bytes b = as_bytes(stored);
  return std::equal(guid.begin(), guid.end(), b.begin(), b.end());
}

// The sum is checked before the read, so an object near the top of the 64-bit range gives an
// overflow outcome instead of wrapping round to a low offset.
template <class Reader>
auto read_at(Slices& s, std::uint64_t object, std::uint64_t plus, Reader reader)
    -> decltype(reader(s, std::uint64_t{})) {
  const auto at = offset_sum(object, plus);
  if (!at) return Outcome::overflow();
  return reader(s, *at);
}

Read<Bytes> guid_at(Slices& s, std::uint64_t at) { return view_at(s, at, 16); }

struct Streams {
  bool audio = false;
  bool video = false;
};

Outcome stream(Slices& s, Tip& tip, std::uint64_t object, Streams& seen) {
  const auto type = read_at(s, object, 24, guid_at);
  if (!type) return type.error();
  if (same(*type, audio_media)) seen.audio = true;
  if (!same(*type, video_media)) return Outcome::parsed();
  seen.video = true;
  // The first video stream with a non-zero width and height decides the raster; later ones are not
  // measured.
  if (tip.raster.width != 0) return Outcome::parsed();
  const auto width = read_at(s, object, 78, read_u32le);
  if (!width) return width.error();
  const auto height = read_at(s, object, 82, read_u32le);
  if (!height) return height.error();
  if (*width != 0 && *height != 0) tip.raster = {*width, *height};
  return Outcome::parsed();
}

Outcome file(Slices& s, Tip& tip, std::uint64_t object) {
  const auto created = read_at(s, object, 48, read_u64le);
  if (!created) return created.error();
  const auto duration = read_at(s, object, 64, read_u64le);
  if (!duration) return duration.error();
  const auto preroll = read_at(s, object, 80, read_u64le);
  if (!preroll) return preroll.error();
  const auto flags = read_at(s, object, 88, read_u32le);
  if (!flags) return flags.error();
  // A broadcast is still being written: its duration and date mean nothing yet.
  if (*flags & 1) return Outcome::parsed();
  // The play duration counts 100 ns, the preroll milliseconds.
  set_seconds(tip, static_cast<double>(*duration) / 10000000 - static_cast<double>(*preroll) / 1000);
  if (*created != 0) {
    // Dividing by 10000 turns 100 ns units into milliseconds. A count of 116444736000000000 gives
    // exactly 0, the start of 1970, and the last field is then false.
    const double stamp = static_cast<double>(*created) / 10000 - epoch_1601_ms;
    tip.dates.created = {stamp, 0, stamp != 0};
  }
  return Outcome::parsed();
}

}  // namespace

Outcome parse_asf(Slices& s, Tip& tip) {
  tip.format = "asf";
  const auto header_size = read_u64le(s, 16);
  if (!header_size) return header_size.error();
  Streams seen;
  std::uint64_t p = 30;
  // Reaching the bound is no error here: the kind is set from the streams seen so far.
  for (std::uint32_t objects = 0; objects < most_objects && p < *header_size; ++objects) {
    const auto guid = view_at(s, p, 16);
    if (!guid) return guid.error();
    const auto size = read_at(s, p, 16, read_u64le);
    if (!size) return size.error();
    // A size of 0 would leave p in place, reading the same object again.
    if (*size < 24) return Outcome::malformed("an object shorter than its header");
    Outcome read = Outcome::parsed();
    if (same(*guid, stream_properties)) read = stream(s, tip, p, seen);
    if (same(*guid, file_properties)) read = file(s, tip, p);
    if (read.kind != OutcomeKind::Parsed) return read;
    const auto next = offset_sum(p, *size);
    if (!next) return Outcome::overflow();
    p = *next;
  }
  tip.kind = seen.video ? "video" : seen.audio ? "audio" : "";
  return Outcome::parsed();
}

}  // namespace tarvo::scout
