/*
 * Puts together small GIF files from a screen and a list of blocks, scouts them and checks the
 * size, the animation mark and how the reading ended. Several tests turn on where the block walk
 * stands: behind a colour table, at the first image, or at its limits on extensions and
 * sub-blocks.
 */
#include <gtest/gtest.h>

#include "tarvo/scout/formats/still_test_bytes.h"
#include "tarvo/scout/scout_test_bytes.h"

namespace tarvo::scout {
namespace {

using namespace testing;

ByteVector gif(std::initializer_list<ByteVector> blocks, std::uint8_t flags = 0) {
  ByteVector b = gif_screen(320, 200, flags);
  for (const ByteVector& block : blocks) append(b, block);
  return b;
}

TEST(Gif, the_screen_gives_the_raster_and_netscape_before_the_first_image_animates) {
  const Tip before = scout_bytes(gif({gif_comment("hi"), gif_netscape(), gif_image()})).tip;
  EXPECT_EQ(before.format, "gif");
  EXPECT_EQ(before.kind, "image");
  EXPECT_EQ(before.raster, (Size{320, 200}));
  EXPECT_TRUE(before.animated);
  EXPECT_TRUE(before.reading.parsed);
  EXPECT_FALSE(before.reading.trouble);

  // The walk ends at the first image, so the extension behind it is not seen.
  const Tip after = scout_bytes(gif({gif_image(), gif_netscape(), gif_image()})).tip;
  EXPECT_FALSE(after.animated);
  EXPECT_FALSE(after.reading.trouble);
}

TEST(Gif, another_application_extension_does_not_animate) {
  ByteVector other = gif_netscape();
  // Index 3 is the first letter of the name, after 21, FF and the length 0B. The length is
  // untouched, so the block is still stepped over and the image reached.
  other[3] = 'M';  // MNETSCAPE...: not the name
  EXPECT_FALSE(scout_bytes(gif({other, gif_image()})).tip.animated);
}

TEST(Gif, a_global_colour_table_of_flags_f7_puts_the_first_block_at_781) {
  // F7 has bit 7 set and 7 in its low three bits: the table takes 6 << 7 = 768 bytes, and 13 + 768
  // = 781.
  ByteVector b = gif({}, 0xF7);
  ASSERT_EQ(b.size(), 781u);
  b.push_back(0x3B);
  EXPECT_EQ(scout_bytes(b).tip.reading.details, "");
  ByteVector at13 = gif_screen(320, 200, 0x07);
  at13.push_back(0x3B);
  EXPECT_EQ(scout_bytes(at13).tip.reading.details, "") << "without bit 7 the first block is at 13";
}

TEST(Gif, endings) {
  struct Case {
    const char* what;
    ByteVector bytes;
    std::string_view details;
    bool corrupted;
  };
  // Corrupted marks contents that break the format; a file that merely runs out is not corrupted.
  // A trailer with no image before it still reads without trouble.
  const Case cases[] = {
      {"a zero width", gif_screen(0, 200), "a zero size in the screen descriptor", true},
      {"a zero height", gif_screen(320, 0), "a zero size in the screen descriptor", true},
      {"a block it does not define", gif({ByteVector{0x00}}), "a block the format does not define", true},
      {"the trailer first", gif({ByteVector{0x3B}}), "", false},
      {"cut inside an extension", gif({ByteVector{0x21, 0xFE, 10, 'a'}}), "past the end of the file", false},
      {"the screen alone", gif_screen(320, 200), "past the end of the file", false},
  };
  for (const Case& c : cases) {
    const Tip tip = scout_bytes(c.bytes).tip;
    EXPECT_EQ(tip.reading.details, c.details) << c.what;
    EXPECT_EQ(tip.corrupted, c.corrupted) << c.what;
  }
}

TEST(Gif, at_most_256_extensions_are_passed) {
  struct Case {
    std::size_t extensions;
    std::string_view details;
  };
  // The count is checked after each extension, so the 256th ends the reading although an image
  // follows it.
  for (const Case& c : {Case{255, ""}, Case{256, "more extension blocks than any picture has"},
                        Case{257, "more extension blocks than any picture has"}}) {
    ByteVector b = gif_screen(8, 8);
    for (std::size_t i = 0; i < c.extensions; ++i) append(b, gif_comment("x"));
    append(b, gif_image());
    EXPECT_EQ(scout_bytes(b).tip.reading.details, c.details) << c.extensions;
  }
}

TEST(Gif, after_256_sub_blocks_without_an_end_the_next_byte_is_a_block) {
  ByteVector b = gif_screen(8, 8);
  b.insert(b.end(), {0x21, 0xFE});
  for (int i = 0; i < 256; ++i) b.insert(b.end(), {1, 'x'});
  append(b, gif_image());  // read as the next block, not as a sub-block's size
  const Tip tip = scout_bytes(b).tip;
  EXPECT_EQ(tip.reading.details, "");

  // With 255 sub-blocks the image descriptor's byte 2C is one more size.
  ByteVector shorter = gif_screen(8, 8);
  // The 2C is then the length 44 of the 256th sub-block, and the walk jumps 45 bytes on from it
  // instead of stopping at the image.
  shorter.insert(shorter.end(), {0x21, 0xFE});
  for (int i = 0; i < 255; ++i) shorter.insert(shorter.end(), {1, 'x'});
  append(shorter, gif_image());
  EXPECT_NE(scout_bytes(shorter).tip.reading.details, "");
}

}  // namespace
}  // namespace tarvo::scout
