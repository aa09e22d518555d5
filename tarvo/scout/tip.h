#pragma once
// The scout's answer about one file, and its parts. Plain values that own no
// memory: every text is a fixed text of the program. A fresh Tip has every
// text empty, every number 0, every flag false, orientation 1 and no pixel
// aspect.
//
// Dates are doubles of milliseconds since 1970-01-01 00:00 UTC; a date whose
// zone is unknown holds its wall-clock reading counted as UTC, with zoned
// false. A stamp of 0 means no date.

#include <cstdint>
#include <string_view>

namespace tarvo::scout {

struct Size {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend constexpr bool operator==(const Size&, const Size&) = default;
};

// The tip's bytes by class (see byte_classes.h), each saturating.
struct Counts {
  std::uint32_t nul = 0;
  std::uint32_t control = 0;
  std::uint32_t printable = 0;
  std::uint32_t high = 0;
  friend constexpr bool operator==(const Counts&, const Counts&) = default;
};

struct Reading {
  bool parsed = false;         // a format reader ran
  bool trouble = false;        // it ended with a limit, missing bytes, damage or truncation
  std::string_view details;    // the reader's message, "signature only" or "empty"
  std::uint32_t reads = 0;     // 1 with the tip alone, 2 with a second window
  std::uint32_t depth = 0;     // furthest end of a read the tip satisfied
  Counts counts;
  friend constexpr bool operator==(const Reading&, const Reading&) = default;
};

struct When {
  double stamp = 0;
  std::int32_t offset = 0;  // minutes east of UTC; 0 when none
  bool zoned = false;       // the offset is known: the stamp is a true UTC instant
  friend constexpr bool operator==(const When&, const When&) = default;
};

struct Dates {
  When original;
  When digitized;
  When modified;
  When gps;
  When created;
  When apple;
  friend constexpr bool operator==(const Dates&, const Dates&) = default;
};

// The date chosen as when the picture or film was taken.
struct Taken {
  double stamp = 0;
  std::int32_t offset = 0;
  bool zoned = false;
  std::string_view from;  // "Original", "Digitized", "Apple", "Created", "Gps", "Modified" or empty
  std::string_view zone;  // "Stated", "Rule", "Borrowed" or empty
  friend constexpr bool operator==(const Taken&, const Taken&) = default;
};

struct Place {
  double latitude = 0;   // degrees, north positive
  double longitude = 0;  // degrees, east positive
  bool known = false;
  friend constexpr bool operator==(const Place&, const Place&) = default;
};

struct Fraction {
  std::uint64_t numerator = 0;
  std::uint64_t denominator = 0;
  friend constexpr bool operator==(const Fraction&, const Fraction&) = default;
};

struct Tip {
  std::string_view format;  // "jpeg", "mp4", ...; empty when unrecognised
  std::string_view kind;    // "image", "video", "audio" or empty
  bool text = false;
  bool binary = false;
  Size raster;              // stored size, turned upright for orientations 5 to 8
  Size aspect;              // shown size, only when it differs from the raster
  std::uint32_t orientation = 1;
  double seconds = 0;
  bool animated = false;
  bool corrupted = false;
  bool chopped = false;
  Dates dates;
  Taken taken;
  Place place;
  Reading reading;

  // Working values of the recogniser, never written out.
  Fraction pixel_aspect;  // the format's pixel or display aspect; 0/0 when it states none
  Size display;           // from the raster, the pixel aspect and the orientation

  friend constexpr bool operator==(const Tip&, const Tip&) = default;
};

constexpr bool is_zero(const When& w) { return w.stamp == 0 && w.offset == 0 && !w.zoned; }

constexpr bool dates_are_zero(const Dates& d) {
  return is_zero(d.original) && is_zero(d.digitized) && is_zero(d.modified) && is_zero(d.gps) &&
         is_zero(d.created) && is_zero(d.apple);
}

}  // namespace tarvo::scout
