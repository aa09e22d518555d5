// ISO base media files (MP4, QuickTime, 3GP, M4A, HEIF, AVIF): the top-level
// boxes, then the movie box's header, first picture track and metadata.
//
// Each box walk keeps its own counter, because their limits differ: the top
// level refuses a 257th box, the movie and its user data stop quietly after
// 256, and a search (`walk_boxes`) gives up when the 256th box it examined is
// not the one sought.
#include "tarvo/scout/formats/iso_media.h"

#include <limits>

#include "tarvo/scout/dates.h"
#include "tarvo/scout/formats/media_values.h"
#include "tarvo/scout/formats/readers.h"
#include "tarvo/scout/formats/running_time.h"

using namespace std::string_view_literals;

namespace tarvo::scout {
namespace {

// Clamping with `std::min` turns this into the parent's end, so a child of size 0 fills the rest
// of its parent. A top-level movie box keeps it as it is, and its walk then ends by a failed read
// or by the box count.
constexpr std::uint64_t unbounded = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint32_t most_boxes = 256;
constexpr std::uint32_t most_keys = 256;
// Longer than both key names below (32 and 36 bytes), so a name cut to this length cannot match
// one of them by accident.
constexpr std::uint64_t most_text = 64;
// Seconds from 1904-01-01, the QuickTime epoch, to 1970-01-01.
constexpr double seconds_1904_to_1970 = 2082844800.0;

constexpr std::string_view creation_key = "com.apple.quicktime.creationdate";
constexpr std::string_view location_key = "com.apple.quicktime.location.ISO6709";

constexpr Outcome too_many_boxes = Outcome::limit("more boxes than the walk allows");
constexpr Outcome shorter_than_header = Outcome::malformed("a box shorter than its header");

struct Box {
  std::uint64_t data = 0;  // the first byte after the header
  std::uint32_t type = 0;
  std::uint64_t end = 0;   // exclusive, not clamped; `unbounded` for size 0
  bool to_the_end = false;  // size 0: the box runs to the end of the file
};

// On success the box ends at least 8 bytes after `x`, since a size that does not cover its own
// header is refused. The walks rely on this to move forward. The end may still lie past the parent
// or the file; callers clamp it or compare it themselves.
Read<Box> read_box_header(Slices& s, std::uint64_t x) {
  const auto type_at = offset_plus(x, 4);
  if (!type_at) return type_at.error();
  const auto size = read_u32be(s, x);
  if (!size) return size.error();
  const auto type = read_u32be(s, *type_at);
  if (!type) return type.error();
  if (*size == 0) return Box{x + 8, *type, unbounded, true};
  // Size 1 means that a 64-bit size follows the type, which makes the header 16 bytes long. That
  // size counts from `x` as well: 24 stands for 16 bytes of header and 8 of data.
  if (*size == 1) {
    const auto past_large = offset_plus(x, 16);
    if (!past_large) return past_large.error();
    const auto large = read_u64be(s, x + 8);
    if (!large) return large.error();
    if (*large < 16) return shorter_than_header;
    const auto end = offset_plus(x, *large);
    if (!end) return end.error();
    return Box{x + 16, *type, *end, false};
  }
  if (*size < 8) return shorter_than_header;
  const auto end = offset_plus(x, *size);
  if (!end) return end.error();
  return Box{x + 8, *type, *end, false};
}

// The first child of type `wanted` between start and end, its end clamped
// to `end`; none when the children end first.
Read<std::optional<Box>> walk_boxes(Slices& s, std::uint64_t start, std::uint64_t end, std::uint32_t wanted) {
  std::uint64_t at = start;
  std::uint32_t examined = 0;
  while (at < end) {
    auto box = read_box_header(s, at);
    if (!box) return box.error();
    Box found = *box;
    // The clamp can put the end before `data` when a header straddles the parent's end, so code
    // that subtracts the two must compare them first.
    found.end = std::min(end, found.end);
    ++examined;
    if (found.type == wanted) return std::optional<Box>(found);
    // The match is tested first, so a 256th box of the wanted type is still found. When the 256th
    // is another type the answer is a limit, even if the children end right there.
    if (examined == most_boxes) return too_many_boxes;
    at = found.end;
  }
  return std::optional<Box>();
}

struct BrandRow {
  std::string_view format;
  std::string_view kind;
  bool animated;
};

// Exact names, trailing spaces included, are tested before the "3g" prefix, which covers brands
// such as "3gp5" and "3g2a". Whatever matches nothing, "M4V " for one, is an MP4 video.
BrandRow brand_row(Bytes brand) {
  const std::string_view b(reinterpret_cast<const char*>(brand.data()), brand.size());
  for (const auto m : {"M4A "sv, "M4B "sv, "M4P "sv})
    if (b == m) return {"m4a", "audio", false};
  if (b == "avif") return {"avif", "image", false};
  if (b == "avis") return {"avif", "image", true};
  for (const auto h : {"heic"sv, "heim"sv, "heis"sv, "heix"sv, "hevc"sv, "hevx"sv, "mif1"sv})
    if (b == h) return {"heic", "image", false};
  if (b == "msf1") return {"heic", "image", true};
  if (b == "qt  ") return {"mov", "video", false};
  if (b.starts_with("3g")) return {"3gp", "video", false};
  return {"mp4", "video", false};
}

// A 32- or 64-bit field at base + k.
Read<std::uint64_t> field(Slices& s, std::uint64_t base, std::uint64_t k, unsigned width) {
  const auto at = offset_plus(base, k);
  if (!at) return at.error();
  return read_uint(s, *at, width, ByteOrder::Big);
}

// The subtraction is done in double because an unsigned one would wrap for dates before 1970: 1000
// gives -2082843800 seconds.
When date_from_1904(std::uint64_t seconds) {
  if (seconds == 0) return {};
  return utc_when((static_cast<double>(seconds) - seconds_1904_to_1970) * 1000.0);
}

// Version 1 widens both dates and the duration to 64 bits, while the time scale stays at 32. The
// offsets of date, date, scale and duration thus go from 4, 8, 12, 16 to 4, 12, 20, 24. All reads
// come before the first write to `tip`, so a header cut in the middle sets nothing.
Outcome read_movie_header(Slices& s, const Box& mvhd, Tip& tip) {
  const auto version = read_u8(s, mvhd.data);
  if (!version) return version.error();
  const bool long_fields = *version == 1;
  const unsigned wide = long_fields ? 8 : 4;
  const auto created = field(s, mvhd.data, 4, wide);
  if (!created) return created.error();
  const auto modified = field(s, mvhd.data, long_fields ? 12 : 8, wide);
  if (!modified) return modified.error();
  const auto scale = field(s, mvhd.data, long_fields ? 20 : 12, 4);
  if (!scale) return scale.error();
  const auto duration = field(s, mvhd.data, long_fields ? 24 : 16, wide);
  if (!duration) return duration.error();
  // The duration counts units of the time scale: 3000 at a scale of 600 is 5 seconds. A scale of 0
  // would divide by zero, so the running time is then left alone.
  if (*scale != 0) set_seconds(tip, static_cast<double>(*duration) / static_cast<double>(*scale));
  // Testing for zero here keeps an empty date from overwriting what `tip` already holds.
  if (*created != 0) tip.dates.created = date_from_1904(*created);
  if (*modified != 0) tip.dates.modified = date_from_1904(*modified);
  return Outcome::parsed();
}

// The four values are the matrix's turning part in 16.16 fixed point, so 0x10000 is 1. The match
// is exact: 0, 1, -1, 0 is a quarter turn and gives 6, while the same turn scaled by two, or a
// mirrored matrix, gives 1.
std::uint32_t orientation_of(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
  constexpr std::int32_t one = 0x10000, minus_one = -0x10000;
  if (a == minus_one && b == 0 && c == 0 && d == minus_one) return 3;
  if (a == 0 && b == one && c == minus_one && d == 0) return 6;
  if (a == 0 && b == minus_one && c == one && d == 0) return 8;
  return 1;
}

struct TrackHeader {
  std::uint32_t width = 0;   // the integer parts of the display size
  std::uint32_t height = 0;
  std::uint32_t orientation = 1;
};

// `track` is written after all six reads have worked, so it holds either its defaults or a
// complete header.
Outcome read_track_header(Slices& s, const Box& tkhd, TrackHeader& track) {
  const auto version = read_u8(s, tkhd.data);
  if (!version) return version.error();
  // Version 1 stores two dates and the duration in 8 bytes instead of 4, which moves the matrix by
  // 12.
  const auto matrix = offset_plus(tkhd.data, *version == 1 ? 52 : 40);
  if (!matrix) return matrix.error();
  std::uint64_t values[6];
  // The matrix has nine 4-byte values in rows of three. Offsets 0, 4, 12 and 16 skip the third
  // column; 36 and 40 are the width and height that follow the matrix.
  constexpr std::uint64_t at[6] = {0, 4, 12, 16, 36, 40};
  for (int i = 0; i < 6; ++i) {
    const auto v = field(s, *matrix, at[i], 4);
    if (!v) return v.error();
    values[i] = *v;
  }
  // Narrowing to 32 bits first brings the sign back: 0xFFFF0000 becomes -0x10000.
  const auto fixed = [](std::uint64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); };
  track.orientation = orientation_of(fixed(values[0]), fixed(values[1]), fixed(values[2]), fixed(values[3]));
  // The sizes are 16.16 fixed point as well: 0x00400000 >> 16 is 64, and a fraction is dropped.
  track.width = static_cast<std::uint32_t>(values[4] >> 16);
  track.height = static_cast<std::uint32_t>(values[5] >> 16);
  return Outcome::parsed();
}

constexpr Outcome no_sample_description = Outcome::malformed("a picture track with no sample description");

// The picture track's sample description: stored size and pixel aspect.
Outcome read_picture_track(Slices& s, const Box& mdia, const TrackHeader& track, Tip& tip) {
  const auto minf = walk_boxes(s, mdia.data, mdia.end, four_cc("minf"));
  if (!minf) return minf.error();
  if (!*minf) return no_sample_description;
  const auto stbl = walk_boxes(s, (*minf)->data, (*minf)->end, four_cc("stbl"));
  if (!stbl) return stbl.error();
  if (!*stbl) return no_sample_description;
  const auto stsd = walk_boxes(s, (*stbl)->data, (*stbl)->end, four_cc("stsd"));
  if (!stsd) return stsd.error();
  if (!*stsd) return no_sample_description;

  // The entries come after 4 bytes of version and flags and a 4-byte count. The count is not used;
  // whether an entry exists is judged by the box's end.
  const auto entry_at = offset_plus((*stsd)->data, 8);
  if (!entry_at) return entry_at.error();
  if (*entry_at >= (*stsd)->end) return Outcome::malformed("a sample description with no entry");
  const auto entry = read_box_header(s, *entry_at);
  if (!entry) return entry.error();
  // `read_box_header` does not clamp, and an entry that claims to be longer than its parent must
  // not widen the search for `pasp`.
  const std::uint64_t entry_end = std::min(entry->end, (*stsd)->end);
  // A picture entry has 78 bytes of fixed fields before its child boxes. Requiring them all also
  // keeps the reads at 24 and 26 inside the entry.
  const auto children = offset_plus(entry->data, 78);
  if (!children) return children.error();
  if (*children > entry_end) return Outcome::malformed("a sample entry shorter than a picture's fields");
  const auto width = field(s, entry->data, 24, 2);
  if (!width) return width.error();
  const auto height = field(s, entry->data, 26, 2);
  if (!height) return height.error();
  if (*width == 0 || *height == 0) return Outcome::malformed("a zero size in the sample description");

  bool aspect_from_pasp = false;
  const auto pasp = walk_boxes(s, *children, entry_end, four_cc("pasp"));
  if (!pasp) {
    // Damaged or too many child boxes cost just the `pasp` value, and the track header is used in
    // its place. A failure of another kind ends the reading, size included.
    const OutcomeKind k = pasp.error().kind;
    if (k != OutcomeKind::Limit && k != OutcomeKind::Malformed) return pasp.error();
  } else if (*pasp) {
    const auto horizontal = field(s, (*pasp)->data, 0, 4);
    if (!horizontal) return horizontal.error();
    const auto vertical = field(s, (*pasp)->data, 4, 4);
    if (!vertical) return vertical.error();
    // A ratio with a zero in it is useless, so such a box counts as absent.
    if (*horizontal != 0 && *vertical != 0) {
      tip.pixel_aspect = {*horizontal, *vertical};
      aspect_from_pasp = true;
    }
  }
  if (!aspect_from_pasp) {
    // Without a display size, or with one equal to the stored size, there is no stretch to report,
    // and 0:0 says so.
    if (track.width == 0 || track.height == 0 || (track.width == *width && track.height == *height)) {
      tip.pixel_aspect = {0, 0};
    } else {
      // A pixel's shape is (display width / stored width) : (display height / stored height),
      // multiplied out to stay in integers. A 1920 x 1080 display of 1440 x 1080 stored gives
      // 2073600:1555200, which is 4:3. The ratio is not reduced.
      tip.pixel_aspect = {std::uint64_t{track.width} * *height, std::uint64_t{track.height} * *width};
    }
  }
  // This is the stored size, before any turn by the orientation.
  tip.raster = {static_cast<std::uint32_t>(*width), static_cast<std::uint32_t>(*height)};
  tip.orientation = track.orientation;
  return Outcome::parsed();
}

// One track box. `picture` becomes true when it was the picture track.
Outcome read_track(Slices& s, const Box& trak, Tip& tip, bool& picture) {
  TrackHeader track;
  std::uint64_t at = trak.data;
  std::uint32_t examined = 0;
  while (at < trak.end) {
    const auto child = read_box_header(s, at);
    if (!child) return child.error();
    Box box = *child;
    box.end = std::min(trak.end, box.end);
    ++examined;
    if (box.type == four_cc("tkhd")) {
      const Outcome read = read_track_header(s, box, track);
      if (read.kind != OutcomeKind::Parsed) return read;
    } else if (box.type == four_cc("mdia")) {
      const auto hdlr = walk_boxes(s, box.data, box.end, four_cc("hdlr"));
      if (!hdlr) return hdlr.error();
      if (!*hdlr) return Outcome::parsed();
      // The handler type follows 4 bytes of version and flags and 4 more bytes.
      const auto handler_at = offset_plus((*hdlr)->data, 8);
      if (!handler_at) return handler_at.error();
      const auto handler = view_at(s, *handler_at, 4);
      if (!handler) return handler.error();
      if (!same_bytes(*handler, "vide")) return Outcome::parsed();
      picture = true;
      return read_picture_track(s, box, track, tip);
    }
    // Tested after the box was handled, so an `mdia` in 256th place is still read.
    if (examined == most_boxes) return Outcome::limit("more boxes in a track than the walk allows");
    at = box.end;
  }
  return Outcome::parsed();
}

// The value of a `data` box: from 8 bytes into its data, at most 64 bytes.
Read<Bytes> data_value(Slices& s, const Box& data) {
  const auto start = offset_plus(data.data, 8);
  if (!start) return start.error();
  // The clamped end may lie before the value starts; the unsigned difference would then wrap to a
  // huge length.
  const std::uint64_t left = data.end > *start ? data.end - *start : 0;
  return view_at(s, *start, std::min(most_text, left));
}

bool is_one_of(Bytes bytes, std::initializer_list<std::string_view> names) {
  for (const std::string_view n : names)
    if (same_bytes(bytes, n)) return true;
  return false;
}

// Two lists work together: `keys` names the entries, and each item in `ilst` carries, in place of
// a box type, the number of its key, counted from 1. The first loop finds the numbers of the two
// wanted keys, the second reads the items with those numbers. If a key name is listed twice, the
// later number wins.
Outcome read_quicktime_keys(Slices& s, const Box& meta, Tip& tip) {
  const auto probe_at = offset_plus(meta.data, 4);
  if (!probe_at) return probe_at.error();
  // A QuickTime metadata box has no version and flags: its first child's
  // type then stands where an ISO one's size would be.
  std::uint64_t children = *probe_at;
  // A soft view that fails leaves the ISO layout assumed, with the children after version and
  // flags.
  if (const auto probe = soft_view_at(s, *probe_at, 4); probe && is_one_of(*probe, {"hdlr", "ilst", "keys", "mhdr"}))
    children = meta.data;

  const auto keys = walk_boxes(s, children, meta.end, four_cc("keys"));
  if (!keys) return keys.error();
  const auto ilst = walk_boxes(s, children, meta.end, four_cc("ilst"));
  if (!ilst) return ilst.error();
  if (!*keys || !*ilst) return Outcome::parsed();

  const auto count = field(s, (*keys)->data, 4, 4);
  if (!count) return count.error();
  const auto first = offset_plus((*keys)->data, 8);
  if (!first) return first.error();
  std::uint64_t at = *first;
  std::uint32_t date_key = 0, place_key = 0;
  // The count comes from the file, so it is capped here, and the loop also stops at the end of the
  // box.
  const std::uint64_t entries = std::min<std::uint64_t>(*count, most_keys);
  for (std::uint32_t number = 1; number <= entries && at < (*keys)->end; ++number) {
    const auto key_size = read_u32be(s, at);
    if (!key_size) return key_size.error();
    // A smaller size would wrap in the subtraction below, and a size of 0 would keep `at` where it
    // is.
    if (*key_size < 8) return Outcome::malformed("a key shorter than its header");
    const auto name_at = offset_plus(at, 8);
    if (!name_at) return name_at.error();
    const auto name = view_at(s, *name_at, std::min<std::uint64_t>(*key_size - 8, most_text));
    if (!name) return name.error();
    if (same_bytes(*name, creation_key)) date_key = number;
    if (same_bytes(*name, location_key)) place_key = number;
    const auto next = offset_plus(at, *key_size);
    if (!next) return next.error();
    at = *next;
  }

  at = (*ilst)->data;
  std::uint32_t items = 0;
  while (at < (*ilst)->end) {
    const auto read = read_box_header(s, at);
    if (!read) return read.error();
    Box item = *read;
    item.end = std::min((*ilst)->end, item.end);
    ++items;
    const std::uint32_t number = item.type;
    // 0 means that the key was not found, so an item numbered 0 must not match it.
    if (number != 0 && (number == date_key || number == place_key)) {
      const auto data = walk_boxes(s, item.data, item.end, four_cc("data"));
      if (!data) return data.error();
      if (*data) {
        const auto value = data_value(s, **data);
        if (!value) return value.error();
        // An unreadable date stores the zero `When`, whereas an unreadable place keeps the earlier
        // one.
        if (number == date_key) tip.dates.apple = read_zoned_date(*value);
        if (number == place_key) {
          if (const auto place = parse_iso6709(*value)) tip.place = *place;
        }
      }
    }
    if (items == most_boxes) return too_many_boxes;
    at = item.end;
  }
  return Outcome::parsed();
}

// A metadata reading that ends with a limit or damage leaves the movie walk
// going; what it set before it stopped stays.
bool metadata_goes_on(const Outcome& o) {
  return o.kind == OutcomeKind::Parsed || o.kind == OutcomeKind::Limit || o.kind == OutcomeKind::Malformed;
}

// The place box's text; its data start + 4 is known to fit.
Outcome read_place(Slices& s, const Box& xyz, Tip& tip) {
  const std::uint64_t text_at = xyz.data + 4;
  const auto stated = read_u16be(s, xyz.data);
  if (!stated) return stated.error();
  // The length is the least of what the text states, 64 bytes and what is left of the box. A
  // stated 60 in a box that holds 18 more bytes reads 18.
  const std::uint64_t left = xyz.end > text_at ? xyz.end - text_at : 0;
  const auto text = view_at(s, text_at, std::min({std::uint64_t{*stated}, most_text, left}));
  if (!text) return text.error();
  if (const auto place = parse_iso6709(*text)) tip.place = *place;
  return Outcome::parsed();
}

// The user data; answers Parsed when the movie walk goes on.
Outcome read_user_data(Slices& s, const Box& udta, Tip& tip) {
  constexpr std::uint32_t place_type = 0xA978797A;  // A9 'x' 'y' 'z'
  std::uint64_t at = udta.data;
  for (std::uint32_t examined = 0; at < udta.end && examined < most_boxes; ++examined) {
    const auto read = read_box_header(s, at);
    if (!read) {
      const OutcomeKind k = read.error().kind;
      if (k == OutcomeKind::Limit || k == OutcomeKind::Malformed) return Outcome::parsed();
      return read.error();
    }
    Box box = *read;
    box.end = std::min(udta.end, box.end);
    if (box.type == four_cc("meta")) {
      const Outcome keys = read_quicktime_keys(s, box, tip);
      if (!metadata_goes_on(keys)) return keys;
    } else if (box.type == place_type) {
      // `read_place` adds 4 to the data start without a check of its own, so the sum is tested
      // here.
      if (!offset_sum(box.data, 4)) return Outcome::parsed();  // the user data ends quietly
      const Outcome place = read_place(s, box, tip);
      if (place.kind != OutcomeKind::Parsed) return place;
    }
    at = box.end;
  }
  return Outcome::parsed();
}

// Walks the movie's children in file order, so what was read before a failure stays in `tip`. If
// the box runs to the end of the file its end is `unbounded`: the walk then normally stops when
// the next header lies past the file, and the movie is reported as cut although its values are
// kept.
Outcome parse_movie(Slices& s, const Box& moov, Tip& tip) {
  std::uint64_t at = moov.data;
  std::uint32_t tracks = 0;
  bool picture = false;
  for (std::uint32_t examined = 0; at < moov.end && examined < most_boxes; ++examined) {
    const auto read = read_box_header(s, at);
    if (!read) return read.error();
    Box box = *read;
    box.end = std::min(moov.end, box.end);
    if (box.type == four_cc("meta")) {
      const Outcome keys = read_quicktime_keys(s, box, tip);
      if (!metadata_goes_on(keys)) return keys;
    } else if (box.type == four_cc("mvhd")) {
      const Outcome header = read_movie_header(s, box, tip);
      if (header.kind != OutcomeKind::Parsed) return header;
    } else if (box.type == four_cc("trak")) {
      ++tracks;
      // The first picture track decides size, aspect and orientation; later tracks are just
      // counted.
      if (!picture) {
        const Outcome track = read_track(s, box, tip, picture);
        if (track.kind != OutcomeKind::Parsed) return track;
      }
    } else if (box.type == four_cc("udta")) {
      const Outcome user = read_user_data(s, box, tip);
      if (user.kind != OutcomeKind::Parsed) return user;
    }
    at = box.end;
  }
  // Reached only when the walk ended without an error. A movie with no track at all says nothing
  // about its kind and stays a video.
  if (tracks > 0 && !picture && tip.kind == "video") tip.kind = "audio";
  return Outcome::parsed();
}

// Indexed by the number of fraction digits, 1 to 9. Dividing a whole number by an exact power
// rounds once.
constexpr double powers_of_ten[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

bool is_digit(std::uint8_t b) { return b >= '0' && b <= '9'; }

// The number of digits from `at`, and their decimal value when at most 9.
std::pair<std::size_t, std::uint32_t> digits_at(Bytes text, std::size_t at) {
  std::size_t n = 0;
  std::uint32_t value = 0;
  while (at + n < text.size() && is_digit(text[at + n])) {
    // Nine digits, at most 999999999, fit 32 bits. Counting goes on past them so that callers can
    // tell a longer run and step over it.
    if (n < 9) value = value * 10 + (text[at + n] - '0');
    ++n;
  }
  return {n, value};
}

}  // namespace

std::optional<std::pair<double, Bytes>> parse_signed_decimal(Bytes text) {
  if (text.size() < 2 || (text[0] != '+' && text[0] != '-')) return std::nullopt;
  const double sign = text[0] == '-' ? -1.0 : 1.0;
  const auto [whole_digits, whole] = digits_at(text, 1);
  if (whole_digits == 0 || whole_digits > 9) return std::nullopt;
  double value = whole;
  std::size_t at = 1 + whole_digits;
  if (at < text.size() && text[at] == '.') {
    ++at;
    const auto [fraction_digits, fraction] = digits_at(text, at);
    // A fraction of more than nine digits is dropped whole, not shortened: "+37.774900000000"
    // gives 37. The position still moves past its digits.
    if (fraction_digits >= 1 && fraction_digits <= 9) value += fraction / powers_of_ten[fraction_digits];
    at += fraction_digits;
  }
  return std::pair{sign * value, text.subspan(at)};
}

std::optional<Place> parse_iso6709(Bytes text) {
  const auto latitude = parse_signed_decimal(text);
  if (!latitude) return std::nullopt;
  // The longitude starts right where the latitude stopped, with its own sign as the separator. An
  // altitude after it is not looked at.
  const auto longitude = parse_signed_decimal(latitude->second);
  if (!longitude) return std::nullopt;
  const double lat = latitude->first, lon = longitude->first;
  // Degrees and minutes written together, such as +4012.5, fall out by the range. The point 0, 0
  // is taken as no place.
  if (std::abs(lat) > 90 || std::abs(lon) > 180 || (lat == 0 && lon == 0)) return std::nullopt;
  return Place{lat, lon, true};
}

// The zone is recognised by the exact length of the text, 20, 24 or 25 bytes with 19 for the date
// and time. With other endings, or with hours above 23 or minutes above 59, the local time is kept
// without a zone.
When read_zoned_date(Bytes text) {
  const std::string_view t(reinterpret_cast<const char*>(text.data()), text.size());
  const auto local = parse_exif_date(t);
  if (!local) return {};
  std::optional<std::int32_t> offset;
  // Reads two bytes with no bounds check; the length tests below have to come before each call.
  const auto two = [&](std::size_t at) -> std::optional<std::int32_t> {
    if (!is_digit(text[at]) || !is_digit(text[at + 1])) return std::nullopt;
    return (text[at] - '0') * 10 + (text[at + 1] - '0');
  };
  const bool signed_zone = text.size() >= 20 && (t[19] == '+' || t[19] == '-');
  std::optional<std::int32_t> hours, minutes;
  if (t.size() == 20 && t[19] == 'Z') {
    offset = 0;
  } else if (t.size() == 24 && signed_zone) {
    hours = two(20);
    minutes = two(22);
  } else if (t.size() == 25 && signed_zone && t[22] == ':') {
    hours = two(20);
    minutes = two(23);
  }
  if (hours && minutes && *hours <= 23 && *minutes <= 59) {
    offset = (*hours * 60 + *minutes) * (t[19] == '-' ? -1 : 1);
  }
  if (!offset) return *local == 0 ? When{} : When{*local, 0, false};
  // Local time less the offset gives UTC: +0200 is 120 minutes, so 7200000 ms are taken off.
  const double stamp = *local - *offset * 60000.0;
  // A stamp of 0 is how "no date" is stored, so 1970-01-01T00:00:00Z reads as none.
  if (stamp == 0) return {};
  return {stamp, *offset, true};
}

// Starts as a QuickTime movie because such files may have no `ftyp`; a brand, when one is found,
// replaces both values. The loop has no end condition: it leaves by the movie box, an image brand,
// a limit or a failed read. Running out of boxes without a movie is therefore a failed read past
// the last one.
Outcome walk_iso_media(Slices& s, Tip& tip) {
  tip.format = "mov";
  tip.kind = "video";
  std::uint64_t at = 0;
  for (std::uint32_t read_so_far = 0;; ++read_so_far) {
    // Tested before the next header is read, so 256 boxes with no movie among them give the limit
    // and not a read past the end.
    if (read_so_far == most_boxes) return too_many_boxes;
    const auto read = read_box_header(s, at);
    if (!read) return read.error();
    const Box& box = *read;
    // The walk goes on after this, since a movie box that is itself cut may still give some of its
    // values.
    if (!box.to_the_end && box.end > s.size) tip.chopped = true;
    constexpr Outcome runs_to_the_end = Outcome::limit("a box that runs to the end of the file");

    if (box.type == four_cc("ftyp")) {
      const auto brand = view_at(s, box.data, 4);
      if (!brand) return brand.error();
      const BrandRow row = brand_row(*brand);
      tip.format = row.format;
      tip.kind = row.kind;
      if (row.animated) tip.animated = true;
      if (tip.kind == "image") return Outcome::limit("item properties not read");
      if (box.to_the_end) return runs_to_the_end;
    } else if (box.type == four_cc("mdat") || box.type == four_cc("moof")) {
      if (box.to_the_end) return runs_to_the_end;
      // The movie box often follows the media data: a second window there.
      if (!soft_view_at(s, box.end, 1)) return Outcome::not_in_slices(box.end, "index at the end");
    } else if (box.type == four_cc("moov")) {
      // Boxes after the movie are not visited.
      return parse_movie(s, box, tip);
    } else if (box.to_the_end) {
      return runs_to_the_end;
    }
    at = box.end;
  }
}

}  // namespace tarvo::scout
