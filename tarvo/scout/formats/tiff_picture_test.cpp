/*
 * Small TIFF files are built in memory, scouted, and compared with the facts and the kind of
 * ending they should give. Most go through scout_bytes, which can supply a second window; where
 * the offset asked for matters, scout_slices gets the tip alone so that the request itself can be
 * seen. Several tests patch the four bytes at offset 4, the header's pointer to the first
 * directory, to move that directory past the tip, to its edge or past the file.
 */
#include <gtest/gtest.h>

#include "tarvo/scout/dates.h"
#include "tarvo/scout/formats/still_test_bytes.h"
#include "tarvo/scout/scout_test_bytes.h"

namespace tarvo::scout {
namespace {

using namespace testing;

TEST(TiffPicture, the_first_directory_gives_raster_orientation_dates_and_place) {
  // The same facts must come out of both byte orders, since the reader picks the order from the
  // first byte and uses it for the numbers that follow.
  for (const ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
    const ByteVector b =
        tiff({order,
              {tiff_long(256, 640), tiff_short(257, 480), tiff_short(274, 6)},
              {tiff_ascii(36867, "2024:03:05 14:07:09")},
              {tiff_rationals(2, {{10, 1}, {0, 1}, {0, 1}}), tiff_rationals(4, {{20, 1}, {0, 1}, {0, 1}})},
              0,
              0,
              false});
    const Tip tip = scout_bytes(b).tip;
    EXPECT_EQ(tip.format, "tiff");
    EXPECT_EQ(tip.kind, "image");
    EXPECT_EQ(tip.raster, (Size{480, 640})) << "turned by orientation 6";
    EXPECT_EQ(tip.orientation, 6u);
    EXPECT_EQ(tip.dates.original.stamp, *civil_to_ms(2024, 3, 5, 14, 7, 9));
    // Neither hemisphere tag is present, so both coordinates stay positive: 10/1 + 0/60 + 0/3600
    // gives 10 degrees.
    EXPECT_EQ(tip.place, (Place{10, 20, true}));
    EXPECT_FALSE(tip.reading.trouble);
  }
}

TEST(TiffPicture, a_first_directory_past_the_tip_is_read_from_a_window_there) {
  ByteVector b(200000, 0);
  const ByteVector header = tiff({ByteOrder::Little, {}, {}, {}, 0, 0, false});
  // Only the eight header bytes are kept; the pointer in them is then overwritten, so the
  // directory built by the helper plays no part.
  std::copy(header.begin(), header.begin() + 8, b.begin());
  put_at(b, 4, 100000, 4, ByteOrder::Little);
  // The directory at 100,000, with its values counted from 0 like any offset.
  ByteVector directory;
  put(directory, 3, 2, ByteOrder::Little);
  for (const auto& [tag, value] :
       {std::pair<std::uint16_t, std::uint32_t>{256, 3000}, {257, 2000}, {274, 3}}) {
    put(directory, tag, 2, ByteOrder::Little);
    // Type 4 with a count of 1 takes four bytes, which fit in the entry, so the value is written
    // in place instead of an offset to it.
    put(directory, 4, 2, ByteOrder::Little);
    put(directory, 1, 4, ByteOrder::Little);
    put(directory, value, 4, ByteOrder::Little);
  }
  std::copy(directory.begin(), directory.end(), b.begin() + 100000);

  // With no second window given, the reader stops before walking anything and asks for the
  // directory's own offset.
  const Scouted first = scout_slices(Bytes(b).first(window_size), std::nullopt, b.size());
  EXPECT_EQ(first.wanted_offset, 100000u);
  EXPECT_EQ(first.tip.reading.details, "first directory past the tip");

  const Tip tip = scout_bytes(b).tip;
  EXPECT_EQ(tip.raster, (Size{3000, 2000}));
  EXPECT_EQ(tip.orientation, 3u);
  // One read for the tip and one for the window at 100,000.
  EXPECT_EQ(tip.reading.reads, 2u);
  EXPECT_EQ(tip.reading.details, "");
}

TEST(TiffPicture, a_first_directory_in_the_tip_raises_the_depth_past_it) {
  ByteVector b = tiff({ByteOrder::Little, {tiff_long(256, 1), tiff_long(257, 1)}, {}, {}, 0, 0, false});
  put_at(b, 4, 40, 4, ByteOrder::Little);
  b.resize(100, 0);
  const Tip tip = scout_bytes(b).tip;
  EXPECT_EQ(tip.reading.details, "no size in the first directory") << "the directory at 40 holds no entries";
  // The pointer alone raises the depth to 41, one past the directory's offset; reading the
  // two-byte count then takes it to 42.
  EXPECT_EQ(tip.reading.depth, 42u) << "its count field, read through the bounded reads";

  // A directory at the tip's last byte: its count straddles the tip's end and
  // is not read from it, yet the depth reaches the directory.
  ByteVector straddling(100000, 0);
  std::copy(b.begin(), b.begin() + 8, straddling.begin());
  // The count would occupy bytes 65535 and 65536, and the tip ends after the first of them.
  put_at(straddling, 4, 65535, 4, ByteOrder::Little);
  const Scouted s = scout_slices(Bytes(straddling).first(window_size), std::nullopt, straddling.size());
  EXPECT_EQ(s.tip.reading.depth, 65536u);
  // The failed read is turned into a request 20 bytes before the tip's end: 65536 - 20 = 65516.
  EXPECT_EQ(s.wanted_offset, 65516u) << "the count is asked for from the window that continues the tip";
}

// The table separates three kinds of ending: a limit sets neither flag, malformed content sets
// corrupted, and bytes missing past the end of the file set chopped.
TEST(TiffPicture, endings) {
  struct Case {
    const char* what;
    ByteVector bytes;
    std::string_view details;
    Size raster;
    bool corrupted = false;
    bool chopped = false;
  };
  ByteVector raw = tiff({ByteOrder::Little,
                         {tiff_long(256, 160), tiff_long(257, 120)},
                         {tiff_ascii(36867, "2024:03:05 14:07:09")},
                         {},
                         0,
                         0,
                         false});
  // These bytes replace the directory's count, which does no harm here: the mark at offset 8 is
  // looked for before any directory is read.
  raw[8] = 'C';
  raw[9] = 'R';
  // The EXIF pointer leads past the end of the file. Width and height were taken in the walk
  // before it is followed, so the raster survives the failure.
  ByteVector cut = tiff({ByteOrder::Big,
                         {tiff_long(256, 64), tiff_long(257, 48), tiff_long(34665, 90000)},
                         {},
                         {},
                         0,
                         0,
                         false});
  ByteVector far_directory = tiff({ByteOrder::Little, {tiff_long(256, 64)}, {}, {}, 0, 0, false});
  put_at(far_directory, 4, 70000, 4, ByteOrder::Little);
  const Case cases[] = {
      {"a camera's raw file", raw, "a camera's raw file, whose first image is a preview", {}},
      {"a reduced-size first image",
       tiff({ByteOrder::Little,
             {tiff_long(254, 1), tiff_long(256, 160), tiff_long(257, 120)},
             {},
             {},
             0,
             0,
             false}),
       "a first image that is a reduced-size copy",
       {}},
      {"a DNG",
       tiff({ByteOrder::Big,
             {tiff_long(256, 160), tiff_long(257, 120), tiff_bytes(50706, 1, "\x01\x04\x00\x00")},
             {},
             {},
             0,
             0,
             false}),
       "a first image that is a reduced-size copy",
       {}},
      {"no height",
       tiff({ByteOrder::Little, {tiff_long(256, 160)}, {}, {}, 0, 0, false}),
       "no size in the first directory",
       {},
       true},
      {"an EXIF directory past the end keeps the raster",
       cut,
       "past the end of the file",
       {64, 48},
       false,
       true},
      {"a first directory past the end", far_directory, "first directory past the tip", {}, false, true},
      {"an empty first directory",
       ByteVector{'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0},
       "no size in the first directory",
       {},
       true},
      {"a first directory cut in its count",
       ByteVector{'I', 'I', 42, 0, 8, 0, 0, 0, 0},
       "past the end of the file",
       {},
       false,
       true},
  };
  for (const Case& c : cases) {
    const Tip tip = scout_bytes(c.bytes).tip;
    EXPECT_EQ(tip.format, "tiff") << c.what;
    EXPECT_EQ(tip.reading.details, c.details) << c.what;
    EXPECT_EQ(tip.raster, c.raster) << c.what;
    EXPECT_EQ(tip.corrupted, c.corrupted) << c.what;
    EXPECT_EQ(tip.chopped, c.chopped) << c.what;
  }
  EXPECT_EQ(scout_bytes(raw).tip.dates, Dates{}) << "nothing of a raw file is read";
}

// Bit 0 of tag 254 marks the reduced copy. Dates and place are handed to the tip before that mark
// is checked, raster and orientation after it, so moving either assignment across the check
// changes this result.
TEST(TiffPicture, a_reduced_first_image_keeps_its_dates_but_not_its_orientation) {
  const ByteVector b =
      tiff({ByteOrder::Little,
            {tiff_long(254, 1), tiff_long(256, 160), tiff_long(257, 120), tiff_short(274, 6)},
            {tiff_ascii(36867, "2024:03:05 14:07:09")},
            {},
            0,
            0,
            false});
  const Tip tip = scout_bytes(b).tip;
  // Not turned by the file's 6: the tip keeps its default.
  EXPECT_EQ(tip.orientation, 1u);
  EXPECT_EQ(tip.raster, Size{});
  EXPECT_NE(tip.dates.original.stamp, 0);
}

}  // namespace
}  // namespace tarvo::scout
