// Matroska and WebM files: the EBML header's document type, then the
// Segment's Info (running time, creation date) and Tracks (the first video
// track's stored and displayed size), never past the first Cluster.
//
// The walks keep their own counters: a search gives up once it has passed
// over 256 elements that are not the one sought, while the Segment and
// Tracks walks stop quietly after 256 children.
#include <bit>
#include <limits>

#include "tarvo/scout/formats/media_values.h"
#include "tarvo/scout/formats/readers.h"
#include "tarvo/scout/formats/running_time.h"

namespace tarvo::scout {
namespace {

// Serves as the end of an element of unknown size, so a loop on `at < end` keeps going until
// something else stops it.
constexpr std::uint64_t unbounded = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint32_t most_elements = 256;
// Milliseconds from 1970-01-01 to 2001-01-01, Matroska's epoch.
constexpr double ms_1970_to_2001 = 978307200000.0;

namespace id {
// Ids are written with their length bits kept, just as read_element returns them: 0x4282 is the
// two bytes 42 82, and 0xAE is a single byte.
constexpr std::uint32_t doc_type = 0x4282;
constexpr std::uint32_t segment = 0x18538067;
constexpr std::uint32_t cluster = 0x1F43B675;
constexpr std::uint32_t info = 0x1549A966;
constexpr std::uint32_t timecode_scale = 0x2AD7B1;
constexpr std::uint32_t duration = 0x4489;
constexpr std::uint32_t date_utc = 0x4461;
constexpr std::uint32_t tracks = 0x1654AE6B;
constexpr std::uint32_t track_entry = 0xAE;
constexpr std::uint32_t track_type = 0x83;
constexpr std::uint32_t video = 0xE0;
constexpr std::uint32_t pixel_width = 0xB0;
constexpr std::uint32_t pixel_height = 0xBA;
constexpr std::uint32_t display_width = 0x54B0;
constexpr std::uint32_t display_height = 0x54BA;
}  // namespace id

constexpr Outcome unknown_size = Outcome::limit("an element of unknown size");
constexpr Outcome ends_before_data = Outcome::malformed("an element that ends before its data");

// Positions are absolute offsets in the file, and the data runs from `data` up to but not
// including `end`.
struct Element {
  std::uint64_t data = 0;
  std::uint32_t id = 0;
  std::uint64_t end = 0;  // `unbounded` for an unknown size
  bool unknown = false;
};

// The byte at x + k, or why it cannot be read.
Read<std::uint8_t> byte_at(Slices& s, std::uint64_t x, std::uint64_t k) {
  const auto at = offset_plus(x, k);
  if (!at) return at.error();
  return read_u8(s, *at);
}

// Reads an element's head: an id and then a size, each with its byte count given by the leading
// zero bits of its first byte. For 42 82 84 at x, the id takes two bytes and the size one; 84
// without its length bit is 4, so data is x + 3 and end is x + 7.
Read<Element> read_element(Slices& s, std::uint64_t x) {
  // An element of unknown size ends at this value, so trying to read the sibling after one stops
  // here.
  if (x == unbounded) return Outcome::overflow();
  const auto first = read_u8(s, x);
  if (!first) return first.error();
  // Four or more leading zero bits would mean an id of at least five bytes, which the 32-bit id
  // could not hold.
  if (*first < 0x10) return Outcome::malformed("an element id longer than the format allows");
  const unsigned id_length = static_cast<unsigned>(std::countl_zero(*first)) + 1;
  std::uint32_t id = *first;
  for (unsigned i = 1; i < id_length; ++i) {
    const auto b = byte_at(s, x, i);
    if (!b) return b.error();
    id = id << 8 | *b;
  }

  const auto size_first = byte_at(s, x, id_length);
  if (!size_first) return size_first.error();
  // A first byte of 01 already means the longest size, eight bytes. That leaves at most 56 value
  // bits, so the shifts below lose nothing.
  if (*size_first == 0) return Outcome::malformed("a size longer than the format allows");
  const unsigned size_length = static_cast<unsigned>(std::countl_zero(*size_first)) + 1;
  const std::uint8_t mask = static_cast<std::uint8_t>(0xFF >> size_length);
  std::uint64_t value = *size_first & mask;
  // A size whose value bits are all ones means unknown, whatever its length: FF is unknown, while
  // 40 7F is a plain 127. With a first byte of 01 the mask is 0, so this starts true and the seven
  // bytes after it decide.
  bool all_ones = (*size_first & mask) == mask;
  for (unsigned i = 1; i < size_length; ++i) {
    const auto b = byte_at(s, x, std::uint64_t{id_length} + i);
    if (!b) return b.error();
    value = value << 8 | *b;
    all_ones = all_ones && *b == 0xFF;
  }

  const auto data = offset_plus(x, std::uint64_t{id_length} + size_length);
  if (!data) return data.error();
  if (all_ones) return Element{*data, id, unbounded, true};
  const auto end = offset_plus(*data, value);
  if (!end) return end.error();
  return Element{*data, id, *end, false};
}

// The first element `wanted` from start to end. Gives up once 256 others
// have been passed over, even when the parent ends there.
Read<std::optional<Element>> search(Slices& s, std::uint64_t start, std::uint64_t end, std::uint32_t wanted) {
  std::uint64_t at = start;
  std::uint32_t others = 0;
  while (at < end) {
    const auto element = read_element(s, at);
    if (!element) return element.error();
    // Tested before the id, so even the sought element is refused when its size is unknown, and
    // callers get elements with a real end.
    if (element->unknown) return unknown_size;
    if (element->id == wanted) return std::optional<Element>(*element);
    if (++others == most_elements) return Outcome::limit("more elements than the walk allows");
    // A head takes at least two bytes, so the position moves forward even past an empty element.
    // An end beyond the parent's just ends the loop.
    at = element->end;
  }
  // Absence is a success holding an empty optional. Callers therefore test twice: once for a
  // failed read, once for an element that is not there.
  return std::optional<Element>();
}

Read<std::optional<Element>> search(Slices& s, const Element& parent, std::uint32_t wanted) {
  // Each search starts again at the parent's first child, so callers can ask for children in any
  // order, whatever their order in the file.
  return search(s, parent.data, parent.end, wanted);
}

Read<std::uint64_t> read_unsigned(Slices& s, const Element& e) {
  // Keeps the unsigned subtraction below from wrapping round to a huge length.
  if (e.end < e.data) return ends_before_data;
  const std::uint64_t length = e.end - e.data;
  if (length == 0 || length > 8) return Outcome::malformed("an integer of a size the format does not allow");
  return read_uint(s, e.data, static_cast<unsigned>(length), ByteOrder::Big);
}

Read<double> read_float(Slices& s, const Element& e) {
  if (e.end < e.data) return ends_before_data;
  const std::uint64_t length = e.end - e.data;
  if (length == 4) {
    const auto bits = read_u32be(s, e.data);
    if (!bits) return bits.error();
    // The four bytes are the bits of an IEEE float, not an integer to convert: 44 7A 00 00 is
    // 1000.0.
    return static_cast<double>(std::bit_cast<float>(*bits));
  }
  if (length == 8) {
    const auto bits = read_u64be(s, e.data);
    if (!bits) return bits.error();
    return std::bit_cast<double>(*bits);
  }
  return Outcome::malformed("a float of a size the format does not allow");
}

// An unsigned size of the video track: 0 when absent or wider than 32 bits.
Read<std::uint32_t> video_size(Slices& s, const Element& video, std::uint32_t wanted) {
  const auto found = search(s, video, wanted);
  if (!found) return found.error();
  if (!*found) return std::uint32_t{0};
  const auto value = read_unsigned(s, **found);
  if (!value) return value.error();
  // Returning 0 makes an oversized value count as absent: the raster stays unset for a stored
  // size, and a displayed size falls back to the stored one.
  if (*value > std::numeric_limits<std::uint32_t>::max()) return std::uint32_t{0};
  return static_cast<std::uint32_t>(*value);
}

Outcome read_info(Slices& s, const Element& info, Tip& tip) {
  // Nanoseconds per tick, used when the file gives no scale of its own.
  double scale = 1000000;
  const auto scale_element = search(s, info, id::timecode_scale);
  if (!scale_element) return scale_element.error();
  if (*scale_element) {
    const auto value = read_unsigned(s, **scale_element);
    if (!value) return value.error();
    scale = static_cast<double>(*value);
  }

  // The scale has to be known first, since the duration is counted in its ticks: 5,000 ticks of
  // 1,000,000 ns are 5 seconds.
  const auto duration = search(s, info, id::duration);
  if (!duration) return duration.error();
  if (*duration) {
    const auto ticks = read_float(s, **duration);
    if (!ticks) return ticks.error();
    set_seconds(tip, scale * *ticks / 1e9);
  }

  const auto date = search(s, info, id::date_utc);
  if (!date) return date.error();
  // A date of another length is passed over without an error, unlike a scale or duration of a
  // wrong size, which ends the read.
  if (*date && (*date)->end >= (*date)->data && (*date)->end - (*date)->data == 8) {
    const auto nanoseconds = read_u64be(s, (*date)->data);
    if (!nanoseconds) return nanoseconds.error();
    // The count is signed, so dates before 2001 come out negative. As an example, 1e15 ns is 1e9
    // ms, which gives 979307200000 ms since 1970.
    const auto since_2001 = static_cast<std::int64_t>(*nanoseconds);
    tip.dates.created = utc_when(static_cast<double>(since_2001) / 1e6 + ms_1970_to_2001);
  }
  return Outcome::parsed();
}

// The first video track of a TrackEntry. `video_found` becomes true when the
// entry is one.
Outcome read_track_entry(Slices& s, const Element& entry, Tip& tip, bool& video_found) {
  const auto type = search(s, entry, id::track_type);
  if (!type) return type.error();
  // An entry with no type, or with a type other than 1 below, is not an error; video_found stays
  // false and read_tracks tries the next entry.
  if (!*type) return Outcome::parsed();
  const auto value = read_unsigned(s, **type);
  if (!value) return value.error();
  if (*value != 1) return Outcome::parsed();
  // Set before the sizes are read, so a video track without usable sizes still keeps the file a
  // video and ends the search for another.
  video_found = true;

  const auto video = search(s, entry, id::video);
  if (!video) return video.error();
  if (!*video) return Outcome::parsed();
  if ((*video)->end < (*video)->data) return ends_before_data;
  const auto width = video_size(s, **video, id::pixel_width);
  if (!width) return width.error();
  const auto height = video_size(s, **video, id::pixel_height);
  if (!height) return height.error();
  // Stops before the raster is set, so a tip never gets one with a zero side from here.
  if (*width == 0 || *height == 0) return Outcome::parsed();
  tip.raster = {*width, *height};

  auto shown_width = video_size(s, **video, id::display_width);
  if (!shown_width) return shown_width.error();
  auto shown_height = video_size(s, **video, id::display_height);
  if (!shown_height) return shown_height.error();
  // Each displayed side falls back to its stored side by itself. The aspect is displayed over
  // stored width against displayed over stored height, cross-multiplied: 720 by 576 shown at 1024
  // by 576 gives 589824 to 414720, or 64 to 45. The 64-bit operands hold the product of two 32-bit
  // sizes.
  const std::uint64_t dw = *shown_width != 0 ? *shown_width : *width;
  const std::uint64_t dh = *shown_height != 0 ? *shown_height : *height;
  // Equal sizes give equal terms, which the recogniser takes as no aspect.
  tip.pixel_aspect = {dw * *height, std::uint64_t{*width} * dh};
  return Outcome::parsed();
}

Outcome read_tracks(Slices& s, const Element& tracks, Tip& tip) {
  bool video_found = false;
  std::uint64_t at = tracks.data;
  for (std::uint32_t children = 0; at < tracks.end && children < most_elements; ++children) {
    const auto child = read_element(s, at);
    if (!child) return child.error();
    if (child->unknown) return unknown_size;
    // Once a video track is found, later entries are stepped over by their heads alone, though a
    // bad head among them still fails the walk.
    if (child->id == id::track_entry && !video_found) {
      const Outcome entry = read_track_entry(s, *child, tip, video_found);
      if (entry.kind != OutcomeKind::Parsed) return entry;
    }
    at = child->end;
  }
  // Replaces the "video" that walk_matroska set at the start; a Tracks element with no entries
  // ends up here too.
  if (!video_found) tip.kind = "audio";
  return Outcome::parsed();
}

}  // namespace

Outcome walk_matroska(Slices& s, Tip& tip) {
  // Both are set before anything is read, so a walk that fails early still leaves a format and a
  // kind in the tip.
  tip.format = "matroska";
  tip.kind = "video";
  const auto header = read_element(s, 0);
  if (!header) return header.error();

  const auto doc_type = search(s, *header, id::doc_type);
  if (!doc_type) return doc_type.error();
  // A header without a document type is accepted and the format stays "matroska".
  if (*doc_type) {
    if ((*doc_type)->end < (*doc_type)->data) return ends_before_data;
    const auto name = view_at(s, (*doc_type)->data, (*doc_type)->end - (*doc_type)->data);
    if (!name) return name.error();
    if (same_bytes(*name, "webm")) tip.format = "webm";
  }

  // The Segment must follow the header directly. Its size may be unknown, in which case the loop
  // below is stopped by a cluster, by having both parts, by the child limit or by a failed read.
  const auto segment = read_element(s, header->end);
  if (!segment) return segment.error();
  if (segment->id != id::segment) return Outcome::malformed("no segment after the header");

  bool info_read = false, tracks_read = false;
  std::uint64_t at = segment->data;
  for (std::uint32_t children = 0; at < segment->end && children < most_elements; ++children) {
    // Stops as soon as both parts are in, so no further heads are read, which could need bytes far
    // into the file.
    if (info_read && tracks_read) break;
    const auto child = read_element(s, at);
    if (!child) return child.error();
    // A live stream's clusters have no size; the walk never enters them.
    if (child->id == id::cluster) break;
    // Has to come after the cluster test, or a stream with clusters of unknown size would end in
    // this error.
    if (child->unknown) return unknown_size;
    if (child->id == id::info) {
      const Outcome info = read_info(s, *child, tip);
      info_read = true;
      // A failed Info ends the walk before a Tracks that follows it; whatever was already put in
      // the tip stays.
      if (info.kind != OutcomeKind::Parsed) return info;
    } else if (child->id == id::tracks) {
      const Outcome tracks = read_tracks(s, *child, tip);
      if (tracks.kind != OutcomeKind::Parsed) return tracks;
      tracks_read = true;
    }
    at = child->end;
  }
  // Tracks is required and Info is not. This is also the result when the Segment ends or the child
  // limit is reached without a Tracks.
  if (!tracks_read) return Outcome::malformed("no tracks before the first cluster");
  return Outcome::parsed();
}

}  // namespace tarvo::scout
