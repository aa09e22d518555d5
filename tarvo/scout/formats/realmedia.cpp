// RealMedia files: the properties' duration and the media properties of
// each stream, up to the data chunk.
#include <algorithm>

#include "tarvo/scout/formats/readers.h"
#include "tarvo/scout/formats/running_time.h"

namespace tarvo::scout {
namespace {

constexpr std::uint32_t most_chunks = 256;

// The four-iterator std::equal compares lengths as well as bytes, so a name of another length is
// simply unequal.
bool same(Bytes code, std::string_view name) {
  const Bytes n = as_bytes(name);
  return std::equal(code.begin(), code.end(), n.begin(), n.end());
}

// Turns a refused sum into an overflow Outcome, so callers can return its error() just as they do
// for a failed read.
Read<std::uint64_t> at(std::uint64_t base, std::uint64_t plus) {
  const auto sum = offset_sum(base, plus);
  if (!sum) return Outcome::overflow();
  return *sum;
}

struct Streams {
  bool audio = false;
  bool video = false;
};

// A media properties chunk: the stream's MIME type, and for the first video
// stream its picture size from the type-specific data.
Outcome media_properties(Slices& s, Tip& tip, std::uint64_t chunk, Streams& seen) {
  // The two text lengths shift everything behind them. For a chunk at 0 with a 5-byte name, the
  // MIME length is at 40 + 1 + 5 = 46 and the MIME type at 47.
  const auto name_length_at = at(chunk, 40);
  if (!name_length_at) return name_length_at.error();
  const auto name_length = read_u8(s, *name_length_at);
  if (!name_length) return name_length.error();
  const auto mime_length_at = at(*name_length_at, 1ull + *name_length);
  if (!mime_length_at) return mime_length_at.error();
  const auto mime_length = read_u8(s, *mime_length_at);
  if (!mime_length) return mime_length.error();
  // A type this short cannot hold "audio/" or "video/". Answering Parsed keeps the walk going to
  // the next chunk.
  if (*mime_length < 6) return Outcome::parsed();
  const auto mime_at = at(*mime_length_at, 1);
  if (!mime_at) return mime_at.error();
  const auto mime = view_at(s, *mime_at, 6);
  if (!mime) return mime.error();
  if (same(*mime, "audio/")) seen.audio = true;
  if (!same(*mime, "video/")) return Outcome::parsed();
  seen.video = true;
  // A picture size already found stays; later video streams count only towards the kind.
  if (tip.raster.width != 0) return Outcome::parsed();
  // The type-specific data follows the MIME type and its own 32-bit length.
  const auto specific = at(*mime_at, 4ull + *mime_length);
  // With the MIME type at 47 and 20 bytes long, the data starts at 47 + 4 + 20 = 71, which puts
  // "VIDO" at 75, the width at 83 and the height at 85.
  if (!specific) return specific.error();
  const auto vido_at = at(*specific, 4), width_at = at(*specific, 12), height_at = at(*specific, 14);
  if (!vido_at || !width_at || !height_at) return Outcome::overflow();
  if (!matches_at(s, *vido_at, "VIDO")) return Outcome::parsed();
  const auto width = read_u16be(s, *width_at);
  if (!width) return width.error();
  const auto height = read_u16be(s, *height_at);
  if (!height) return height.error();
  // The size is stored whole or not at all, so a zero in either half leaves the raster open for a
  // later video stream.
  if (*width != 0 && *height != 0) tip.raster = {*width, *height};
  return Outcome::parsed();
}

}  // namespace

Outcome parse_realmedia(Slices& s, Tip& tip) {
  tip.format = "realmedia";
  Streams seen;
  std::uint64_t p = 0;
  // Running out of steps is no failure here: after 256 chunks the loop ends as it does at the data
  // chunk, and what was found so far stands.
  for (std::uint32_t chunks = 0; chunks < most_chunks; ++chunks) {
    const auto code = view_at(s, p, 4);
    if (!code) return code.error();
    const auto size_at = at(p, 4);
    if (!size_at) return size_at.error();
    const auto size = read_u32be(s, *size_at);
    if (!size) return size.error();
    // The size counts the chunk's own header, so this minimum also guarantees that each step moves
    // forward.
    if (*size < 10) return Outcome::malformed("a chunk shorter than its header");
    if (same(*code, "DATA") || same(*code, "INDX")) break;
    if (same(*code, "PROP")) {
      const auto duration_at = at(p, 30);
      if (!duration_at) return duration_at.error();
      const auto duration = read_u32be(s, *duration_at);
      if (!duration) return duration.error();
      // The field holds milliseconds: 90500 becomes 90.5 seconds.
      set_seconds(tip, static_cast<double>(*duration) / 1000);
    } else if (same(*code, "MDPR")) {
      const Outcome read = media_properties(s, tip, p, seen);
      if (read.kind != OutcomeKind::Parsed) return read;
    }
    const auto next = at(p, *size);
    if (!next) return next.error();
    p = *next;
  }
  // Decided after the walk, since a video stream may follow an audio one; video wins when both
  // were seen.
  tip.kind = seen.video ? "video" : seen.audio ? "audio" : "";
  return Outcome::parsed();
}

}  // namespace tarvo::scout
