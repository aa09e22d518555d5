// The scout on the real sounds and films of fixtures/make_fixtures.sh
// (fixtures/timed), against what ffprobe said of each
// (fixtures/timed/ffprobe.json): format, kind, picture size, pixel aspect and
// running time. Where the scout's running time differs from ffprobe's by
// design, the row's tolerance and note say why.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "tarvo/scout/scout_file.h"

namespace tarvo::scout {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Scouts the files that ffprobe.json describes and holds the results against two sources:
// ffprobe's entry for streams, size, pixel aspect and duration, and a table row, found by file
// name, for what ffprobe cannot say, such as the scout's format name, details text and count of
// reads. The row also sets how far the two running times may differ, or that the scout gives none.
// A fixture therefore needs both an entry in the JSON and a row in the table.
const fs::path timed = fs::path(VAMU_SOURCE_DIR) / "tarvo/scout/fixtures/timed";

// The last three fields have defaults so that a plain row can leave them out; a row with a note
// has to spell out reads and untimed before it.
struct Row {
  const char* name;
  std::string_view format;
  double tolerance;           // seconds either side of ffprobe's duration
  std::string_view details;   // the reading's end
  std::uint32_t reads = 1;
  // When set, the seconds must be exactly 0 and the tolerance is not looked at.
  bool untimed = false;       // no running time by design
  const char* note = "";
};

// The wider tolerances follow from the gaps the notes describe: Opus's 312 samples at 48000 Hz are
// 0.0065 s, within 0.0066, and film.wmv's 1.128 - 1.064 = 0.064 s is within 0.07.
const Row rows[] = {
    {"tone.au", "au", 1e-9, ""},
    {"lame-info.mp3", "mp3", 1e-9, "", 1, false, "LAME's Info header counts the frames, ffprobe reads it too"},
    {"lame-vbr.mp3", "mp3", 1e-9, ""},
    {"plain-cbr.mp3", "mp3", 1e-9, "", 1, false, "no tag and no Info header: timed by the bitrate"},
    {"tone.aac", "aac", 0, "signature only", 1, true, "ADTS is named by its signature alone"},
    {"vorbis.ogg", "ogg", 1e-9, ""},
    {"opus.opus", "ogg", 0.0066, "", 1, false, "ffprobe does not take off Opus's pre-skip of 312 samples"},
    {"long.opus", "ogg", 0.0066, "", 2, false, "the last page comes from the file's last 64 KiB"},
    {"flac.oga", "ogg", 1e-9, ""},
    {"speex.spx", "ogg", 0.006, "", 1, false, "the last granule (0.995 s) is short of ffprobe's whole packets"},
    {"theora.ogv", "ogg", 1e-9, ""},
    {"tone.wav", "wav", 1e-9, ""},
    {"piped.wav", "wav", 0, "a data size the writer never filled in", 1, true,
     "written to a pipe, the data size stays all ones; ffprobe times the bytes it finds"},
    {"tone.aiff", "aiff", 1e-9, ""},
    {"tone.aifc", "aiff", 1e-9, ""},
    {"tone.flac", "flac", 1e-9, ""},
    {"piped.flac", "flac", 0, "total samples not written", 1, true, "written to a pipe, the total stays 0"},
    {"film.wmv", "asf", 0.07, "", 1, false, "play duration less preroll (1.064 s); ffprobe says 1.128"},
    {"sound.wma", "asf", 1e-9, ""},
    {"film.avi", "avi", 1e-9, ""},
    // The muxer's clock references run ahead of the timestamps ffprobe times
    // by (0.78 s against 0.68 and 0.64; 11.38 against 11.64).
    {"film.mpg", "mpeg", 0.3, "", 1, false, "the span of the clock references, not of the timestamps"},
    {"film.vob", "mpeg", 0.3, "", 1, false, "as film.mpg"},
    {"long.mpg", "mpeg", 0.3, "", 2, false, "as film.mpg; the last pack comes from the file's last 64 KiB"},
    {"video-cd.dat", "mpeg", 0.3, "", 1, false, "film.mpg in a RIFF CDXA form"},
    {"film.m2v", "mpeg", 0, "", 1, true, "an elementary stream has no clock references; ffprobe gives no duration"},
    {"film.rm", "realmedia", 1e-9, ""},
};

// Compares the text, not the pointers, since one side is a std::string; nullptr means that the
// table has no such row.
const Row* row_of(const std::string& name) {
  for (const Row& r : rows) {
    if (name == r.name) return &r;
  }
  return nullptr;
}

TEST(TimedFixtures, every_file_reads_as_ffprobe_says_within_its_tolerance) {
  std::ifstream in(timed / "ffprobe.json");
  const json files = json::parse(in);
  // Equal counts catch a row whose fixture is gone, which the lookup by name below would not
  // notice.
  ASSERT_EQ(files.size(), std::size(rows));
  for (const json& e : files) {
    const std::string name = e["format"]["filename"];
    SCOPED_TRACE(name);
    const Row* row = row_of(name);
    ASSERT_NE(row, nullptr) << "not in the table";
    const auto scouted = scout_path((timed / name).string());
    ASSERT_TRUE(scouted) << scouted.error();
    const Tip& tip = *scouted;
    EXPECT_EQ(tip.format, row->format);
    EXPECT_EQ(tip.reading.details, row->details);
    EXPECT_EQ(tip.reading.reads, row->reads);

    bool video = false;
    Size raster;
    double pixel_aspect = 0;
    for (const json& stream : e["streams"]) {
      if (stream["codec_type"] != "video" || video) continue;
      video = true;
      raster = {stream["width"], stream["height"]};
      // The ratio comes as text, so "16:15" becomes 16 / 15 = 1.0667; without the field the aspect
      // stays 0 and is not compared.
      if (stream.contains("sample_aspect_ratio")) {
        const std::string sar = stream["sample_aspect_ratio"];
        pixel_aspect = std::stod(sar.substr(0, sar.find(':'))) / std::stod(sar.substr(sar.find(':') + 1));
      }
    }
    EXPECT_EQ(tip.kind, video ? "video" : "audio");
    EXPECT_EQ(tip.raster, raster);
    // Only MPEG and Theora state a pixel aspect that the scout reads.
    if (pixel_aspect != 0 && (tip.format == "mpeg" || (video && tip.format == "ogg"))) {
      const Fraction f = tip.pixel_aspect;
      EXPECT_NE(f.denominator, 0u);
      // EXPECT_NE does not stop the test, so the division needs its own guard.
      if (f.denominator != 0) {
        EXPECT_NEAR(static_cast<double>(f.numerator) / static_cast<double>(f.denominator), pixel_aspect, 1e-9);
      }
    }

    if (row->untimed) {
      EXPECT_EQ(tip.seconds, 0);
    } else {
      ASSERT_TRUE(e["format"].contains("duration"));
      const double said = std::stod(e["format"]["duration"].get<std::string>());
      EXPECT_NEAR(tip.seconds, said, row->tolerance) << row->note;
      EXPECT_GT(tip.seconds, 0);
    }
  }
}

// The expected stamp is in milliseconds from 1970: 1577923200 s for the midnight that starts 2
// January 2020 and 11045 s for 03:04:05.
TEST(TimedFixtures, the_windows_media_file_keeps_its_creation_date) {
  const auto tip = scout_path((timed / "film.wmv").string());
  ASSERT_TRUE(tip) << tip.error();
  // -metadata creation_time=2020-01-02T03:04:05Z
  EXPECT_EQ(tip->dates.created, (When{1577934245000.0, 0, true}));
}

}  // namespace
}  // namespace tarvo::scout
