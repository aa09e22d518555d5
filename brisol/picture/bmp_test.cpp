#include "brisol/picture/bmp.h"

// The cases name only the fields they set; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <gtest/gtest.h>

#include "brisol/picture/bmp_builder_test.h"

namespace brisol {
namespace {

using testing::bmp_file;
using testing::BmpRecipe;

std::vector<std::uint8_t> decode(const BmpRecipe& recipe, BmpLayout* layout_out = nullptr) {
  auto file = bmp_file(recipe);
  MemoryBytes bytes(file);
  auto layout = bmp_layout(bytes);
  EXPECT_TRUE(layout) << layout.error();
  if (!layout) return {};
  if (layout_out) *layout_out = *layout;
  std::vector<std::uint8_t> out;
  auto read = bmp_pixels(bytes, *layout, out);
  EXPECT_TRUE(read) << read.error();
  return out;
}

TEST(Bmp, rows_are_stored_from_the_bottom_unless_the_height_is_negative) {
  // 2 x 2, 24 bits: stored rows padded to 8 bytes. Bottom row blue, white; top row red, green.
  const std::vector<std::uint8_t> rows = {255, 0, 0, 255, 255, 255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0};
  EXPECT_EQ(decode({.width = 2, .height = 2, .pixels = rows}),
            (std::vector<std::uint8_t>{255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}));
  EXPECT_EQ(decode({.width = 2, .height = -2, .pixels = rows}),
            (std::vector<std::uint8_t>{0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255, 0}));
}

TEST(Bmp, masks_and_their_defaults_widen_each_channel_to_eight_bits) {
  // 16 bits without masks: 5-5-5. 0x7FFF white, 0x001F blue, 0x4210 mid grey.
  EXPECT_EQ(
      decode({.width = 3, .height = 1, .bits = 16, .pixels = {0xFF, 0x7F, 0x1F, 0x00, 0x10, 0x42, 0, 0}}),
      (std::vector<std::uint8_t>{255, 255, 255, 0, 0, 255, 132, 132, 132}));
  // 5-6-5 masks after a 40-byte header.
  EXPECT_EQ(decode({.width = 1,
                    .height = 1,
                    .bits = 16,
                    .compression = 3,
                    .masks = {0xF800, 0x07E0, 0x001F},
                    .pixels = {0xE0, 0x07, 0, 0}}),
            (std::vector<std::uint8_t>{0, 255, 0}));
  // 32 bits with an alpha mask in a V5 header: alpha kept; without one, opaque.
  BmpLayout layout;
  EXPECT_EQ(decode({.width = 1,
                    .height = 1,
                    .bits = 32,
                    .compression = 3,
                    .header_size = 124,
                    .masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
                    .pixels = {10, 20, 30, 40}},
                   &layout),
            (std::vector<std::uint8_t>{30, 20, 10, 40}));
  EXPECT_TRUE(layout.alpha);
  EXPECT_EQ(decode({.width = 1, .height = 1, .bits = 32, .pixels = {10, 20, 30, 40}}, &layout),
            (std::vector<std::uint8_t>{30, 20, 10}));
  EXPECT_FALSE(layout.alpha);
}

// The header between the Windows info header and V4 (56 bytes), with its
// four masks inside it, as an image library's reference bitmap has it: the
// web engine cannot read it, so the sheet draws it from these pixels.
TEST(Bmp, a_56_byte_header_with_its_four_masks_inside_keeps_its_alpha) {
  BmpLayout layout;
  // 2 x 1: opaque red, then a half-clear blue, each stored R G B A high to low.
  EXPECT_EQ(decode({.width = 2,
                    .height = 1,
                    .bits = 32,
                    .compression = 3,
                    .header_size = 56,
                    .masks = {0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF},
                    .pixels = {0xFF, 0, 0, 0xFF, 0x80, 0xFF, 0, 0}},
                   &layout),
            (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 0, 255, 128}));
  EXPECT_TRUE(layout.alpha);
  EXPECT_EQ(layout.pixels_at, 14u + 56u);
  // Without an alpha mask the same header's pixels are opaque.
  EXPECT_EQ(decode({.width = 1,
                    .height = 1,
                    .bits = 32,
                    .compression = 3,
                    .header_size = 56,
                    .masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0},
                    .pixels = {10, 20, 30, 40}},
                   &layout),
            (std::vector<std::uint8_t>{30, 20, 10}));
  EXPECT_FALSE(layout.alpha);
}

TEST(Bmp, palette_indices_past_the_palette_are_black) {
  // 4 bits, two colours used: indices 0, 1, 5.
  EXPECT_EQ(decode({.width = 3,
                    .height = 1,
                    .bits = 4,
                    .palette = {0xFF0000, 0x00FF00},
                    .colours_used = 2,
                    .pixels = {0x01, 0x50, 0, 0}}),
            (std::vector<std::uint8_t>{255, 0, 0, 0, 255, 0, 0, 0, 0}));
  // 1 bit, the core header's three-byte entries.
  std::vector<std::uint8_t> core = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 32, 0,   0,   0,   12,   0,    0, 0,
                                    9,   0,   1, 0, 1, 0, 1, 0, 0, 0, 0,  255, 255, 255, 0xAA, 0x80, 0, 0};
  MemoryBytes bytes(core);
  auto layout = bmp_layout(bytes);
  ASSERT_TRUE(layout) << layout.error();
  std::vector<std::uint8_t> out;
  ASSERT_TRUE(bmp_pixels(bytes, *layout, out));
  ASSERT_EQ(out.size(), 27u);
  for (int x = 0; x < 9; ++x) EXPECT_EQ(out[static_cast<std::size_t>(x) * 3], x % 2 == 0 ? 255 : 0) << x;
}

TEST(Bmp, runs_skips_and_literal_indices_decode_and_skipped_pixels_stay_clear) {
  const std::vector<std::uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  // RLE8, 4 x 2: bottom row: a run of 2 of index 1, then a literal of 3 (2, 3, 2; clipped at
  // the width), padded; end of row; top row: move right 3 and stay, a run of 1 of index 3; end.
  BmpLayout layout;
  auto rle8 = decode({.width = 4,
                      .height = 2,
                      .bits = 8,
                      .compression = 1,
                      .palette = palette,
                      .colours_used = 4,
                      .pixels = {2, 1, 0, 3, 2, 3, 2, 0, 0, 0, 0, 2, 3, 0, 1, 3, 0, 1}},
                     &layout);
  EXPECT_TRUE(layout.alpha);
  EXPECT_EQ(rle8,
            (std::vector<std::uint8_t>{0,   0, 0, 0,   0,   0, 0, 0,   0, 0,   0, 0,   0, 0, 255, 255,
                                       255, 0, 0, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255}));
  // RLE4, 3 x 1: a run of 3 alternating 1 and 2, then the end.
  auto rle4 = decode({.width = 3,
                      .height = 1,
                      .bits = 4,
                      .compression = 2,
                      .palette = palette,
                      .colours_used = 4,
                      .pixels = {3, 0x12, 0, 1}});
  EXPECT_EQ(rle4, (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 255, 0, 255, 255, 0, 0, 255}));
  // RLE4 literal of 3 nibbles (3, 1, 2) padded to a word.
  auto literal = decode({.width = 3,
                         .height = 1,
                         .bits = 4,
                         .compression = 2,
                         .palette = palette,
                         .colours_used = 4,
                         .pixels = {0, 3, 0x31, 0x20, 0, 1}});
  EXPECT_EQ(literal, (std::vector<std::uint8_t>{0, 0, 255, 255, 255, 0, 0, 255, 0, 255, 0, 255}));
}

TEST(Bmp, pixel_data_cut_short_draws_its_whole_rows_and_leaves_the_rest_black_or_clear) {
  struct Case {
    const char* what;
    BmpRecipe recipe;
    std::vector<std::uint8_t> pixels;
    bool alpha;
  };
  // Rows of 2 pixels at 24 bits are 8 bytes: a whole bottom row (red, green)
  // and half of the next.
  const std::vector<std::uint8_t> row_and_a_half = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255};
  const Case cases[] = {
      {"from the bottom: the top rows missing, the one begun among them",
       {.width = 2, .height = 3, .pixels = row_and_a_half},
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 255, 0},
       false},
      {"from the top: the bottom rows missing",
       {.width = 2, .height = -3, .pixels = row_and_a_half},
       {255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       false},
      {"32 bits without alpha: the rows held opaque, the rest clear",
       {.width = 1, .height = 2, .bits = 32, .pixels = {10, 20, 30, 40}},
       {0, 0, 0, 0, 30, 20, 10, 255},
       true},
      {"runs: what they reach, once that is a row",
       {.width = 2,
        .height = 2,
        .bits = 8,
        .compression = 1,
        .palette = {0xFF0000},
        .colours_used = 1,
        .pixels = {2, 0, 0, 0, 1}},
       {0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255},
       true},
  };
  for (const Case& c : cases) {
    auto file = bmp_file(c.recipe);
    MemoryBytes bytes(file);
    auto layout = bmp_layout(bytes);
    ASSERT_TRUE(layout) << c.what << ": " << layout.error();
    EXPECT_EQ(layout->alpha, c.alpha) << c.what;
    std::vector<std::uint8_t> out;
    auto read = bmp_pixels(bytes, *layout, out);
    ASSERT_TRUE(read) << c.what << ": " << read.error();
    EXPECT_EQ(out, c.pixels) << c.what;
  }
}

TEST(Bmp, broken_headers_and_short_pixel_data_are_refused) {
  struct Case {
    const char* what;
    BmpRecipe recipe;
    const char* failure;
  };
  const Case cases[] = {
      {"no width", {.width = 0, .pixels = {0, 0, 0, 0}}, "the header gives a width of 0"},
      {"a negative width", {.width = -4, .pixels = {0, 0, 0, 0}}, "the header gives a width of -4"},
      {"no height", {.height = 0}, "the header gives a size of 1 by 0"},
      {"the lowest height", {.height = INT32_MIN}, "the header gives a height of -2147483648"},
      {"a header size", {.header_size = 20}, "the header has a size of 20, which no bitmap has"},
      {"seven bits", {.bits = 7}, "the header gives 7 bits a pixel"},
      {"an embedded jpeg", {.compression = 4}, "the header asks for coding 4, which is not read"},
      {"rle8 at four bits",
       {.bits = 4, .compression = 1},
       "the header pairs a run coding with another depth"},
      {"rle from the top",
       {.height = -1, .bits = 8, .compression = 1},
       "the header gives run-coded rows from the top"},
      {"masks at 24 bits",
       {.compression = 3, .masks = {1, 2, 4}},
       "the header gives bit masks for 24 bits a pixel"},
      {"a broken mask",
       {.bits = 32, .compression = 3, .masks = {0xF0F0, 0xFF0000, 0xFF}},
       "the header gives a broken bit mask 0xf0f0"},
      {"a short palette", {.bits = 8, .palette = {1, 2, 3}}, "the header ends inside the palette"},
  };
  for (const Case& c : cases) {
    auto file = bmp_file(c.recipe);
    MemoryBytes bytes(file);
    auto layout = bmp_layout(bytes);
    ASSERT_FALSE(layout) << c.what;
    EXPECT_EQ(layout.error(), c.failure) << c.what;
  }
  // Less than one row of pixels, stored or run-coded.
  auto file = bmp_file({.width = 4, .height = 4, .pixels = std::vector<std::uint8_t>(11)});
  MemoryBytes bytes(file);
  auto layout = bmp_layout(bytes);
  ASSERT_TRUE(layout);
  std::vector<std::uint8_t> out;
  EXPECT_EQ(bmp_pixels(bytes, *layout, out).error(), "the pixel data ends early");
  auto runs = bmp_file({.width = 4,
                        .height = 4,
                        .bits = 8,
                        .compression = 1,
                        .palette = {0},
                        .colours_used = 1,
                        .pixels = {3, 0, 0, 0, 4}});
  MemoryBytes run_bytes(runs);
  auto run_layout = bmp_layout(run_bytes);
  ASSERT_TRUE(run_layout);
  EXPECT_EQ(bmp_pixels(run_bytes, *run_layout, out).error(), "the pixel data ends early");
  EXPECT_EQ(bmp_layout(*std::make_unique<MemoryBytes>(std::span<const std::uint8_t>(file).first(20))).error(),
            "the header ends early");
}

}  // namespace
}  // namespace brisol
