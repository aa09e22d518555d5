/*
 * Runs the PNG reader through scout_bytes and scout_slices on files that PngBytes builds chunk by
 * chunk. The tests cover the header's size limits, what is taken from the chunks before IDAT, the
 * cap on chunks, and a next chunk that lies outside the held bytes.
 */
#include <gtest/gtest.h>

#include "tarvo/scout/dates.h"
#include "tarvo/scout/formats/still_test_bytes.h"
#include "tarvo/scout/scout_test_bytes.h"

namespace tarvo::scout {
namespace {

using namespace testing;

TEST(Png, the_header_gives_the_raster) {
  PngBytes p;
  // An empty IDAT is enough: the reader stops at the chunk's type.
  p.header(640, 480).empty("IDAT");
  const Tip tip = scout_bytes(p.bytes).tip;
  EXPECT_EQ(tip.format, "png");
  EXPECT_EQ(tip.kind, "image");
  EXPECT_EQ(tip.raster, (Size{640, 480}));
  EXPECT_TRUE(tip.reading.parsed);
  EXPECT_FALSE(tip.reading.trouble);
}

// The reader returns at the first IDAT, so an acTL behind it is never reached.
TEST(Png, animation_control_counts_only_before_the_picture) {
  PngBytes before, after;
  before.header(8, 8).chunk("acTL", ByteVector(8, 0)).empty("IDAT");
  after.header(8, 8).empty("IDAT").chunk("acTL", ByteVector(8, 0)).empty("IEND");
  EXPECT_TRUE(scout_bytes(before.bytes).tip.animated);
  EXPECT_FALSE(scout_bytes(after.bytes).tip.animated);
}

TEST(Png, an_exif_orientation_never_turns_a_png_but_its_dates_are_taken) {
  // Tag 274 with value 6 is a quarter turn, which would swap 640 and 480 if it were applied.
  ByteVector exif = tiff(
      {ByteOrder::Big, {tiff_short(274, 6)}, {tiff_ascii(36867, "2024:03:05 14:07:09")}, {}, 0, 0, false});
  PngBytes p;
  p.header(640, 480).chunk("eXIf", exif).empty("IDAT");
  const Tip tip = scout_bytes(p.bytes).tip;
  EXPECT_EQ(tip.orientation, 1u);
  EXPECT_EQ(tip.raster, (Size{640, 480}));
  EXPECT_EQ(tip.dates.original, (When{*civil_to_ms(2024, 3, 5, 14, 7, 9), 0, false}));
  EXPECT_EQ(tip.taken.from, "Original");
}

// The second block holds only a width. parse_png clears the dates before each eXIf chunk and
// copies them out after it, so the earlier date must not survive.
TEST(Png, a_later_exif_chunk_replaces_the_dates_of_an_earlier_one) {
  PngBytes p;
  p.header(8, 8)
      .chunk("eXIf", tiff({ByteOrder::Big, {tiff_ascii(306, "2024:03:05 14:07:09")}, {}, {}, 0, 0, false}))
      .chunk("eXIf", tiff({ByteOrder::Big, {tiff_long(256, 8)}, {}, {}, 0, 0, false}))
      .empty("IDAT");
  EXPECT_EQ(scout_bytes(p.bytes).tip.dates, Dates{});
}

TEST(Png, an_exif_block_is_limited_to_its_chunk) {
  // The date's stored offset points past the eXIf chunk, into the next
  // chunk's data, where the text stands whole: it is passed over.
  TiffEntry date = tiff_ascii(306, "2024:03:05 14:07:09");
  // This first build only gives the block's size, which the stored offset needs; the second build
  // carries that offset.
  ByteVector exif = tiff({ByteOrder::Little, {date}, {}, {}, 0, 0, false});
  // Offsets count from the block's start. Past its end come its 4-byte checksum and the next
  // chunk's length and type, 4 bytes each, so the tEXt data begins 12 bytes on.
  date.stored_offset = static_cast<std::uint32_t>(exif.size() + 12);
  exif = tiff({ByteOrder::Little, {date}, {}, {}, 0, 0, false});
  PngBytes p;
  p.header(8, 8).chunk("eXIf", exif).chunk("tEXt", date.bytes).empty("IDAT");
  const Tip tip = scout_bytes(p.bytes).tip;
  EXPECT_EQ(tip.dates, Dates{});
  EXPECT_FALSE(tip.reading.trouble);

  // The same offset inside a longer chunk is read.
  date.stored_offset = static_cast<std::uint32_t>(exif.size());
  // The text now sits at the same block's end but inside the chunk. Reading it shows that the
  // first half failed to find a date because of the chunk's limit, not a bad entry.
  ByteVector whole = tiff({ByteOrder::Little, {date}, {}, {}, 0, 0, false});
  append(whole, date.bytes);
  PngBytes q;
  q.header(8, 8).chunk("eXIf", whole).empty("IDAT");
  EXPECT_NE(scout_bytes(q.bytes).tip.dates.modified.stamp, 0);
}

TEST(Png, header_troubles) {
  struct Case {
    const char* what;
    ByteVector bytes;
    Outcome outcome;
  };
  PngBytes not_first;
  not_first.empty("tEXt").header(8, 8);
  const auto header = [](std::uint32_t w, std::uint32_t h) {
    PngBytes p;
    p.header(w, h).empty("IDAT");
    return p.bytes;
  };
  // Malformed is for bytes that are there and wrong. The last two files just stop: the signature
  // ends at 8, before the type at 12, and the header chunk ends at 33, where the next length is
  // read.
  const Case cases[] = {
      {"no header chunk first", not_first.bytes, Outcome::malformed("no header chunk first")},
      {"a width of 2^31", header(2147483648u, 8), Outcome::malformed("a size outside the format's range")},
      {"a height of 0", header(8, 0), Outcome::malformed("a size outside the format's range")},
      {"a width of 2^31 - 1", header(2147483647u, 1), Outcome::parsed()},
      {"the signature alone", PngBytes{}.bytes, Outcome::past_the_end()},
      {"no chunk after the header", PngBytes{}.header(8, 8).bytes, Outcome::past_the_end()},
  };
  for (const Case& c : cases) {
    const Tip tip = scout_bytes(c.bytes).tip;
    EXPECT_EQ(tip.reading.details, c.outcome.message) << c.what;
    EXPECT_EQ(tip.corrupted, c.outcome.kind == OutcomeKind::Malformed) << c.what;
    // The format is set before the first read, so it holds even when the header fails.
    EXPECT_EQ(tip.format, "png") << c.what;
  }
}

TEST(Png, at_most_256_chunks_are_read) {
  struct Case {
    std::size_t chunks;  // before IDAT, after the header
    bool read;
  };
  // The count is checked before each chunk is read, and IDAT takes a turn too: after 255 others it
  // is the 256th and is read, after 256 the reader has already stopped.
  for (const Case& c : {Case{254, true}, Case{255, true}, Case{256, false}}) {
    PngBytes p;
    p.header(8, 8);
    for (std::size_t i = 0; i < c.chunks; ++i) p.empty("tEXt");
    p.empty("IDAT");
    const Tip tip = scout_bytes(p.bytes).tip;
    EXPECT_EQ(tip.reading.details, c.read ? "" : "more chunks before the picture than any file has")
        << c.chunks;
  }
}

TEST(Png, a_long_chunk_asks_for_a_window_where_the_next_one_begins) {
  PngBytes p;
  p.header(8, 8);
  // Only a length and a type are written, since the reader steps over a tEXt chunk without
  // touching its data.
  put(p.bytes, 0xFFFFFFFFu, 4, ByteOrder::Big);
  append(p.bytes, "tEXt");
  // In a file of 2^40 bytes the next chunk, at 33 + 12 + 4294967295 = 4294967340, can still exist,
  // so a window is asked for there. The sum needs 64 bits.
  const Scouted s = scout_slices(Bytes(p.bytes), std::nullopt, 1ull << 40);
  EXPECT_EQ(s.wanted_offset, 33u + 12 + 0xFFFFFFFFull);
  const Scouted cut = scout_slices(Bytes(p.bytes), std::nullopt, p.bytes.size());
  EXPECT_TRUE(cut.tip.chopped) << "a next chunk past the file's end";
}

}  // namespace
}  // namespace tarvo::scout
