// Drawings through the decoder's own entry: told by their bytes, refused by
// their size or their declarations before any child starts, else drawn in
// the drawing child at the size the command's chooser gives.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "brisol/picture/bmp_builder_test.h"
#include "brisol/picture/drawing_child.h"
#include "brisol/picture/drawing_limits.h"
#include "brisol/picture/drawing_prolog.h"
#include "brisol/picture/thumbnail.h"

namespace brisol {
namespace {

namespace fs = std::filesystem;

// Memory figure handed to the guard, which refuses a picture needing more than half of it. Half of
// 64 GB is far above what these pictures take, so only a test that passes its own figure meets
// that refusal.
constexpr std::uint64_t plenty = 64ull << 30;

const SizeChooser natural = [](PictureSize upright) { return natural_size(upright); };

// The child program is set once for the suite, before a drawing is asked for. Each test then gets
// an empty folder that is removed afterwards; the process id in its name keeps test processes
// running side by side out of each other's files.
class DrawingThumbnail : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { draw_drawings_with(VAMU_DRAWING_TEST_CHILD); }

  void SetUp() override { fs::create_directories(folder_); }
  void TearDown() override { fs::remove_all(folder_); }

  // The unnamed stream is destroyed at the end of its statement, which flushes and closes the file
  // before the path goes to the decoder. Binary mode keeps the bytes as given.
  std::string write(const std::string& name, const std::string& bytes) {
    const std::string path = (folder_ / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // The count belongs to the whole process and includes children of earlier tests, so compare it
  // with a value taken beforehand, not with zero.
  std::size_t started() const { return process_drawing_children()->started(); }

  fs::path folder_ = fs::temp_directory_path() / ("vamu-drawing-thumbnail-" + std::to_string(::getpid()));
};

const std::string eight_by_four =
    R"(<?xml version="1.0"?><svg xmlns="http://www.w3.org/2000/svg" width="8" height="4">)"
    R"(<rect width="8" height="4" fill="#00ff00"/></svg>)";

// The misleading .png name shows that the bytes decide. SquareFit with a beam of 4 measures 4
// against the longer side 8, so the scale is 0.5 and 8 x 4 becomes 4 x 2.
TEST_F(DrawingThumbnail, a_drawing_is_told_by_its_bytes_and_drawn_at_the_fitted_size) {
  const std::string path = write("named like a photograph.png", eight_by_four);
  auto picture = thumbnail(
      path,
      [](PictureSize upright) {
        return render_size(upright, {"SquareFit", 4, 1920, 1080, 1});
      },
      plenty);
  ASSERT_TRUE(picture) << picture.error();
  EXPECT_EQ(picture->width, 4u);
  EXPECT_EQ(picture->height, 2u);
  EXPECT_EQ(picture->natural_width, 8u);
  EXPECT_EQ(picture->natural_height, 4u);
  const auto pixels = picture->pixels();
  EXPECT_EQ(std::vector<int>(pixels.begin(), pixels.begin() + 4), (std::vector<int>{0, 255, 0, 255}));
}

TEST_F(DrawingThumbnail, a_scaled_natural_size_draws_more_pixels_and_says_the_natural_size) {
  const std::string path = write("eight.svg", eight_by_four);
  const SizeChooser scaled = [](PictureSize upright) { return scaled_size(upright, 2.5); };
  auto picture = thumbnail(path, natural, plenty, &scaled);
  ASSERT_TRUE(picture) << picture.error();
  EXPECT_EQ(picture->width, 20u);
  EXPECT_EQ(picture->height, 10u);
  EXPECT_EQ(picture->natural_width, 8u);
  EXPECT_EQ(picture->natural_height, 4u);
  // The reply is 20 bytes followed by 20 x 10 pixels of 4 bytes, 820 in all; that the first 20
  // equals the width is chance. The picture is moved from here and must not be read again.
  const std::string reply = thumbnail_reply(std::move(*picture));
  EXPECT_EQ(reply.size(), 20u + 20 * 10 * 4);

  // A raster picture ignores the scale: decoded at its own size.
  testing::BmpRecipe recipe;
  recipe.width = 8;
  recipe.height = 4;
  for (int i = 0; i < 32; ++i) recipe.pixels.insert(recipe.pixels.end(), {30, 200, 10});
  const auto bitmap = testing::bmp_file(recipe);
  auto raster =
      thumbnail(write("eight.bmp", std::string(bitmap.begin(), bitmap.end())), natural, plenty, &scaled);
  ASSERT_TRUE(raster) << raster.error();
  EXPECT_EQ(raster->width, 8u);

  // The guard measures the pixels that would be drawn.
  const SizeChooser huge = [](PictureSize upright) { return scaled_size(upright, 1000); };
  // 8 x 4 times 1000 is 32 million pixels of 4 bytes, about 122 MB against a limit of 8 MB.
  auto refused = thumbnail(path, natural, 16ull << 20, &huge);
  ASSERT_FALSE(refused);
  EXPECT_EQ(
      refused.error(),
      "thumbnail: 8000 by 4000 pixels would need 122 MB to decode, more than half of this machine's 16 MB");
}

TEST_F(DrawingThumbnail, declarations_and_size_refuse_a_drawing_before_any_child_starts) {
  const std::size_t before = started();
  // Entity a holds ten letters and each of the nine levels b to j repeats the one before ten
  // times, so &j; would expand to 10^10 letters.
  const auto billion_laughs = [] {
    std::string text = R"(<?xml version="1.0"?><!DOCTYPE svg [<!ENTITY a "AAAAAAAAAA">)";
    for (char level = 'b'; level <= 'j'; ++level) {
      text += std::string("<!ENTITY ") + level + " \"";
      for (int i = 0; i < 10; ++i) text += std::string("&") + static_cast<char>(level - 1) + ";";
      text += "\">";
    }
    return text + R"(]><svg xmlns="http://www.w3.org/2000/svg"><text>&j;</text></svg>)";
  }();
  std::string utf16 = "\xFF\xFE";
  // Braces make a string of two characters, the letter and a zero byte, which is little-endian
  // UTF-16 for ASCII. Parentheses would mean a count and a fill character.
  for (const char c : std::string(R"(<!DOCTYPE svg [<!ENTITY a "b">]><svg/>)")) utf16 += std::string{c, '\0'};

  const std::string laughs = write("laughs.svg", billion_laughs);
  const std::string wide = write("wide.svg", utf16);
  const std::string large = write("large.svg", R"(<svg xmlns="http://www.w3.org/2000/svg">)");
  ASSERT_EQ(::truncate(large.c_str(), (4 << 20) + 1), 0);  // a file that takes no room on the disk
  const struct {
    std::string path;
    std::string failure;
  } cases[] = {
      {laughs, "thumbnail: " + laughs + ": " + std::string(drawing_declarations_refusal)},
      {wide, "thumbnail: " + wide + ": " + std::string(drawing_declarations_refusal)},
      {large, "thumbnail: " + large + ": too large to draw, 4096 KB: drawings are drawn up to 4 MB"},
  };
  for (const auto& c : cases) {
    auto picture = thumbnail(c.path, natural, plenty);
    ASSERT_FALSE(picture) << c.path;
    EXPECT_EQ(picture.error(), c.failure);
  }
  EXPECT_EQ(started(), before);
  EXPECT_EQ(too_large_to_draw(4 << 20), "too large to draw, 4096 KB: drawings are drawn up to 4 MB")
      << "the page's words for the same limit";
}

}  // namespace
}  // namespace brisol
