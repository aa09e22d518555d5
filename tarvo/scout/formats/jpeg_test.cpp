/*
 * Builds small JPEG files in memory, runs them through the scouting entry points and compares the
 * resulting tip with what the bytes should give. Most tests chain segments and a frame header on a
 * JpegBytes, then let scout_bytes fetch whatever windows it needs. The window tests first call
 * scout_slices with the first window alone, to see which offset is asked for next, and then
 * scout_bytes to see that the answer is complete. Expected rasters are as displayed, so
 * orientations 6 and 8 swap width and height.
 */
#include <gtest/gtest.h>

#include "tarvo/scout/dates.h"
#include "tarvo/scout/formats/still_test_bytes.h"
#include "tarvo/scout/scout_test_bytes.h"
#include "tarvo/scout/tip_json.h"

namespace tarvo::scout {
namespace {

using namespace testing;

// The structure holds one entry, tag 274, in its first directory and leaves the other directories
// empty, so a test that uses it depends on the orientation alone.
ByteVector exif_orientation(std::uint32_t orientation, ByteOrder order = ByteOrder::Big) {
  return tiff({order, {tiff_short(274, orientation)}, {}, {}, 0, 0, false});
}

// The XMP segment shares code E1 with Exif but does not start with "Exif\0\0", so it is stepped
// over by its length and the walk goes on to the real block. The frame says 4000 by 3000;
// orientation 6 makes it 3000 by 4000.
TEST(Jpeg, an_exif_orientation_of_6_turns_the_raster_after_an_xmp_segment) {
  JpegBytes j;
  j.padding(0xE0, 14)
      .segment(0xE1, "http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>")
      .exif(exif_orientation(6))
      .frame(4000, 3000);
  const Scouted s = scout_bytes(j.bytes);
  EXPECT_EQ(s.tip.format, "jpeg");
  EXPECT_EQ(s.tip.kind, "image");
  EXPECT_EQ(s.tip.raster, (Size{3000, 4000}));
  EXPECT_EQ(s.tip.aspect, Size{});
  EXPECT_EQ(s.tip.orientation, 6u);
  EXPECT_TRUE(s.tip.reading.parsed);
  EXPECT_FALSE(s.tip.reading.trouble);
}

TEST(Jpeg, a_later_exif_segment_replaces_an_earlier_one) {
  JpegBytes j;
  // The second block carries tag 256 and no orientation. Each Exif segment starts from fresh facts
  // and overwrites the tip's orientation, dates and place together, so the 6 falls back to the
  // default 1 and the raster stays unturned.
  j.exif(exif_orientation(6))
      .exif(tiff({ByteOrder::Little, {tiff_long(256, 1)}, {}, {}, 0, 0, false}))
      .frame(40, 30);
  const Tip tip = scout_bytes(j.bytes).tip;
  EXPECT_EQ(tip.orientation, 1u);
  EXPECT_EQ(tip.raster, (Size{40, 30}));
}

TEST(Jpeg, exif_dates_and_place_reach_the_tip_and_the_date_taken) {
  const ByteVector structure =
      tiff({ByteOrder::Little,
            {tiff_short(274, 1)},
            {tiff_ascii(36867, "2024:03:05 14:07:09"), tiff_ascii(37521, "123"), tiff_ascii(36881, "+02:00")},
            {tiff_ascii(1, "S"), tiff_rationals(2, {{33, 1}, {51, 1}, {54, 1}}), tiff_ascii(3, "E"),
             tiff_rationals(4, {{151, 1}, {12, 1}, {30, 2}})},
            0,
            0,
            false});
  JpegBytes j;
  j.exif(structure).frame(64, 48);
  const Tip tip = scout_bytes(j.bytes).tip;
  // 14:07:09 at +02:00 is 12:07:09 UTC, or 1709640429 seconds; the sub-second text "123" adds 123
  // ms. The 120 is the zone offset in minutes.
  EXPECT_EQ(tip.dates.original, (When{1709640429123.0, 120, true}));
  EXPECT_EQ(tip.taken.from, "Original");
  EXPECT_EQ(tip.taken.zone, "Stated");
  EXPECT_TRUE(tip.place.known);
  // The reference "S" makes the latitude negative: 33 degrees, 51 minutes and 54 seconds give
  // -33.865.
  EXPECT_EQ(tip.place.latitude, -(33.0 + 51.0 / 60 + 54.0 / 3600));
}

// The count of 300 is above the walk's limit of 256 markers, so counting each fill byte as a
// marker would end in the limit outcome instead of a raster.
TEST(Jpeg, fill_bytes_before_a_code_are_not_markers) {
  JpegBytes j;
  j.padding(0xE0, 14);
  j.bytes.insert(j.bytes.end(), 300, 0xFF);  // 300 fill bytes, then the frame header's FF C0
  j.frame(640, 480);
  const Tip tip = scout_bytes(j.bytes).tip;
  EXPECT_EQ(tip.raster, (Size{640, 480}));
  EXPECT_EQ(tip.reading.details, "");
}

TEST(Jpeg, every_frame_header_code_gives_the_raster_and_the_others_are_segments) {
  for (int code = 0xC0; code <= 0xCF; ++code) {
    JpegBytes j;
    // Two frames tell the cases apart. A code that is a frame header stops the walk at 64 by 48;
    // C4, C8 and CC are skipped by their length field, and the second frame gives 32 by 24.
    j.frame(64, 48, static_cast<std::uint8_t>(code)).frame(32, 24);
    const bool frame = code != 0xC4 && code != 0xC8 && code != 0xCC;
    EXPECT_EQ(scout_bytes(j.bytes).tip.raster, (frame ? Size{64, 48} : Size{32, 24})) << std::hex << code;
  }
}

TEST(Jpeg, walk_endings) {
  struct Case {
    const char* what;
    ByteVector bytes;
    Outcome outcome;
    Size raster;
  };
  const auto jpeg = [] { return JpegBytes{}; };
  // Each case runs the whole scout, and the loop below checks how the outcome shows in the tip. In
  // the damaged Exif case the explicit length of 14 keeps the zero bytes in the string: six for
  // the name and eight for a TIFF header whose byte order mark "MX" is invalid. The walk drops
  // that failure and still finds the frame.
  const Case cases[] = {
      {"a frame header of height 0",
       jpeg().frame(64, 0).bytes,
       Outcome::limit("a height the file defines after its first scan"),
       {}},
      {"a frame header of width 0", jpeg().frame(0, 48).bytes, Outcome::malformed("a zero width"), {}},
      {"both 0: the height is tested first",
       jpeg().frame(0, 0).bytes,
       Outcome::limit("a height the file defines after its first scan"),
       {}},
      {"a byte that is no marker",
       jpeg().padding(0xE0, 4).raw({0x00, 0xC0}).bytes,
       Outcome::malformed("no marker where the format puts one"),
       {}},
      {"a start of scan first",
       jpeg().marker(0xDA).frame(64, 48).bytes,
       Outcome::malformed("no frame header before the picture's data"),
       {}},
      {"a restart first",
       jpeg().marker(0xD3).bytes,
       Outcome::malformed("no frame header before the picture's data"),
       {}},
      {"an end of picture",
       jpeg().marker(0xD9).bytes,
       Outcome::malformed("no frame header before the picture's data"),
       {}},
      {"marker 01",
       jpeg().marker(0x01).bytes,
       Outcome::malformed("no frame header before the picture's data"),
       {}},
      {"a segment length of 1",
       jpeg().raw({0xFF, 0xE0, 0x00, 0x01}).frame(64, 48).bytes,
       Outcome::malformed("a segment shorter than its own length field"),
       {}},
      {"a segment length of 2 is an empty segment",
       jpeg().raw({0xFF, 0xE0, 0x00, 0x02}).frame(64, 48).bytes,
       Outcome::parsed(),
       {64, 48}},
      {"cut inside the frame header",
       ByteVector{0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00},
       Outcome::past_the_end(),
       {}},
      {"cut after a segment", jpeg().padding(0xE0, 4).bytes, Outcome::past_the_end(), {}},
      {"a damaged exif block is passed over",
       jpeg().segment(0xE1, std::string_view("Exif\0\0MX\0*\0\0\0\x08", 14)).frame(8, 6).bytes,
       Outcome::parsed(),
       {8, 6}},
  };
  for (const Case& c : cases) {
    const Scouted s = scout_bytes(c.bytes);
    EXPECT_EQ(s.tip.reading.details, c.outcome.message) << c.what;
    // Limit outcomes, such as a height of 0, count as trouble but set neither corrupted nor
    // chopped; those two belong to Malformed and PastTheEnd.
    EXPECT_EQ(s.tip.reading.trouble, c.outcome.kind != OutcomeKind::Parsed) << c.what;
    EXPECT_EQ(s.tip.corrupted, c.outcome.kind == OutcomeKind::Malformed) << c.what;
    EXPECT_EQ(s.tip.chopped, c.outcome.kind == OutcomeKind::PastTheEnd) << c.what;
    EXPECT_EQ(s.tip.raster, c.raster) << c.what;
    EXPECT_EQ(s.tip.format, "jpeg") << c.what;
  }
}

TEST(Jpeg, at_most_256_markers_are_met) {
  struct Case {
    std::size_t segments;  // before the frame header, which is one marker more
    bool read;
  };
  // The frame header takes a place in the count too: 255 segments make it the 256th marker, the
  // last one read, while 256 segments use up the limit before it.
  for (const Case& c : {Case{254, true}, Case{255, true}, Case{256, false}}) {
    JpegBytes j;
    for (std::size_t i = 0; i < c.segments; ++i) j.padding(0xEF, 2);
    j.frame(64, 48);
    const Tip tip = scout_bytes(j.bytes).tip;
    EXPECT_EQ(tip.raster, (c.read ? Size{64, 48} : Size{})) << c.segments;
    EXPECT_EQ(tip.reading.details, c.read ? "" : "more segments before the frame header than any picture has")
        << c.segments;
  }
}

TEST(Jpeg, segments_past_the_tip_are_read_from_a_second_window_at_the_next_marker) {
  JpegBytes j;
  // Each segment takes 14,004 bytes with its marker and length, so the next marker stands at 2 + 5
  // * 14,004 = 70,022, beyond the 65,536 bytes of the first window.
  for (int i = 0; i < 5; ++i) j.padding(0xE2, 14000);  // 70 KiB of APPn
  const std::size_t next_marker = j.bytes.size();
  j.frame(1920, 1080).marker(0xDA);
  j.bytes.resize(200000, 0);

  const Bytes all(j.bytes);
  const Scouted first = scout_slices(all.first(window_size), std::nullopt, j.bytes.size());
  EXPECT_EQ(first.wanted_offset, next_marker);
  EXPECT_EQ(first.tip.reading.details, "not in the slices");

  const Scouted s = scout_bytes(j.bytes);
  EXPECT_EQ(s.tip.raster, (Size{1920, 1080}));
  EXPECT_EQ(s.tip.reading.reads, 2u);
  EXPECT_FALSE(s.tip.reading.trouble);
}

TEST(Jpeg, an_exif_directory_past_the_tip_is_read_from_a_window_20_bytes_before_the_tip_ends) {
  // An APP0 of 1,000 bytes, then an APP1 whose EXIF directory lies at the
  // end of the segment, past 65,536.
  const ByteVector structure = tiff({ByteOrder::Little,
                                     {tiff_short(274, 8)},
                                     {tiff_ascii(36867, "2024:03:05 14:07:09")},
                                     {},
                                     64600,
                                     0,
                                     false});
  JpegBytes j;
  j.padding(0xE0, 1000).exif(structure).frame(64, 48);
  ASSERT_GT(j.bytes.size(), window_size);

  const Bytes all(j.bytes);
  const Scouted first = scout_slices(all.first(window_size), std::nullopt, j.bytes.size());
  // An Exif block that needs bytes outside the slices ends the walk with that outcome, so the
  // offset wanted is the TIFF reader's and not the next marker's.
  EXPECT_EQ(first.wanted_offset, window_size - 20);
  // The facts are copied to the tip before the outcome is looked at, which is why the orientation
  // survives the unfinished read.
  EXPECT_EQ(first.tip.orientation, 8u) << "the first directory is still taken";

  const Scouted s = scout_bytes(j.bytes);
  EXPECT_EQ(s.tip.reading.reads, 2u);
  // The structure has no zone offset entry, so the stamp is the written clock time converted as it
  // stands.
  EXPECT_EQ(s.tip.dates.original.stamp, *civil_to_ms(2024, 3, 5, 14, 7, 9));
  EXPECT_EQ(s.tip.raster, (Size{48, 64}));
  EXPECT_EQ(s.tip.reading.details, "");
}

TEST(Jpeg, an_exif_block_whose_name_straddles_the_tip_is_passed_over) {
  JpegBytes j;
  // Two bytes of start marker, four of segment head, 65,523 of padding and four more of head put
  // the name at 65,533. The window ends after "Exi", the name does not match, and the segment is
  // skipped like any other: orientation stays 1 and the raster is not turned.
  j.padding(0xE0, window_size - 13).exif(exif_orientation(6)).frame(64, 48);  // "Exif" at 65,533
  const Scouted s = scout_bytes(j.bytes);
  EXPECT_EQ(s.tip.orientation, 1u);
  EXPECT_EQ(s.tip.raster, (Size{64, 48}));
}

}  // namespace
}  // namespace tarvo::scout
