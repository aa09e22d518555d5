#include "brisol/picture/thumbnail.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "brisol/picture/bmp_builder_test.h"
#include "brisol/picture/picture_test_files.h"

namespace brisol {
namespace {

using testing::file_bytes;
using testing::picture_file;

constexpr std::uint64_t plenty = 64ull << 30;

const SizeChooser natural = [](PictureSize upright) { return natural_size(upright); };

SizeChooser fitted(const char* fit, std::uint32_t beam, double backing = 1) {
  return [=](PictureSize upright) { return render_size(upright, {fit, beam, 1920, 1080, backing}); };
}

SizeChooser exactly(std::uint32_t width, std::uint32_t height) {
  return [=](PictureSize) { return plim::Result<PictureSize>(PictureSize{width, height}); };
}

std::uint32_t le32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value |= std::uint32_t{static_cast<std::uint8_t>(bytes[at + i])} << (8 * i);
  return value;
}

// The largest difference of one channel against the oracle's pixels.
int largest_difference(const Picture& picture, const std::vector<std::uint8_t>& oracle) {
  const auto pixels = picture.pixels();
  if (pixels.size() != oracle.size()) return 256;
  int most = 0;
  for (std::size_t i = 0; i < pixels.size(); ++i)
    most = std::max(most, std::abs(int{pixels[i]} - int{oracle[i]}));
  return most;
}

std::array<int, 4> pixel_at(const Picture& picture, std::uint32_t x, std::uint32_t y) {
  const auto p = picture.pixels().subspan((std::size_t{y} * picture.width + x) * 4, 4);
  return {p[0], p[1], p[2], p[3]};
}

TEST(Thumbnail, each_exif_orientation_turns_the_picture_as_imagemagick_does) {
  for (const char* name : {"orientation-1.jpg", "orientation-2.jpg", "orientation-3.jpg", "orientation-4.jpg",
                           "orientation-5.jpg", "orientation-6.jpg", "orientation-7.jpg", "orientation-8.jpg",
                           "orientation-6.tif", "orientation-8.tif"}) {
    VAMU_NEED_PICTURE_FILE(name);
    auto got = thumbnail(picture_file(name), natural, plenty);
    ASSERT_TRUE(got) << got.error();
    const bool turned = name[12] >= '5';
    EXPECT_EQ(got->width, turned ? 24u : 32u) << name;
    EXPECT_EQ(got->natural_width, got->width) << name;
    EXPECT_EQ(got->natural_height, got->height) << name;
    EXPECT_LE(largest_difference(*got, file_bytes(picture_file(name) + ".rgba")), 6) << name;
  }
}

TEST(Thumbnail, a_turned_4000_by_3000_picture_fits_upright_in_the_square) {
  VAMU_NEED_PICTURE_FILE("4000x3000-o6.jpg");
  auto got = thumbnail(picture_file("4000x3000-o6.jpg"), fitted("SquareFit", 120), plenty);
  ASSERT_TRUE(got) << got.error();
  const std::string reply = thumbnail_reply(std::move(*got));
  ASSERT_EQ(reply.size(), 20u + 90 * 120 * 4);
  EXPECT_EQ(le32(reply, 0), 90u);
  EXPECT_EQ(le32(reply, 4), 120u);
  EXPECT_EQ(le32(reply, 8), 0u);
  EXPECT_EQ(le32(reply, 12), 3000u);
  EXPECT_EQ(le32(reply, 16), 4000u);
  // Stored red on the left: upright, red is at the top and blue at the bottom.
  auto top = reinterpret_cast<const std::uint8_t*>(reply.data()) + 20 + (2 * 90 + 45) * 4;
  auto bottom = reinterpret_cast<const std::uint8_t*>(reply.data()) + 20 + (117 * 90 + 45) * 4;
  EXPECT_GT(top[0], 200);
  EXPECT_LT(top[2], 60);
  EXPECT_LT(bottom[0], 60);
  EXPECT_GT(bottom[2], 200);
}

TEST(Thumbnail, natural_size_of_a_quarter_turned_picture_swaps_its_sides) {
  VAMU_NEED_PICTURE_FILE("orientation-8.jpg");
  auto got = thumbnail(picture_file("orientation-8.jpg"), natural, plenty);
  ASSERT_TRUE(got) << got.error();
  const std::string reply = thumbnail_reply(std::move(*got));
  EXPECT_EQ(le32(reply, 0), 24u);
  EXPECT_EQ(le32(reply, 4), 32u);
  EXPECT_EQ(le32(reply, 12), 24u);
  EXPECT_EQ(le32(reply, 16), 32u);
}

TEST(Thumbnail, an_embedded_profile_is_converted_to_srgb) {
  for (const char* name : {"wide-profile.png", "wide-profile.jpg", "wide-profile.tif"}) {
    VAMU_NEED_PICTURE_FILE(name);
    auto got = thumbnail(picture_file(name), natural, plenty);
    ASSERT_TRUE(got) << got.error();
    EXPECT_LE(largest_difference(*got, file_bytes(picture_file(name) + ".rgba")), 3) << name;
    // The green patch, drawn as (40, 180, 60) before it went into the wide space.
    const auto green = pixel_at(*got, 8, 8);
    // Read without its profile it would be (101, 150, 59).
    EXPECT_NEAR(green[0], 40, 8) << name;
    EXPECT_NEAR(green[1], 180, 8) << name;
    EXPECT_NEAR(green[2], 60, 8) << name;
  }
}

TEST(Thumbnail, a_profile_that_makes_no_transform_leaves_the_pixels_as_they_are) {
  auto got = thumbnail(picture_file("broken-profile.png"), natural, plenty);
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(pixel_at(*got, 3, 2), (std::array<int, 4>{200, 40, 30, 255}));
}

TEST(Thumbnail, every_format_the_decoder_reads_matches_imagemagick) {
  struct Case {
    const char* name;
    int tolerance;
  };
  const Case cases[] = {
      {"rgb8.png", 0},
      {"rgba8.png", 0},
      {"rgb16.png", 1},
      {"rgba16.png", 1},
      {"grey8.png", 0},
      {"grey-alpha16.png", 1},
      {"palette-transparent.png", 0},
      {"rgb8.tif", 0},
      {"rgb16.tif", 1},
      {"grey.tif", 0},
      {"rgba.tif", 0},
      {"two-pages.tif", 0},
      {"grey.jpg", 2},
      {"rgb24.bmp", 0},
      {"rgb565.bmp", 4},
      {"argb32.bmp", 0},
      {"palette8.bmp", 0},
      {"palette4.bmp", 0},
      {"mono1.bmp", 0},
      {"rle8.bmp", 0},
      {"core.bmp", 0},
  };
  for (const Case& c : cases) {
    VAMU_NEED_PICTURE_FILE(c.name);
    auto got = thumbnail(picture_file(c.name), natural, plenty);
    ASSERT_TRUE(got) << got.error();
    EXPECT_LE(largest_difference(*got, file_bytes(picture_file(c.name) + ".rgba")), c.tolerance) << c.name;
  }
}

TEST(Thumbnail, any_target_size_is_met_exactly) {
  struct Case {
    const char* name;
    std::uint32_t width, height;
  };
  const Case cases[] = {
      {"rgb8.png", 40, 30},   {"rgb8.png", 13, 29},        {"rgb8.png", 1, 1},     {"rgb8.png", 39, 1},
      {"rgba8.png", 7, 5},    {"rgb24.bmp", 17, 3},        {"plasma.jpg", 50, 38}, {"plasma.jpg", 399, 1},
      {"plasma.jpg", 51, 37}, {"orientation-6.jpg", 5, 7}, {"rgba16.png", 9, 9},
  };
  for (const Case& c : cases) {
    VAMU_NEED_PICTURE_FILE(c.name);
    auto got = thumbnail(picture_file(c.name), exactly(c.width, c.height), plenty);
    ASSERT_TRUE(got) << c.name << " " << got.error();
    EXPECT_EQ(got->width, c.width) << c.name;
    EXPECT_EQ(got->height, c.height) << c.name;
    EXPECT_EQ(got->pixels().size(), std::size_t{c.width} * c.height * 4) << c.name;
  }
}

TEST(Thumbnail, clear_pixels_lend_no_colour_when_scaled) {
  // 8 x 2: clear red on the left, opaque green on the right.
  testing::BmpRecipe recipe;
  recipe.width = 8;
  recipe.height = 2;
  recipe.bits = 32;
  recipe.compression = 3;
  recipe.header_size = 124;
  recipe.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 8; ++x) {
      const std::uint32_t pixel = x < 4 ? 0x00FF0000 : 0xFF00FF00;
      testing::put32(recipe.pixels, pixel);
    }
  }
  const std::string path =
      std::filesystem::temp_directory_path() / ("vamu-clear-" + std::to_string(::getpid()) + ".bmp");
  {
    auto bytes = testing::bmp_file(recipe);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  auto got = thumbnail(path, exactly(3, 1), plenty);
  std::filesystem::remove(path);
  ASSERT_TRUE(got) << got.error();
  for (std::uint32_t x = 0; x < 3; ++x) {
    const auto p = pixel_at(*got, x, 0);
    if (p[3] > 0) {
      EXPECT_LE(p[0], 8) << "red bled into column " << x << " at alpha " << p[3];
    }
  }
  EXPECT_EQ(pixel_at(*got, 2, 0)[1], 255);
  EXPECT_EQ(pixel_at(*got, 0, 0)[3], 0);
}

TEST(Thumbnail, a_picture_smaller_than_its_thumbnail_keeps_its_size) {
  VAMU_NEED_PICTURE_FILE("200x100.png");
  auto got = thumbnail(picture_file("200x100.png"), fitted("SquareFit", 120, 2), plenty);
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(got->width, 200u);
  EXPECT_EQ(got->height, 100u);
}

// The library's reduced-size decode rounds its sides down, and ends the
// process when one comes to nothing.
TEST(Thumbnail, a_picture_a_few_pixels_thin_fits_a_thumbnail_without_losing_its_thin_side) {
  for (const char* name : {"thin-wide.jpg", "thin-tall.jpg", "one-row.jpg"}) {
    VAMU_NEED_PICTURE_FILE(name);
    for (std::uint32_t beam : {16u, 48u}) {
      PictureSize asked;
      const SizeChooser choose = [&](PictureSize upright) {
        auto size = render_size(upright, {"SquareFit", beam, 1920, 1080, 1});
        if (size) asked = *size;
        return size;
      };
      auto got = thumbnail(picture_file(name), choose, plenty);
      ASSERT_TRUE(got) << name << ": " << got.error();
      EXPECT_EQ(std::pair(got->width, got->height),
                std::pair(std::max(asked.width, 1u), std::max(asked.height, 1u)))
          << name;
    }
  }
}

TEST(Thumbnail, the_memory_guard_refuses_by_the_full_size_before_decoding) {
  auto huge = thumbnail(picture_file("huge-header.png"), fitted("SquareFit", 120), 16ull << 30);
  EXPECT_EQ(huge.error(),
            "thumbnail: 100000 by 100000 pixels would need 37 GB to decode, more than half of this machine's "
            "16 GB");
  VAMU_NEED_PICTURE_FILE("rgb8.png");
  // 40 x 30 x 4 = 4800 bytes: allowed at exactly half, refused above it.
  EXPECT_TRUE(thumbnail(picture_file("rgb8.png"), natural, 9600));
  EXPECT_EQ(thumbnail(picture_file("rgb8.png"), natural, 9599).error(),
            "thumbnail: 40 by 30 pixels would need 4800 bytes to decode, more than half of this machine's "
            "9599 bytes");
  EXPECT_EQ(thumbnail(picture_file("rgb24.bmp"), natural, 9599).error(),
            "thumbnail: 40 by 30 pixels would need 4800 bytes to decode, more than half of this machine's "
            "9599 bytes");
}

TEST(Thumbnail, the_choosers_failure_is_the_decodes) {
  VAMU_NEED_PICTURE_FILE("rgb8.png");
  auto got = thumbnail(picture_file("rgb8.png"), fitted("squarefit", 120), plenty);
  EXPECT_EQ(got.error(), "fit: no fit named squarefit");
}

TEST(Thumbnail, bad_files_fail_with_the_path_a_message_and_a_code) {
  const std::string folder =
      std::filesystem::temp_directory_path() / ("vamu-bad-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string fifo = folder + "/pipe.png";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path, tail;
  };
  const Case cases[] = {
      {folder + "/missing.png", ": No such file or directory (0x80070002)"},
      {folder + "/missing/deeper.png", ": No such file or directory (0x80070002)"},
      {picture_file("rgb8.png") + "/below", ": Not a directory (0x80070003)"},
      {folder, ": Is a directory (0x80070005)"},
      {fifo, ": Not a regular file (0x80070005)"},
      {"/dev/null", ": Not a regular file (0x80070005)"},
      {picture_file("junk.jpg"), ": no decoder knows this file's format (0x88982F50)"},
      {picture_file("empty.png"), ": no decoder knows this file's format (0x88982F50)"},
      {picture_file("header-alone.bmp"), ": the pixel data ends early (0x88982F60)"},
      {" " + picture_file("rgb8.png"), ": No such file or directory (0x80070002)"},
  };
  for (const Case& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    auto got = thumbnail(c.path, natural, plenty);
    ASSERT_FALSE(got) << c.path;
    EXPECT_EQ(got.error(), "thumbnail: " + c.path + c.tail);
    // A pipe opened for reading would wait for a writer for ever.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << c.path;
  }
  std::filesystem::remove_all(folder);
}

TEST(Thumbnail, damaged_pictures_name_the_fault_once_without_the_path_again) {
  struct Case {
    const char* name;
    const char* code;
  };
  const Case cases[] = {
      {"junk-with-jpeg-start.jpg", "(0x88982F61)"},
      {"header-alone.jpg", "(0x88982F60)"},
  };
  for (const Case& c : cases) {
    VAMU_NEED_PICTURE_FILE(c.name);
    const std::string path = picture_file(c.name);
    auto got = thumbnail(path, natural, plenty);
    ASSERT_FALSE(got) << c.name;
    const std::string& text = got.error();
    EXPECT_TRUE(text.starts_with("thumbnail: " + path + ": ")) << text;
    EXPECT_TRUE(text.ends_with(c.code)) << text;
    EXPECT_EQ(text.find(path, 11 + path.size()), std::string::npos) << text;
    EXPECT_GT(text.size(), 11 + path.size() + 2 + 12 + 4) << "a message before the code: " << text;
    EXPECT_EQ(text.find('\n'), std::string::npos) << text;
  }
}

// Rows [from, to) of a picture's pixels, or of an oracle's of the same width.
std::vector<std::uint8_t> rows_of(std::span<const std::uint8_t> pixels, std::uint32_t width,
                                  std::uint32_t from, std::uint32_t to) {
  const std::size_t stride = std::size_t{width} * 4;
  const auto rows = pixels.subspan(from * stride, (to - from) * stride);
  return {rows.begin(), rows.end()};
}

int largest_row_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  if (a.size() != b.size()) return 256;
  int most = 0;
  for (std::size_t i = 0; i < a.size(); ++i) most = std::max(most, std::abs(int{a[i]} - int{b[i]}));
  return most;
}

TEST(Thumbnail, a_picture_cut_short_draws_the_rows_its_bytes_hold_and_the_rest_in_the_fill) {
  for (const char* name : {"plasma.jpg", "no-end.jpg", "truncated.jpg", "plasma.png", "truncated.png"}) {
    VAMU_NEED_PICTURE_FILE(name);
  }
  auto whole = thumbnail(picture_file("plasma.jpg"), natural, plenty);
  ASSERT_TRUE(whole) << whole.error();

  // Missing only its end marker: every pixel is there.
  auto no_end = thumbnail(picture_file("no-end.jpg"), natural, plenty);
  ASSERT_TRUE(no_end) << no_end.error();
  EXPECT_EQ(largest_difference(*no_end, {whole->pixels().begin(), whole->pixels().end()}), 0);

  // Half its bytes: the top quarter as the whole has it, the last row the decoder's grey.
  auto half = thumbnail(picture_file("truncated.jpg"), natural, plenty);
  ASSERT_TRUE(half) << half.error();
  ASSERT_EQ(std::pair(half->width, half->height), std::pair(400u, 300u));
  EXPECT_EQ(std::pair(half->natural_width, half->natural_height), std::pair(400u, 300u));
  EXPECT_EQ(largest_row_difference(rows_of(half->pixels(), 400, 0, 75), rows_of(whole->pixels(), 400, 0, 75)),
            0);
  EXPECT_EQ(pixel_at(*half, 0, 299), (std::array<int, 4>{128, 128, 128, 255}));
  EXPECT_EQ(pixel_at(*half, 399, 299), (std::array<int, 4>{128, 128, 128, 255}));
  // And fitted to a thumbnail, the same way.
  auto small = thumbnail(picture_file("truncated.jpg"), fitted("SquareFit", 64), plenty);
  ASSERT_TRUE(small) << small.error();
  EXPECT_EQ(std::pair(small->width, small->height), std::pair(64u, 48u));

  // A PNG cut in half: its top rows as ImageMagick decodes the whole, its last row black.
  const auto oracle = file_bytes(picture_file("plasma.png") + ".rgba");
  ASSERT_EQ(oracle.size(), 300u * 200 * 4);
  auto png = thumbnail(picture_file("truncated.png"), natural, plenty);
  ASSERT_TRUE(png) << png.error();
  ASSERT_EQ(std::pair(png->width, png->height), std::pair(300u, 200u));
  EXPECT_EQ(largest_row_difference(rows_of(png->pixels(), 300, 0, 50), rows_of(oracle, 300, 0, 50)), 0);
  EXPECT_EQ(pixel_at(*png, 150, 199), (std::array<int, 4>{0, 0, 0, 255}));
}

// How many pixels differ from an oracle's of the same size.
std::size_t pixels_differing(const Picture& picture, const std::vector<std::uint8_t>& oracle) {
  const auto pixels = picture.pixels();
  if (pixels.size() != oracle.size()) return SIZE_MAX;
  std::size_t count = 0;
  for (std::size_t at = 0; at + 4 <= pixels.size(); at += 4)
    count += std::memcmp(pixels.data() + at, oracle.data() + at, 4) != 0;
  return count;
}

// The library gives up on a JPEG after a hundred warnings: one with restart
// markers gives one for every interval past a cut, and for every interval
// past a damaged stretch where its decoder lost count of the markers.
TEST(Thumbnail, a_photograph_with_restart_markers_cut_short_or_damaged_is_drawn_as_the_desktop_draws_it) {
  struct Case {
    const char* name;
    bool cut;
  };
  for (const Case& c : {Case{"restarts-cut.jpg", true}, Case{"restarts-damaged.jpg", false},
                        Case{"restarts-damaged-cut.jpg", true}}) {
    VAMU_NEED_PICTURE_FILE(c.name);
    auto got = thumbnail(picture_file(c.name), natural, plenty);
    ASSERT_TRUE(got) << c.name << ": " << got.error();
    ASSERT_EQ(std::pair(got->width, got->height), std::pair(320u, 240u)) << c.name;
    if (c.cut) {
      EXPECT_EQ(pixel_at(*got, 160, 239), (std::array<int, 4>{128, 128, 128, 255})) << c.name;
    }
    // Through the decoder's reduced-size decode as well.
    auto small = thumbnail(picture_file(c.name), fitted("SquareFit", 32), plenty);
    ASSERT_TRUE(small) << c.name << ": " << small.error();
    EXPECT_EQ(std::pair(small->width, small->height), std::pair(32u, 24u)) << c.name;
    // gdk-pixbuf draws the same, past the damage and down to the cut, but for
    // the one block where the data stops, which it fills differently.
    const std::string oracle = std::string(c.name) + ".gdk.rgba";
    if (!testing::have_picture_file(oracle)) continue;
    EXPECT_LE(pixels_differing(*got, file_bytes(picture_file(oracle))), 64u) << c.name;
  }
}

TEST(Thumbnail, a_bitmap_cut_short_is_drawn_as_the_desktop_draws_it) {
  for (const char* name :
       {"cut-rgb24.bmp", "cut-rgb32.bmp", "cut-palette4.bmp", "cut-argb32.bmp", "cut-rle8.bmp"}) {
    const std::string oracle = std::string(name) + ".gdk.rgba";
    VAMU_NEED_PICTURE_FILE(oracle);
    auto got = thumbnail(picture_file(name), natural, plenty);
    ASSERT_TRUE(got) << name << ": " << got.error();
    EXPECT_EQ(pixels_differing(*got, file_bytes(picture_file(oracle))), 0u) << name;
  }
}

TEST(Thumbnail, a_jpeg_whose_data_stops_where_its_pixels_begin_fails_as_damaged_at_any_size) {
  VAMU_NEED_PICTURE_FILE("header-alone.jpg");
  const std::string path = picture_file("header-alone.jpg");
  for (const SizeChooser& choose : {natural, fitted("SquareFit", 32)}) {
    auto got = thumbnail(path, choose, plenty);
    ASSERT_FALSE(got) << "a " << got->width << " by " << got->height << " picture of nothing";
    EXPECT_TRUE(got.error().starts_with("thumbnail: " + path + ": ")) << got.error();
    EXPECT_TRUE(got.error().ends_with("(0x88982F60)")) << got.error();
  }
}

TEST(Thumbnail, a_picture_of_one_colour_throughout_is_drawn_not_taken_for_one_without_pixels) {
  for (const char* name : {"one-colour.jpg", "one-colour.png", "one-colour.tif"}) {
    VAMU_NEED_PICTURE_FILE(name);
    for (const SizeChooser& choose : {natural, fitted("SquareFit", 32)}) {
      auto got = thumbnail(picture_file(name), choose, plenty);
      ASSERT_TRUE(got) << name << ": " << got.error();
      for (const auto& [x, y] : {std::pair(0u, 0u), std::pair(got->width - 1, got->height - 1)}) {
        const auto [r, g, b, a] = pixel_at(*got, x, y);
        EXPECT_LE(std::abs(r - 0x33) + std::abs(g - 0x66) + std::abs(b - 0xcc), 6)
            << name << " at " << x << "," << y;
        EXPECT_EQ(a, 255) << name;
      }
    }
  }
}

TEST(Thumbnail, parallel_decodes_share_nothing) {
  VAMU_NEED_PICTURE_FILE("plasma.jpg");
  auto alone = thumbnail(picture_file("plasma.jpg"), fitted("SquareFit", 64), plenty);
  ASSERT_TRUE(alone);
  std::vector<std::thread> threads;
  std::vector<std::string> results(8);
  for (std::size_t i = 0; i < results.size(); ++i) {
    threads.emplace_back([&, i] {
      auto got = thumbnail(picture_file(i % 2 ? "plasma.jpg" : "junk.jpg"), fitted("SquareFit", 64), plenty);
      results[i] = got ? got->storage.substr(20) : got.error();
    });
  }
  for (auto& thread : threads) thread.join();
  for (std::size_t i = 1; i < results.size(); i += 2) EXPECT_EQ(results[i], alone->storage.substr(20));
  for (std::size_t i = 0; i < results.size(); i += 2) EXPECT_TRUE(results[i].ends_with("(0x88982F50)"));
}

TEST(ThumbnailReply, the_header_is_little_endian_and_the_reply_exactly_sized) {
  Picture picture;
  picture.storage.assign(20 + 2 * 1 * 4, '\x7f');
  picture.width = 2;
  picture.height = 1;
  picture.natural_width = 0x01020304;
  picture.natural_height = 300;
  const std::string reply = thumbnail_reply(std::move(picture));
  EXPECT_EQ(reply.size(), 28u);
  EXPECT_EQ(reply.substr(0, 20), std::string("\2\0\0\0\1\0\0\0\0\0\0\0\4\3\2\1\x2c\1\0\0", 20));
  EXPECT_EQ(reply.substr(20), std::string(8, '\x7f'));
}

}  // namespace
}  // namespace brisol
