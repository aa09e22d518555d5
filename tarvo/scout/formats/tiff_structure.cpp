/*
 * Walks the directories of a TIFF structure, whether a whole file or one embedded at some base
 * offset, and gathers size, orientation, dates and place. The header leads to the first directory,
 * whose entries fill the facts and give pointers to the EXIF and GPS directories; those are walked
 * afterwards by the same entry walker. Date and place fragments from the three directories collect
 * in one ExifPieces, and are combined only once the walks are over, because one date can draw on
 * two directories. Reads that find bytes missing end the work with a request for a second window.
 */
#include "tarvo/scout/formats/tiff_structure.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "tarvo/scout/dates.h"

namespace tarvo::scout {
namespace {

constexpr std::uint64_t most64 = std::numeric_limits<std::uint64_t>::max();
// Bounds the work a count field can cause, as its two bytes could ask for 65,535 entries.
constexpr std::uint32_t most_entries = 256;
// Room for "2024:03:05 14:07:09", 19 characters, and its closing zero byte. The continuation's
// overlap relies on no single read being longer than this.
constexpr std::uint64_t longest_text = 20;
// Ten characters of date, as in "2024:03:05", and a closing zero byte.
constexpr std::uint64_t longest_gps_date = 11;

constexpr std::string_view not_a_header = "not a TIFF header";
constexpr std::string_view outside = "a directory outside its structure";

// Byte sizes of the twelve field types of TIFF 6.0, by type number.
constexpr std::uint64_t type_sizes[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
constexpr std::uint16_t type_short = 3, type_long = 4, type_rational = 5;

// One directory entry whose value lies within the structure.
struct Entry {
  std::uint16_t tag = 0;
  std::uint16_t type = 0;
  std::uint32_t count = 0;
  // Either inside the entry itself or at the base plus a stored offset; visitors need not know
  // which.
  std::uint64_t location = 0;  // file offset of the value
  std::uint64_t size = 0;      // bytes of the value
};

using Trouble = std::optional<Outcome>;

std::string_view as_text(Bytes bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

// Walks the entries of the directory at a file offset: the count field must
// end within the limit, at most 256 entries are taken, an entry that does not
// end within the limit ends the walk quietly, and entries of unknown types or
// with values past the limit are passed over. `visit` sees the others and
// answers a trouble to end the walk.
template <class Visit>
Outcome walk_directory(Slices& s, std::uint64_t base, std::uint64_t directory, std::uint64_t limit,
                       ByteOrder order, Visit&& visit) {
  const auto count_end = offset_sum(directory, 2);
  if (!count_end) return Outcome::overflow();
  if (*count_end > limit) return Outcome::malformed(outside);
  const auto count = read_uint(s, directory, 2, order);
  if (!count) return count.error();
  const auto entries = std::min<std::uint64_t>(*count, most_entries);
  for (std::uint64_t i = 0; i < entries; ++i) {
    // Entries are 12 bytes each and follow the count: for a directory at 8 the first is at 10 and
    // the second at 22.
    const auto at = offset_sum(*count_end, 12 * i);
    if (!at) return Outcome::overflow();
    const auto end = offset_sum(*at, 12);
    if (!end) return Outcome::overflow();
    // Later entries lie further on still, so none of them could fit either.
    if (*end > limit) break;
    const auto tag = read_uint(s, *at, 2, order);
    if (!tag) return tag.error();
    // The plain additions to the entry's offset cannot wrap, since its end 12 bytes on has been
    // computed with a check.
    const auto type = read_uint(s, *at + 2, 2, order);
    if (!type) return type.error();
    const auto count_field = read_uint(s, *at + 4, 4, order);
    if (!count_field) return count_field.error();
    // Must come before the size lookup, as it keeps the type within the table.
    if (*type < 1 || *type > 12) continue;
    // The size is a 64-bit product of at most 8 and a 32-bit count, so it cannot overflow. The
    // location first points at the entry's own value field.
    Entry entry{static_cast<std::uint16_t>(*tag), static_cast<std::uint16_t>(*type),
                static_cast<std::uint32_t>(*count_field), *at + 8, type_sizes[*type] * *count_field};
    // Values of up to four bytes sit in the entry; longer ones are replaced there by an offset
    // counted from the base. Two SHORTs take 4 bytes and stay, three take 6 and are stored
    // elsewhere.
    if (entry.size > 4) {
      const auto stored = read_uint(s, *at + 8, 4, order);
      if (!stored) return stored.error();
      const auto location = offset_sum(base, *stored);
      if (!location) return Outcome::overflow();
      entry.location = *location;
    }
    const auto value_end = offset_sum(entry.location, entry.size);
    if (!value_end) return Outcome::overflow();
    // Unlike an entry past the limit, a value past it costs just this entry, as the next one may
    // point somewhere valid.
    if (*value_end > limit) continue;
    if (const Trouble trouble = visit(entry)) return *trouble;
  }
  return Outcome::parsed();
}

// The first value of a SHORT or LONG entry; none for other types.
struct Integer {
  Trouble trouble;
  std::optional<std::uint32_t> value;
};
Integer read_integer(Slices& s, const Entry& e, ByteOrder order) {
  // Neither trouble nor value: the caller passes over the entry and the walk goes on.
  if (e.type != type_short && e.type != type_long) return {};
  // A SHORT fills the first two bytes of its field in either byte order, so it is read from the
  // same location as a LONG.
  const auto value = read_uint(s, e.location, e.type == type_short ? 2 : 4, order);
  if (!value) return {value.error(), std::nullopt};
  return {std::nullopt, static_cast<std::uint32_t>(*value)};
}

// The first min(count, longest) bytes of the value, whatever its type.
struct Text {
  Trouble trouble;
  Bytes text;
};
// The count is taken as a number of bytes even for wider types. Each type has at least one byte
// per value, so the read stays within the extent the walker checked.
Text read_text(Slices& s, const Entry& e, std::uint64_t longest) {
  const auto bytes = view_at(s, e.location, std::min<std::uint64_t>(e.count, longest));
  if (!bytes) return {bytes.error(), {}};
  return {std::nullopt, tiff_text(*bytes)};
}

bool is_digit(std::uint8_t b) { return b >= '0' && b <= '9'; }

// The caller must have checked that these are digits. Up to nine fit the 32-bit result; ten could
// overflow it.
std::uint32_t digits_at(Bytes t, std::size_t at, std::size_t n) {
  std::uint32_t value = 0;
  for (std::size_t i = at; i < at + n; ++i) value = value * 10 + static_cast<std::uint32_t>(t[i] - '0');
  return value;
}

// The caller must first make sure that the text reaches at + n, since the range is not checked
// here.
bool all_digits(Bytes t, std::size_t at, std::size_t n) {
  return std::all_of(t.begin() + static_cast<std::ptrdiff_t>(at),
                     t.begin() + static_cast<std::ptrdiff_t>(at + n), is_digit);
}

// Reads fixed positions, 0 to 3, 5 to 6 and 8 to 9, and accepts any separators. The date counts as
// known only when all three parts are digits; until then year or month may be filled without
// meaning anything.
GpsDate parse_gps_date(Bytes t) {
  GpsDate date;
  bool year = false, month = false;
  if (t.size() >= 4 && all_digits(t, 0, 4)) {
    date.year = digits_at(t, 0, 4);
    year = true;
  }
  if (t.size() >= 7 && all_digits(t, 5, 2)) {
    date.month = digits_at(t, 5, 2);
    month = true;
  }
  if (t.size() >= 10 && all_digits(t, 8, 2) && year && month) {
    date.day = digits_at(t, 8, 2);
    date.known = true;
  }
  return date;
}

// Applies the three tag kinds an EXIF date is made of.
void take_date_text(ExifDate& date, Bytes text) { date.local = parse_exif_date(as_text(text)); }

// Adds the fraction in milliseconds and, where a zone offset is known, moves the local time to
// UTC. With a fraction of 0.5 and an offset of 120 minutes the stamp is the local time plus 500
// minus 7,200,000. Without an offset the stamp stays local and is not marked as zoned.
When assemble_one(const ExifDate& date) {
  if (!date.local) return {};
  double stamp = date.fraction * 1000 + *date.local;
  When when;
  if (date.offset) {
    stamp = stamp + static_cast<double>(*date.offset) * -60000.0;
    when.offset = *date.offset;
    when.zoned = true;
  }
  // A stamp of 0 stands for no date, so the whole result is left empty, the offset and zone mark
  // included.
  if (stamp == 0) return {};
  when.stamp = stamp;
  return when;
}

// Drops the fraction, 14.9 becoming 14. The clamp keeps the cast in range, but a NaN would pass
// through it, so callers must have checked that the value is valid.
std::uint32_t whole_clamped(double v) {
  return static_cast<std::uint32_t>(
      std::clamp(v, 0.0, static_cast<double>(std::numeric_limits<std::uint32_t>::max())));
}

// Where a second window should begin so that it continues the held run that
// holds the header, overlapping its last 20 bytes.
std::uint64_t continuation(const Slices& s, std::uint64_t base) {
  std::uint64_t end = base;
  if (base < s.tip.size()) {
    end = s.tip.size();
  } else if (base >= s.window_offset && base - s.window_offset < s.window.size()) {
    end = offset_sum(s.window_offset, s.window.size()).value_or(most64);
  }
  // A read that straddles the end of the held run starts at most 19 bytes before it, so it lies
  // whole in the new window. A tip of 65,536 bytes gives 65,516.
  return end < 20 ? 0 : end - 20;
}

Outcome walk_first_directory(Slices& s, std::uint64_t base, std::uint64_t limit, TiffFacts& facts,
                             ExifPieces& pieces) {
  const auto order_bytes = view_at(s, base, 2);
  if (!order_bytes) return order_bytes.error();
  const std::uint8_t first = (*order_bytes)[0];
  // The two bytes must agree, "II" or "MM"; a mixed pair is not a header.
  if (first != (*order_bytes)[1] || (first != 'I' && first != 'M')) return Outcome::malformed(not_a_header);
  const ByteOrder order = first == 'I' ? ByteOrder::Little : ByteOrder::Big;
  const auto magic_at = offset_sum(base, 2);
  if (!magic_at) return Outcome::overflow();
  const auto magic = read_uint(s, *magic_at, 2, order);
  if (!magic) return magic.error();
  if (*magic != 42) return Outcome::malformed(not_a_header);
  const auto first_at = offset_sum(base, 4);
  if (!first_at) return Outcome::overflow();
  const auto first_offset = read_uint(s, *first_at, 4, order);
  if (!first_offset) return first_offset.error();
  const auto directory = offset_sum(base, *first_offset);
  if (!directory) return Outcome::overflow();

  pieces = {};
  // Zero means no such directory. The pointers are followed after the walk, so the order of the
  // entries does not matter and a repeated tag takes its last value.
  std::uint32_t exif_pointer = 0, gps_pointer = 0;
  const Outcome walked = walk_directory(s, base, *directory, limit, order, [&](const Entry& e) -> Trouble {
    switch (e.tag) {
      case 254:
      case 256:
      case 257:
      case 274:
      case 34665:
      case 34853: {
        const Integer n = read_integer(s, e, order);
        if (n.trouble) return n.trouble;
        if (!n.value) return std::nullopt;
        if (e.tag == 254) facts.reduced = (*n.value & 1) != 0;
        if (e.tag == 256) facts.width = *n.value;
        if (e.tag == 257) facts.height = *n.value;
        // Values outside 1 to 8 are ignored and leave the orientation as it was.
        if (e.tag == 274 && *n.value >= 1 && *n.value <= 8) facts.orientation = *n.value;
        if (e.tag == 34665) exif_pointer = *n.value;
        if (e.tag == 34853) gps_pointer = *n.value;
        return std::nullopt;
      }
      case 306: {
        const Text t = read_text(s, e, longest_text);
        if (t.trouble) return t.trouble;
        // This directory holds the modified date's text, while its zone offset and fraction are
        // read from the EXIF directory into the same ExifPieces.
        take_date_text(pieces.modified, t.text);
        return std::nullopt;
      }
      case 50706:
        // The tag's presence is enough; its value is not read.
        facts.dng = true;
        return std::nullopt;
      default:
        return std::nullopt;
    }
  });
  // Returns before any dates are assembled, though width, height and the other facts already taken
  // remain set for the caller.
  if (walked.kind != OutcomeKind::Parsed) return walked;

  // A sub-directory's own trouble only costs what it would have told, but
  // missing bytes are worth a second window.
  auto kept = [](Outcome o) {
    return o.kind == OutcomeKind::Limit || o.kind == OutcomeKind::Malformed ? Outcome::parsed() : o;
  };
  Outcome exif = Outcome::parsed(), gps = Outcome::parsed();
  if (exif_pointer != 0) {
    const auto at = offset_sum(base, exif_pointer);
    if (!at) return Outcome::overflow();
    // A failure here does not stop the GPS directory from being read.
    exif = kept(read_exif_directory(s, base, *at, limit, order, pieces));
  }
  if (gps_pointer != 0) {
    const auto at = offset_sum(base, gps_pointer);
    if (!at) return Outcome::overflow();
    gps = kept(read_gps_directory(s, base, *at, limit, order, pieces));
  }
  // Runs even when a sub-directory ended in missing bytes, so what was gathered up to then still
  // reaches the facts.
  const DatesAndPlace found = assemble_dates(pieces);
  facts.dates = found.dates;
  facts.place = found.place;
  return exif.kind != OutcomeKind::Parsed ? exif : gps;
}

}  // namespace

// Cuts at the first zero byte, or keeps the whole value if there is none, then trims spaces at
// both ends. The result is a view into the same bytes, so it lives no longer than they do.
Bytes tiff_text(Bytes value) {
  const auto nul = std::find(value.begin(), value.end(), std::uint8_t{0});
  Bytes t = value.first(static_cast<std::size_t>(nul - value.begin()));
  while (!t.empty() && t.front() == ' ') t = t.subspan(1);
  while (!t.empty() && t.back() == ' ') t = t.first(t.size() - 1);
  return t;
}

// Gives minutes east of UTC from "Z", "+hhmm" or "+hh:mm" with either sign: "+05:30" is 330 and
// "-0800" is -480. Other shapes, hours from 24 and minutes from 60 give none, which is different
// from an offset of zero.
std::optional<std::int32_t> parse_zone_offset(Bytes t) {
  if (t.size() == 1 && t[0] == 'Z') return 0;
  if (t.size() < 3 || (t[0] != '+' && t[0] != '-')) return std::nullopt;
  std::size_t minutes_at = 0;
  if (t.size() == 5) {
    minutes_at = 3;
  } else if (t.size() == 6 && t[3] == ':') {
    minutes_at = 4;
  } else {
    return std::nullopt;
  }
  if (!all_digits(t, 1, 2) || !all_digits(t, minutes_at, 2)) return std::nullopt;
  const std::uint32_t hours = digits_at(t, 1, 2), minutes = digits_at(t, minutes_at, 2);
  if (hours >= 24 || minutes >= 60) return std::nullopt;
  const auto offset = static_cast<std::int32_t>(hours * 60 + minutes);
  return t[0] == '-' ? -offset : offset;
}

// Reads the digits as those after a decimal point, so leading zeros count: "25" is 0.25 and "050"
// is 0.05. Empty text, a non-digit or more than nine digits gives 0, the same as no fraction; nine
// is what digits_at can hold.
double parse_sub_seconds(Bytes t) {
  if (t.empty() || t.size() > 9 || !all_digits(t, 0, t.size())) return 0;
  double scale = 1;
  for (std::size_t i = 0; i < t.size(); ++i) scale *= 10;
  return static_cast<double>(digits_at(t, 0, t.size())) / scale;
}

// Each rational is a pair of unsigned 32-bit numbers, so index 2 from offset 100 is read at 116
// and 120. Trouble means bytes that could not be read; a zero denominator is no trouble but marks
// the value invalid.
RationalRead read_rational(Slices& s, std::uint64_t offset, std::uint64_t index, ByteOrder order) {
  const auto at = offset_sum(offset, 8 * index);
  if (!at) return {Outcome::overflow(), {}};
  const auto numerator = read_uint(s, *at, 4, order);
  if (!numerator) return {numerator.error(), {}};
  const auto denominator_at = offset_sum(*at, 4);
  if (!denominator_at) return {Outcome::overflow(), {}};
  const auto denominator = read_uint(s, *denominator_at, 4, order);
  if (!denominator) return {denominator.error(), {}};
  // A zero denominator still divides (to an infinity or NaN nobody reads).
  return {std::nullopt,
          {*denominator != 0, static_cast<double>(*numerator) / static_cast<double>(*denominator)}};
}

RationalTripleRead read_rational_triple(Slices& s, std::uint64_t offset, ByteOrder order) {
  RationalTripleRead out;
  out.triple.valid = true;
  for (std::uint64_t i = 0; i < 3; ++i) {
    const RationalRead r = read_rational(s, offset, i, order);
    if (r.trouble) return {r.trouble, {}};
    // One zero denominator spoils the triple, yet the remaining parts are still read, so missing
    // bytes are reported either way.
    out.triple.valid = out.triple.valid && r.rational.valid;
    out.triple.values[i] = r.rational.value;
  }
  return out;
}

// The tag chooses which of the three dates to fill and which part of it; the text is then read and
// parsed in one place. Field types are not checked, and a repeated tag replaces the earlier part.
Outcome read_exif_directory(Slices& s, std::uint64_t base, std::uint64_t directory, std::uint64_t limit,
                            ByteOrder order, ExifPieces& pieces) {
  return walk_directory(s, base, directory, limit, order, [&](const Entry& e) -> Trouble {
    ExifDate* date = nullptr;
    enum class Part { Date, Offset, Fraction } part = Part::Date;
    switch (e.tag) {
      case 36867:
        date = &pieces.original;
        break;
      case 36868:
        date = &pieces.digitized;
        break;
      case 36880:
        date = &pieces.modified, part = Part::Offset;
        break;
      case 36881:
        date = &pieces.original, part = Part::Offset;
        break;
      case 36882:
        date = &pieces.digitized, part = Part::Offset;
        break;
      case 37520:
        date = &pieces.modified, part = Part::Fraction;
        break;
      case 37521:
        date = &pieces.original, part = Part::Fraction;
        break;
      case 37522:
        date = &pieces.digitized, part = Part::Fraction;
        break;
      default:
        return std::nullopt;
    }
    const Text t = read_text(s, e, longest_text);
    if (t.trouble) return t.trouble;
    switch (part) {
      case Part::Date:
        take_date_text(*date, t.text);
        break;
      case Part::Offset:
        date->offset = parse_zone_offset(t.text);
        break;
      case Part::Fraction:
        date->fraction = parse_sub_seconds(t.text);
        break;
    }
    return std::nullopt;
  });
}

Outcome read_gps_directory(Slices& s, std::uint64_t base, std::uint64_t directory, std::uint64_t limit,
                           ByteOrder order, ExifPieces& pieces) {
  return walk_directory(s, base, directory, limit, order, [&](const Entry& e) -> Trouble {
    switch (e.tag) {
      case 1:
      case 3: {
        // Just the first letter matters; anything but "S" or "W" leaves the coordinate positive.
        const auto first = read_uint(s, e.location, 1, order);
        if (!first) return first.error();
        if (e.tag == 1) pieces.south = *first == 'S';
        if (e.tag == 3) pieces.west = *first == 'W';
        return std::nullopt;
      }
      case 29: {
        const Text t = read_text(s, e, longest_gps_date);
        if (t.trouble) return t.trouble;
        pieces.gps_date = parse_gps_date(t.text);
        return std::nullopt;
      }
      case 2:
      case 4:
      case 7: {
        // Three rationals are the 24 bytes that the triple reader takes, and the walker has
        // checked that extent against the limit. Other shapes are passed over.
        if (e.type != type_rational || e.count != 3) return std::nullopt;
        const RationalTripleRead r = read_rational_triple(s, e.location, order);
        if (r.trouble) return r.trouble;
        const RationalTriple& t = r.triple;
        if (e.tag == 7) {
          pieces.gps_time = {t.valid, t.values[0], t.values[1], t.values[2]};
        } else {
          // Degrees, minutes and seconds become one number: 51, 30 and 36 give 51 + 0.5 + 0.01 =
          // 51.51. The sign is applied later, as the hemisphere tag may come in any order.
          const Degrees degrees{t.valid, t.values[0] + t.values[1] / 60 + t.values[2] / 3600};
          (e.tag == 2 ? pieces.latitude : pieces.longitude) = degrees;
        }
        return std::nullopt;
      }
      default:
        return std::nullopt;
    }
  });
}

DatesAndPlace assemble_dates(const ExifPieces& p) {
  DatesAndPlace out;
  out.dates.original = assemble_one(p.original);
  out.dates.digitized = assemble_one(p.digitized);
  out.dates.modified = assemble_one(p.modified);
  // The valid flag also keeps the infinities and NaNs of zero denominators away from the casts
  // below.
  if (p.gps_date.known && p.gps_time.valid) {
    const auto stamp =
        civil_to_ms(p.gps_date.year, p.gps_date.month, p.gps_date.day, whole_clamped(p.gps_time.hours),
                    whole_clamped(p.gps_time.minutes), p.gps_time.seconds);
    // Marked as zoned with an offset of 0, since GPS time is taken as UTC. A stamp of 0 is
    // dropped, as for the other dates.
    if (stamp && *stamp != 0) out.dates.gps = {*stamp, 0, true};
  }
  // The magnitudes are unsigned, so upper bounds suffice. Both coordinates are required, and the
  // exact pair 0, 0 counts as no place.
  if (p.latitude.known && p.longitude.known && p.latitude.value <= 90 && p.longitude.value <= 180 &&
      !(p.latitude.value == 0 && p.longitude.value == 0)) {
    out.place = {p.south ? -p.latitude.value : p.latitude.value,
                 p.west ? -p.longitude.value : p.longitude.value, true};
  }
  return out;
}

// The facts may be partly filled whatever the answer. When bytes are missing, the offset of the
// failed read is replaced by one that continues the held run around the header, and the message is
// kept; other answers pass unchanged.
Outcome parse_tiff(Slices& s, std::uint64_t base, std::uint64_t limit, TiffFacts& facts) {
  ExifPieces pieces;
  const Outcome answer = walk_first_directory(s, base, limit, facts, pieces);
  if (answer.kind != OutcomeKind::NotInSlices) return answer;
  return Outcome::not_in_slices(continuation(s, base), answer.message);
}

}  // namespace tarvo::scout
