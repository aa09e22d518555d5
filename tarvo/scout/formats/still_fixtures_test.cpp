// The scout on the real pictures of fixtures/make_still_fixtures.sh, against
// what `exiftool -n` said of each (fixtures/stills/exiftool.json): format,
// stored size (turned upright for orientations 5 to 8), orientation,
// animation, the EXIF dates and the GPS place. Where the scout reads less
// than exiftool by design, the expectation says so.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "tarvo/scout/scout_file.h"
#include "tarvo/scout/tip_json.h"

namespace tarvo::scout {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path stills = fs::path(VAMU_SOURCE_DIR) / "tarvo/scout/fixtures/stills";

// json::parse throws when the file is missing or broken, which fails the test instead of leaving
// it with nothing to compare.
json oracle() {
  std::ifstream in(stills / "exiftool.json");
  return json::parse(in);
}

// Changes ASCII letters only, so the result does not depend on the locale.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s;
}

// exiftool's date text "YYYY:MM:DD HH:MM:SS[.fff][+HH:MM|-HH:MM|Z]" as a When,
// by the C library's own calendar.
When when_of(const std::string& text) {
  std::tm tm{};
  int fraction_at = 0;
  // %n stores how many characters were read but does not count as a conversion, so a full match
  // returns 6. The stored position is where the fraction or zone begins.
  if (std::sscanf(text.c_str(), "%d:%d:%d %d:%d:%d%n", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                  &tm.tm_min, &tm.tm_sec, &fraction_at) != 6) {
    ADD_FAILURE() << "not an exiftool date: " << text;
    return {};
  }
  // std::tm counts years from 1900 and months from 0.
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  // timegm takes the fields as UTC, so the time zone of the machine running the test has no
  // effect. Stamps are in milliseconds.
  double local = static_cast<double>(timegm(&tm)) * 1000;
  std::string rest = text.substr(static_cast<std::size_t>(fraction_at));
  if (!rest.empty() && rest[0] == '.') {
    std::size_t digits = 1;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
    // For ".123+02:00" the digits give "0.123", which adds 123 ms and leaves "+02:00" for the
    // zone.
    local += std::stod("0" + rest.substr(0, digits)) * 1000;
    rest = rest.substr(digits);
  }
  // Without a zone the stamp is the wall clock taken as if it were UTC, and zoned is false to tell
  // it from a real "Z".
  if (rest.empty()) return {local, 0, false};
  if (rest == "Z") return {local, 0, true};
  const int sign = rest[0] == '-' ? -1 : 1;
  // The sign applies to hours and minutes together: "-08:00" gives -480 and "+05:30" gives 330.
  const int offset = sign * (std::stoi(rest.substr(1, 2)) * 60 + std::stoi(rest.substr(4, 2)));
  // Local time runs ahead of UTC by the offset, so it is subtracted: 14:00 at +120 minutes is
  // stamped as 12:00 UTC.
  return {local - offset * 60000.0, offset, true};
}

// The sub-second tag comes first because it can carry a fraction and a zone that the plain one
// lacks. Each key is tested before use, since operator[] on a const json must not be given a
// missing key. With neither tag the expected date is an empty When.
When date_of(const json& e, const char* with_sub_seconds, const char* plain) {
  if (e.contains(with_sub_seconds)) return when_of(e[with_sub_seconds]);
  if (e.contains(plain)) return when_of(e[plain]);
  return {};
}

// Stamps are doubles in milliseconds built from a parsed fraction, so they get a small tolerance;
// the offset and the zoned flag must match exactly.
void expect_near(const When& got, const When& want, const std::string& what) {
  EXPECT_NEAR(got.stamp, want.stamp, 0.001) << what;
  EXPECT_EQ(got.offset, want.offset) << what;
  EXPECT_EQ(got.zoned, want.zoned) << what;
}

TEST(StillFixtures, every_picture_reads_as_exiftool_says) {
  const json files = oracle();
  // Without a minimum, an empty list would let the loop below pass with nothing checked.
  ASSERT_GE(files.size(), 25u);
  for (const json& e : files) {
    const std::string name = e["SourceFile"];
    SCOPED_TRACE(name);
    const auto scouted = scout_path((stills / name).string());
    // The Tip is dereferenced next, so a failure here has to stop the test, not just be noted.
    ASSERT_TRUE(scouted) << scouted.error();
    const Tip& tip = *scouted;

    std::string format = lower(e["FileTypeExtension"]);
    if (format == "jpg") format = "jpeg";
    if (format == "tif" || format == "dng")
      format = "tiff";  // a DNG is a TIFF whose first image is a preview
    EXPECT_EQ(tip.format, format);
    EXPECT_EQ(tip.kind, "image");
    // The tip counts as one read, and a file may ask for at most one window more.
    EXPECT_LE(tip.reading.reads, 2u);

    // Bit 0 of the TIFF subfile type marks a reduced-size copy, so 1 counts as reduced and 2 does
    // not. The & binds tighter than the ||.
    const bool reduced = e.value("SubfileType", 0) & 1 || e.contains("DNGVersion");
    const bool has_exif = format == "jpeg" || format == "png" || format == "tiff";
    // An eXIf orientation never turns a PNG; WebP's EXIF is not read.
    const bool turns = (format == "jpeg" || format == "tiff") && !reduced;
    const std::uint32_t orientation = turns ? e.value("Orientation", 1u) : 1u;
    EXPECT_EQ(tip.orientation, orientation);

    Size raster{e["ImageWidth"], e.value("ImageHeight", 0u)};
    if (format == "svg" || reduced) raster = {};  // the size is not read from the document / a preview's
    // Orientations 5 to 8 swap the sides, so a picture stored as 64 x 48 with orientation 6 is
    // expected as 48 x 64.
    if (orientation >= 5) std::swap(raster.width, raster.height);
    EXPECT_EQ(tip.raster, raster);

    // Animation is inferred from a tag being present, a different one for each format; its value
    // does not matter.
    const bool animated = (format == "gif" && e.contains("AnimationIterations")) ||
                          (format == "png" && e.contains("AnimationFrames")) ||
                          (format == "webp" && e.contains("AnimationLoopCount"));
    EXPECT_EQ(tip.animated, animated);

    // These stay empty for formats whose EXIF is not read, so the comparisons below also fail if
    // the scout reports a date or place there.
    Dates dates;
    Place place;
    if (has_exif) {
      dates.original = date_of(e, "SubSecDateTimeOriginal", "DateTimeOriginal");
      dates.digitized = date_of(e, "SubSecCreateDate", "CreateDate");
      dates.modified = date_of(e, "SubSecModifyDate", "ModifyDate");
      if (e.contains("GPSDateTime")) dates.gps = when_of(e["GPSDateTime"]);
      // A place counts as known only with both coordinates; one alone leaves the expectation
      // empty.
      if (e.contains("GPSLatitude") && e.contains("GPSLongitude"))
        place = {e["GPSLatitude"], e["GPSLongitude"], true};
    }
    expect_near(tip.dates.original, dates.original, "original");
    expect_near(tip.dates.digitized, dates.digitized, "digitized");
    expect_near(tip.dates.modified, dates.modified, "modified");
    expect_near(tip.dates.gps, dates.gps, "gps");
    // No still picture here may fill these two dates, whatever its format.
    EXPECT_EQ(tip.dates.created, When{});
    EXPECT_EQ(tip.dates.apple, When{});
    EXPECT_EQ(tip.place.known, place.known);
    EXPECT_NEAR(tip.place.latitude, place.latitude, 1e-6);
    EXPECT_NEAR(tip.place.longitude, place.longitude, 1e-6);

    // For a reduced first image only the details text is checked; the trouble and parsed flags are
    // left open.
    if (reduced) {
      EXPECT_EQ(tip.reading.details, "a first image that is a reduced-size copy");
    } else {
      EXPECT_FALSE(tip.reading.trouble) << tip.reading.details;
      EXPECT_TRUE(tip.reading.parsed);
    }
  }
}

TEST(StillFixtures, what_the_reading_takes_and_asks) {
  struct Case {
    const char* name;
    std::uint32_t reads;
    std::string_view from, zone;
    std::int32_t offset;
  };
  // Offsets are in minutes, so 330 stands for +05:30 and -480 for -08:00. The one case with 2
  // reads needs the second window to reach its directory.
  const Case cases[] = {
      {"turned-6-zoned-gps.jpg", 1, "Original", "Stated", 120},
      {"turned-8-borrowed.jpg", 1, "Original", "Borrowed", 60},
      {"mirrored-2.jpg", 1, "Modified", "", 0},
      {"exif-turned-6.png", 1, "Original", "Stated", 330},
      {"turned-5-dated.tif", 1, "Original", "Stated", -480},
      {"directory-at-the-end.tif", 2, "", "", 0},
      {"plain.jpg", 1, "", "", 0},
  };
  for (const Case& c : cases) {
    const auto tip = scout_path((stills / c.name).string());
    ASSERT_TRUE(tip) << tip.error();
    EXPECT_EQ(tip->reading.reads, c.reads) << c.name;
    EXPECT_EQ(tip->taken.from, c.from) << c.name;
    EXPECT_EQ(tip->taken.zone, c.zone) << c.name;
    EXPECT_EQ(tip->taken.offset, c.offset) << c.name;
  }
}

// Matching fragments of the JSON text also fixes the order of the keys and the way numbers are
// printed, such as the trailing ".0" of a stamp.
TEST(StillFixtures, a_turned_jpeg_in_full) {
  const auto tip = scout_path((stills / "turned-6-zoned-gps.jpg").string());
  ASSERT_TRUE(tip) << tip.error();
  const std::string text = tip_json_text(*tip);
  EXPECT_NE(text.find(R"("raster":{"width":48,"height":64},"orientation":6,)"), std::string::npos) << text;
  // The stamp's time of day is 12:07:09.123 UTC; the offset of 120 minutes makes that 14:07:09.123
  // on the local clock.
  EXPECT_NE(text.find(R"("original":{"stamp":1709640429123.0,"offset":120,"zoned":true})"), std::string::npos)
      << text;
}

}  // namespace
}  // namespace tarvo::scout
