// The scout on the real movie files of fixtures/make_movie_fixtures.sh,
// against what ffprobe (fixtures/movies/ffprobe.json) and `exiftool -n`
// (fixtures/movies/exiftool.json) said of each: format and kind, stored size
// (turned upright for a quarter turn), orientation, display aspect, running
// time, the creation and Apple dates and the place.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "tarvo/scout/scout_file.h"
#include "tarvo/scout/tip_json.h"

namespace tarvo::scout {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path movies = fs::path(VAMU_SOURCE_DIR) / "tarvo/scout/fixtures/movies";

// ffprobe prints its running time to the microsecond; on these files it
// agrees with what each container states (the movie header, Info's Duration,
// FLV's metadata or last timestamp).
constexpr double seconds_tolerance = 0.000001;

json read_json(const char* name) {
  std::ifstream in(movies / name);
  return json::parse(in);
}

// exiftool's "YYYY:MM:DD HH:MM:SS" with "+HH:MM", "-HH:MM" or "Z" as a zoned When.
When when_of(const std::string& text) {
  std::tm tm{};
  int used = 0;
  // %n stores how many characters were read without counting as a field, so a full match returns 6
  // and the zone starts at `used`.
  if (std::sscanf(text.c_str(), "%d:%d:%d %d:%d:%d%n", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour, &tm.tm_min,
                  &tm.tm_sec, &used) != 6) {
    ADD_FAILURE() << "not an exiftool date: " << text;
    return {};
  }
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  // timegm takes the fields as UTC, whatever zone the machine is in. The result is the local clock
  // in milliseconds; a text without a zone is then taken as UTC.
  const double local = static_cast<double>(timegm(&tm)) * 1000;
  const std::string zone = text.substr(static_cast<std::size_t>(used));
  if (zone.empty() || zone == "Z") return {local, 0, true};
  const int sign = zone[0] == '-' ? -1 : 1;
  // The sign covers hours and minutes alike: "-03:30" gives -(3 * 60 + 30) = -210. Subtracting the
  // offset then leads to UTC, so 12:00 at +02:00, offset 120, becomes 10:00.
  const int offset = sign * (std::stoi(zone.substr(1, 2)) * 60 + std::stoi(zone.substr(4, 2)));
  return {local - offset * 60000.0, offset, true};
}

std::string_view format_of(const fs::path& name) {
  static const std::map<std::string, std::string_view> by_extension = {
      {".mp4", "mp4"}, {".mov", "mov"},          {".m4a", "m4a"}, {".3gp", "3gp"},
      {".mkv", "matroska"}, {".mka", "matroska"}, {".webm", "webm"}, {".flv", "flv"}};
  // at() throws for an extension not in the table, so a new kind of movie needs a row first.
  return by_extension.at(name.extension().string());
}

TEST(MovieFixtures, every_movie_reads_as_ffprobe_and_exiftool_say) {
  const json probes = read_json("ffprobe.json");
  std::map<std::string, json> exif;
  // The names in ffprobe.json decide which movies are tested. One without an exiftool entry under
  // the same name gets an empty object below and so expects no turn, date or place.
  for (const json& e : read_json("exiftool.json")) exif[e["SourceFile"]] = e;
  // Keeps the test from passing over an empty or cut list.
  ASSERT_GE(probes.size(), 20u);
  for (const auto& [name, probe] : probes.items()) {
    SCOPED_TRACE(name);
    const auto scouted = scout_path((movies / name).string());
    ASSERT_TRUE(scouted) << scouted.error();
    const Tip& tip = *scouted;
    EXPECT_FALSE(tip.reading.trouble) << tip.reading.details;
    EXPECT_EQ(tip.format, format_of(name));

    json picture;
    for (const json& stream : probe["streams"])
      if (stream["codec_type"] == "video" && picture.is_null()) picture = stream;
    EXPECT_EQ(tip.kind, picture.is_null() ? "audio" : "video");

    const json e = exif.count(name) ? exif[name] : json::object();
    const int rotation = e.value("Rotation", 0);
    const std::uint32_t orientation = rotation == 90 ? 6 : rotation == 180 ? 3 : rotation == 270 ? 8 : 1;
    EXPECT_EQ(tip.orientation, orientation);
    // ffprobe's display matrix turns the other way from exiftool's rotation.
    if (picture.contains("side_data_list") && rotation != 0) {
      // exiftool's 90 is -90 here and its 270 is 90, both rotation - 180. A half turn is handled
      // apart because that difference would be 0.
      EXPECT_EQ(picture["side_data_list"][0]["rotation"].get<int>(), rotation == 180 ? -180 : rotation - 180);
    }

    Size raster, aspect;
    if (!picture.is_null()) {
      raster = {picture["width"], picture["height"]};
      Size display = raster;
      const std::string sar = picture.value("sample_aspect_ratio", "1:1");
      const auto colon = sar.find(':');
      const std::uint64_t n = std::stoull(sar.substr(0, colon)), d = std::stoull(sar.substr(colon + 1));
      // The display size only grows: pixels wider than high stretch the width, pixels higher than
      // wide the height. At 4:3, 64 x 48 becomes 64 * 4 / 3 = 85 by 48.
      if (n > d) display.width = static_cast<std::uint32_t>(raster.width * n / d);
      if (d > n) display.height = static_cast<std::uint32_t>(raster.height * d / n);
      // ffprobe gives the size as stored, so the sample aspect has to be applied before the sides
      // are swapped for a quarter turn (6 or 8).
      if (orientation >= 5) {
        std::swap(raster.width, raster.height);
        std::swap(display.width, display.height);
      }
      if (display != raster) aspect = display;
    }
    EXPECT_EQ(tip.raster, raster);
    EXPECT_EQ(tip.aspect, aspect);

    if (probe["format"].contains("duration")) {
      EXPECT_NEAR(tip.seconds, std::stod(probe["format"]["duration"].get<std::string>()), seconds_tolerance);
    } else {
      EXPECT_EQ(tip.seconds, 0);  // a live stream states none
    }

    When created;
    // A CreateDate at the start of 1904, where QuickTime's clock begins, counts as no date.
    // DateTimeOriginal, where present, wins over CreateDate.
    if (e.contains("CreateDate") && !e["CreateDate"].get<std::string>().starts_with("1904:01:01 00:00:00"))
      created = when_of(e["CreateDate"]);
    if (e.contains("DateTimeOriginal")) created = when_of(e["DateTimeOriginal"]);
    EXPECT_EQ(tip.dates.created, created);
    EXPECT_EQ(tip.dates.apple, e.contains("CreationDate") ? when_of(e["CreationDate"]) : When{});

    Place place;
    if (e.contains("GPSCoordinates")) {
      double latitude = 0, longitude = 0;
      // Two numbers are enough; whatever follows them in the text is ignored.
      ASSERT_EQ(std::sscanf(e["GPSCoordinates"].get<std::string>().c_str(), "%lf %lf", &latitude, &longitude), 2);
      place = {latitude, longitude, true};
    }
    EXPECT_EQ(tip.place.known, place.known);
    EXPECT_NEAR(tip.place.latitude, place.latitude, 1e-9);
    EXPECT_NEAR(tip.place.longitude, place.longitude, 1e-9);
  }
}

TEST(MovieFixtures, what_each_reading_takes_and_asks) {
  struct Case {
    const char* name;
    std::uint32_t reads;
    std::string_view from, zone;
    std::int32_t offset;
  };
  // One read means the tip was enough, two that a window was wanted as well. Offsets are minutes:
  // 120 is +02:00 and -240 is -04:00.
  const Case cases[] = {
      {"fast-start.mp4", 1, "Created", "Rule", 0},
      {"movie-at-the-end.mp4", 1, "Created", "Rule", 0},
      {"apple-keys-ffmpeg.mov", 1, "Apple", "Stated", 120},
      {"apple-keys-exiftool.mov", 1, "Apple", "Stated", -240},
      {"index-at-the-end.mov", 2, "", "", 0},
      {"movie.webm", 1, "Created", "Rule", 0},
      {"live.webm", 1, "", "", 0},
      {"no-duration.flv", 1, "", "", 0},
      {"end-timestamp.flv", 2, "", "", 0},
  };
  for (const Case& c : cases) {
    const auto tip = scout_path((movies / c.name).string());
    ASSERT_TRUE(tip) << tip.error();
    EXPECT_EQ(tip->reading.reads, c.reads) << c.name;
    EXPECT_EQ(tip->taken.from, c.from) << c.name;
    EXPECT_EQ(tip->taken.zone, c.zone) << c.name;
    EXPECT_EQ(tip->taken.offset, c.offset) << c.name;
  }
}

TEST(MovieFixtures, a_turned_movie_in_full) {
  const auto tip = scout_path((movies / "turned-90.mp4").string());
  ASSERT_TRUE(tip) << tip.error();
  // The JSON text itself is compared, so key order and number format are pinned too. The raster is
  // already upright: stored as 64 x 48, it is 48 x 64 after the quarter turn of orientation 6.
  const std::string text = tip_json_text(*tip);
  EXPECT_NE(text.find(R"("format":"mp4","kind":"video","binary":true,"raster":{"width":48,"height":64},)"
                      R"("orientation":6,"seconds":0.48,)"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(R"("created":{"stamp":1577934245000.0,"offset":0,"zoned":true})"), std::string::npos) << text;
}

}  // namespace
}  // namespace tarvo::scout
