#pragma once
// A TIFF structure somewhere in the held bytes: its header, its first
// directory, and the EXIF and GPS directories that the first one points to.
// Three readers use it: a TIFF file (base 0, no limit), the Exif block of a
// JPEG APP1 segment and the eXIf chunk of a PNG (each limited to its segment
// or chunk).
//
// Offsets stored in the structure count from `base`, the file offset of the
// header's first byte; every sum is checked. Only the first directory of the
// chain is read, only the tags named here are looked at, at most 256 entries
// a directory; texts are read in place, 20 bytes at most. Nothing is
// allocated. Like every scout reader, these functions never fail: they end
// with an Outcome and fill what they found.

#include <cstdint>
#include <optional>

#include "tarvo/scout/slices.h"
#include "tarvo/scout/tip.h"

namespace tarvo::scout {

// What parse_tiff tells its caller. The caller prepares it (make_tiff_facts);
// the first directory's values are written as they are read, so those found
// before a failure stay; dates and place are written once the directories
// have been walked.
struct TiffFacts {
  Place place;
  Dates dates;  // original, digitized, modified, gps; created and apple stay zero
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t orientation = 1;  // only 1 to 8 replace what the caller put here
  bool reduced = false;           // NewSubfileType bit 0: a reduced-size copy
  bool dng = false;               // a DNGVersion entry in the first directory
};

constexpr TiffFacts make_tiff_facts() { return {}; }

// A local date and time in milliseconds (its wall-clock reading counted as
// UTC), with the offset and fraction of a second the EXIF directory states.
struct ExifDate {
  std::optional<double> local;
  std::optional<std::int32_t> offset;  // minutes east of UTC
  double fraction = 0;                 // of a second
};

struct GpsTime {
  bool valid = false;
  double hours = 0, minutes = 0, seconds = 0;
};

struct Degrees {
  bool known = false;
  double value = 0;  // unsigned: the reference gives the sign
};

struct GpsDate {
  bool known = false;
  std::uint32_t year = 0, month = 0, day = 0;
};

// Gathered while the directories are walked; fresh for each parse_tiff.
struct ExifPieces {
  ExifDate original;   // DateTimeOriginal, OffsetTimeOriginal, SubSecTimeOriginal
  ExifDate digitized;  // DateTimeDigitized, OffsetTimeDigitized, SubSecTimeDigitized
  ExifDate modified;   // the first directory's DateTime, OffsetTime, SubSecTime
  GpsTime gps_time;
  Degrees latitude;
  Degrees longitude;
  GpsDate gps_date;
  bool south = false;
  bool west = false;
};

// Reads the structure whose header is at `base` and which ends at `limit`
// (exclusive; the largest 64-bit value for a TIFF file). Answers Parsed or
// the first trouble. A NotInSlices answer, whatever read raised it, asks for
// the second window 20 bytes before the end of the held run that holds the
// header, so that the window continues it.
Outcome parse_tiff(Slices& slices, std::uint64_t base, std::uint64_t limit, TiffFacts& facts);

// One sub-directory at a file offset, walked into the pieces.
Outcome read_exif_directory(Slices& slices, std::uint64_t base, std::uint64_t directory, std::uint64_t limit,
                            ByteOrder order, ExifPieces& pieces);
Outcome read_gps_directory(Slices& slices, std::uint64_t base, std::uint64_t directory, std::uint64_t limit,
                           ByteOrder order, ExifPieces& pieces);

// The RATIONAL at offset + 8 x index: valid when its denominator is not 0.
struct Rational {
  bool valid = false;
  double value = 0;
};
struct RationalTriple {
  bool valid = false;  // all three denominators are not 0
  double values[3] = {0, 0, 0};
};
// A bounded read's trouble, or the value: exactly one is set.
struct RationalRead {
  std::optional<Outcome> trouble;
  Rational rational;
};
struct RationalTripleRead {
  std::optional<Outcome> trouble;
  RationalTriple triple;
};
RationalRead read_rational(Slices& slices, std::uint64_t offset, std::uint64_t index, ByteOrder order);
RationalTripleRead read_rational_triple(Slices& slices, std::uint64_t offset, ByteOrder order);

// The dates and the place the pieces state.
struct DatesAndPlace {
  Dates dates;
  Place place;
};
DatesAndPlace assemble_dates(const ExifPieces& pieces);

// The texts of the EXIF directory, exposed for their tests. A zone offset is
// "Z", "+hhmm" or "+hh:mm" (or "-"); a fraction of a second is 1 to 9 digits.
std::optional<std::int32_t> parse_zone_offset(Bytes text);
double parse_sub_seconds(Bytes text);
// A value's first bytes as a text: cut before the first NUL, then spaces
// trimmed from both ends.
Bytes tiff_text(Bytes value);

}  // namespace tarvo::scout
